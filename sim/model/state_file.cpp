#include "model/state_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

namespace tarvik::sim {
namespace {

using nlohmann::json;

constexpr int kFormat = 1;

std::string dotted(const Ipv4& address) {
  return std::to_string(address[0]) + "." + std::to_string(address[1]) + "." + std::to_string(address[2]) + "." +
         std::to_string(address[3]);
}

Ipv4 parseDotted(const std::string& text) {
  Ipv4 address{};
  std::istringstream in(text);
  for (std::size_t i = 0; i < address.size(); ++i) {
    int part = -1;
    char dot = '.';
    if (i > 0) in >> dot;
    in >> part;
    if (!in || dot != '.' || part < 0 || part > 255) throw std::invalid_argument("not an IPv4 address: " + text);
    address[i] = static_cast<std::uint8_t>(part);
  }
  if (in.peek() != std::char_traits<char>::eof()) throw std::invalid_argument("not an IPv4 address: " + text);
  return address;
}

bool isInRange(const json& value, long long max) {
  return value.is_number_integer() && value.get<long long>() >= 0 && value.get<long long>() <= max;
}

template <typename T>
T checkedNumber(const json& doc, const char* key, long long max) {
  if (!isInRange(doc.at(key), max)) throw std::out_of_range(std::string(key) + " out of range");
  return static_cast<T>(doc.at(key).get<long long>());
}

template <std::size_t N>
std::array<std::uint8_t, N> checkedBytes(const json& doc, const char* key) {
  const json& list = doc.at(key);
  if (!list.is_array() || list.size() != N)
    throw std::invalid_argument(std::string(key) + " must hold " + std::to_string(N) + " bytes");
  std::array<std::uint8_t, N> bytes{};
  for (std::size_t i = 0; i < N; ++i) {
    if (!isInRange(list[i], 0xFF)) throw std::out_of_range(std::string(key) + " holds a value that is not a byte");
    bytes[i] = list[i].get<std::uint8_t>();
  }
  return bytes;
}

json toJson(const NvSettings& nv) {
  json ip = json::array();
  for (const IpAddressSet& set : nv.ipSets) {
    json addresses = json::array();
    for (const Ipv4& address : set) addresses.push_back(dotted(address));
    ip.push_back(addresses);
  }
  return {{"format", kFormat},           {"temperatureOffset", nv.temperatureOffset},
          {"relayPulse", nv.relayPulse}, {"usbUserCode", nv.usbUserCode},
          {"udpPort", nv.udpPort},       {"etherAllowed", nv.etherAllowed},
          {"ipAddressSets", ip}};
}

NvSettings fromJson(const json& doc) {
  if (!doc.is_object()) throw std::invalid_argument("not a JSON object");
  if (doc.at("format") != kFormat) throw std::invalid_argument("unknown format " + doc.at("format").dump());
  NvSettings nv;
  nv.temperatureOffset = checkedNumber<std::uint8_t>(doc, "temperatureOffset", 0x1F);
  nv.relayPulse = checkedNumber<std::uint8_t>(doc, "relayPulse", 0xFF);
  nv.usbUserCode = checkedBytes<8>(doc, "usbUserCode");
  nv.udpPort = checkedNumber<std::uint16_t>(doc, "udpPort", 0xFFFF);
  nv.etherAllowed = checkedBytes<8>(doc, "etherAllowed");
  const json& sets = doc.at("ipAddressSets");
  if (!sets.is_array() || sets.size() != nv.ipSets.size())
    throw std::invalid_argument("ipAddressSets must hold 2 sets");
  for (std::size_t s = 0; s < nv.ipSets.size(); ++s) {
    if (!sets[s].is_array() || sets[s].size() != nv.ipSets[s].size()) {
      throw std::invalid_argument("each IP address set must hold 3 addresses");
    }
    for (std::size_t a = 0; a < nv.ipSets[s].size(); ++a) nv.ipSets[s][a] = parseDotted(sets[s][a].get<std::string>());
  }
  return nv;
}

std::string errnoText(const std::string& what) {
  return what + ": " + std::strerror(errno);
}

}  // namespace

LoadedSettings loadSettings(const std::string& path) {
  std::ifstream in(path);
  // No file yet is the first run of a new board, not a fault worth a message.
  if (!in && errno == ENOENT) return {NvSettings{}, ""};
  if (!in) return {NvSettings{}, "cannot read state file " + path + " (" + std::strerror(errno) + "), using defaults"};
  try {
    return {fromJson(json::parse(in)), ""};
  } catch (const std::exception& e) {
    return {NvSettings{}, "state file " + path + " is unusable (" + e.what() + "), using defaults"};
  }
}

std::string saveSettings(const std::string& path, const NvSettings& settings) {
  const std::string text = toJson(settings).dump(2) + "\n";
  const std::string temporary = path + ".new";
  int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return errnoText("cannot create " + temporary);
  std::size_t written = 0;
  while (written < text.size()) {
    ssize_t n = ::write(fd, text.data() + written, text.size() - written);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      std::string problem = errnoText("cannot write " + temporary);
      ::close(fd);
      ::unlink(temporary.c_str());
      return problem;
    }
    written += static_cast<std::size_t>(n);
  }
  // The data must be on disk before the rename makes it the state file.
  const bool synced = ::fsync(fd) == 0;
  const bool closed = ::close(fd) == 0;
  if (!synced || !closed) {
    std::string problem = errnoText("cannot flush " + temporary);
    ::unlink(temporary.c_str());
    return problem;
  }
  if (::rename(temporary.c_str(), path.c_str()) != 0) {
    std::string problem = errnoText("cannot rename " + temporary + " to " + path);
    ::unlink(temporary.c_str());
    return problem;
  }
  return "";
}

}  // namespace tarvik::sim
