/*
 * Turns the board's stored settings into JSON text and back, and is strict on the way in. Loading
 * checks the file's size, parses it and passes each field through a check that throws; the one
 * catch in load_settings turns that into default settings with a reason. No half-read settings get
 * out, because from_json returns only once every field has passed. Saving builds the document and
 * leaves the writing to replace_file.
 */
#include "model/state_file.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <sstream>

#include "model/replaced_file.h"

namespace tarvik::sim {
namespace {

using nlohmann::json;

constexpr int kFormat = 1;
// Used only to report unknown keys. A key added to to_json and from_json must be added here too,
// or it is reported as unknown although it is read.
constexpr const char* kKeys[] = {"format",  "temperatureOffset", "relayPulse",   "usbUserCode",
                                 "udpPort", "etherAllowed",      "ipAddressSets"};

std::string dotted(const Ipv4& address) {
  return std::to_string(address[0]) + "." + std::to_string(address[1]) + "." + std::to_string(address[2]) + "." +
         std::to_string(address[3]);
}

Ipv4 parse_dotted(const std::string& text) {
  Ipv4 address{};
  std::istringstream in(text);
  for (std::size_t i = 0; i < address.size(); ++i) {
    int part = -1;
    char dot = '.';
    // The first number has no dot before it, so dot keeps its initial value and passes the check
    // below.
    if (i > 0) in >> dot;
    in >> part;
    if (!in || dot != '.' || part < 0 || part > 255) throw std::invalid_argument("not an IPv4 address: " + text);
    address[i] = static_cast<std::uint8_t>(part);
  }
  // Anything left after the fourth number refuses the text, so 1.2.3.4.5 fails here, while 1.2.3
  // already fails in the loop.
  if (in.peek() != std::char_traits<char>::eof()) throw std::invalid_argument("not an IPv4 address: " + text);
  return address;
}

// The type test comes first because get would throw on a string; 5.0 is a float and is refused. An
// unsigned value too large for long long turns negative and fails the lower bound.
bool is_in_range(const json& value, long long max) {
  return value.is_number_integer() && value.get<long long>() >= 0 && value.get<long long>() <= max;
}

// A missing key throws from at(), so every field is required. max must fit in T, or the cast would
// change the value.
template <typename T>
T checked_number(const json& doc, const char* key, long long max) {
  if (!is_in_range(doc.at(key), max)) throw std::out_of_range(std::string(key) + " out of range");
  return static_cast<T>(doc.at(key).get<long long>());
}

template <std::size_t N>
std::array<std::uint8_t, N> checked_bytes(const json& doc, const char* key) {
  const json& list = doc.at(key);
  if (!list.is_array() || list.size() != N)
    throw std::invalid_argument(std::string(key) + " must hold " + std::to_string(N) + " bytes");
  std::array<std::uint8_t, N> bytes{};
  for (std::size_t i = 0; i < N; ++i) {
    if (!is_in_range(list[i], 0xFF)) throw std::out_of_range(std::string(key) + " holds a value that is not a byte");
    bytes[i] = list[i].get<std::uint8_t>();
  }
  return bytes;
}

json to_json(const NvSettings& nv) {
  json ip = json::array();
  for (const IpAddressSet& set : nv.ip_sets) {
    json addresses = json::array();
    for (const Ipv4& address : set) addresses.push_back(dotted(address));
    ip.push_back(addresses);
  }
  // A list of pairs that each start with a string becomes a JSON object, not an array.
  return {{"format", kFormat},
          {"temperatureOffset", nv.temperature_offset},
          {"relayPulse", nv.relay_pulse},
          {"usbUserCode", nv.usb_user_code},
          {"udpPort", nv.udp_port},
          {"etherAllowed", nv.ether_allowed},
          {"ipAddressSets", ip}};
}

NvSettings from_json(const json& doc) {
  if (!doc.is_object()) throw std::invalid_argument("not a JSON object");
  // The format is checked before the other fields, so a file of another format is refused for that
  // reason and not for a field it lacks.
  if (doc.at("format") != kFormat) throw std::invalid_argument("unknown format " + doc.at("format").dump());
  NvSettings nv;
  nv.temperature_offset = checked_number<std::uint8_t>(doc, "temperatureOffset", 0x1F);
  nv.relay_pulse = checked_number<std::uint8_t>(doc, "relayPulse", 0xFF);
  nv.usb_user_code = checked_bytes<8>(doc, "usbUserCode");
  nv.udp_port = checked_number<std::uint16_t>(doc, "udpPort", 0xFFFF);
  nv.ether_allowed = checked_bytes<8>(doc, "etherAllowed");
  const json& sets = doc.at("ipAddressSets");
  // The sizes must be checked before the loops, since indexing a const JSON array past its end is
  // not checked.
  if (!sets.is_array() || sets.size() != nv.ip_sets.size())
    throw std::invalid_argument("ipAddressSets must hold 2 sets");
  for (std::size_t s = 0; s < nv.ip_sets.size(); ++s) {
    if (!sets[s].is_array() || sets[s].size() != nv.ip_sets[s].size()) {
      throw std::invalid_argument("each IP address set must hold 3 addresses");
    }
    for (std::size_t a = 0; a < nv.ip_sets[s].size(); ++a)
      nv.ip_sets[s][a] = parse_dotted(sets[s][a].get<std::string>());
  }
  return nv;
}

std::vector<std::string> unknown_keys_of(const json& doc) {
  std::vector<std::string> unknown;
  for (const auto& [key, value] : doc.items()) {
    if (std::find(std::begin(kKeys), std::end(kKeys), key) == std::end(kKeys)) unknown.push_back(key);
  }
  return unknown;
}

LoadedSettings refused(const std::string& path, const std::string& why) {
  return {NvSettings{}, "state file " + path + " is unusable (" + why + ")", {}};
}

}  // namespace

LoadedSettings load_settings(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  // No file yet is the first run of a new board, not a fault worth a message.
  if (!in && errno == ENOENT) return {};
  if (!in) return {NvSettings{}, "cannot read state file " + path + " (" + std::strerror(errno) + ")", {}};
  // Checked before anything is read: parsing a large file costs memory many times its size.
  struct stat info {};
  // Exactly 1048576 bytes still passes; one more is refused.
  if (::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) &&
      static_cast<std::uintmax_t>(info.st_size) > kMostStateFileBytes) {
    return refused(path, std::to_string(info.st_size) + " bytes, more than a state file's 1 MiB");
  }
  try {
    const json doc = json::parse(in);
    // Braced initialisers run left to right, so from_json has already refused anything but an
    // object when the keys are listed.
    return {from_json(doc), "", unknown_keys_of(doc)};
  } catch (const std::exception& e) {
    return refused(path, e.what());
  }
}

// Ranges are not checked here: a temperature offset above 0x1F would be written, and then refused
// by the next load_settings.
std::string save_settings(const std::string& path, const NvSettings& settings) {
  return replace_file(path, to_json(settings).dump(2) + "\n");
}

}  // namespace tarvik::sim
