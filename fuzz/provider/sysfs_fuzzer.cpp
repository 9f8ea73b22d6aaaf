// Fuzzes the Linux provider's reading of sysfs and of its environment: the input lays out a
// small sysfs tree (tty entries of any name, USB devices with any product, serial and number
// texts, links that lead anywhere, outside the tree included) and the environment, then asks
// the provider to list, match and open ports in it.
//
// Checks: only ttyUSBn and ttyACMn are listed, sorted, each with its USB device inside the tree;
// texts are their attribute's first line; a clean number reads as itself; a port matches a name
// exactly by the rule of plain and per-channel names; the environment reads back as set; an
// open ends in one of its documented statuses (never FT_OK: no tree node is a serial port).
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "d2xx_api.h"
#include "discovery.h"
#include "port_open.h"

namespace {

namespace fs = std::filesystem;
using tarvik::provider::MatchBy;
using tarvik::provider::UsbSerialPort;

[[noreturn]] void fail(const std::string& what) {
  std::fprintf(stderr, "provider oracle: %s\n", what.c_str());
  std::abort();
}

#define EXPECT(condition, what)   \
  do {                            \
    if (!(condition)) fail(what); \
  } while (0)

class Reader {
 public:
  Reader(const uint8_t* data, std::size_t size) : data_(data), size_(size) {}
  uint8_t byte() { return pos_ < size_ ? data_[pos_++] : 0; }
  // A short text: a length byte, then that many bytes.
  std::string text(std::size_t most = 40) {
    std::string s(byte() % (most + 1), '\0');
    for (char& c : s) c = static_cast<char>(byte());
    return s;
  }

 private:
  const uint8_t* data_;
  std::size_t size_;
  std::size_t pos_ = 0;
};

const fs::path& scratch() {
  static const fs::path root = [] {
    const char* base = std::getenv("TMPDIR");
    std::string pattern = std::string(base != nullptr ? base : "/tmp") + "/tarvik-sysfs-fuzz-XXXXXX";
    if (mkdtemp(pattern.data()) == nullptr) fail("no scratch directory");
    return fs::path(pattern);
  }();
  static const bool cleaned = [] {
    std::atexit([] {
      std::error_code ignored;
      fs::remove_all(root, ignored);
    });
    return true;
  }();
  (void)cleaned;
  return root;
}

void write(const fs::path& file, const std::string& text) {
  std::ofstream(file, std::ios::binary) << text;
}

std::string first_line(const std::string& text) {
  return text.substr(0, text.find('\n'));
}

// The number a clean attribute holds ("2", " 12\n"); -2 when the text is anything else.
int clean_number(const std::string& text, int base) {
  std::string line = first_line(text);
  std::size_t k = 0;
  while (k < line.size() && line[k] == ' ') ++k;
  if (k == line.size() || line.size() - k > 4) return -2;
  int value = 0;
  for (; k < line.size(); ++k) {
    const char c = line[k];
    int digit;
    if (c >= '0' && c <= '9') {
      digit = c - '0';
    } else if (base == 16 && c >= 'a' && c <= 'f') {
      digit = c - 'a' + 10;
    } else {
      return -2;
    }
    value = value * base + digit;
  }
  return value;
}

bool usb_serial_name(const std::string& name) {
  return std::ranges::any_of(std::array<std::string_view, 2>{"ttyUSB", "ttyACM"}, [&name](std::string_view prefix) {
    return name.size() > prefix.size() && name.starts_with(prefix) &&
           name.find_first_not_of("0123456789", prefix.size()) == std::string::npos;
  });
}

// Plain name, or on a multi-channel chip the name of the port's own channel.
bool should_match(const std::string& name, const UsbSerialPort& port, const std::string& separator,
                  const std::string& wanted) {
  if (name.empty()) return false;
  if (wanted == name) return true;
  return port.interface_count >= 2 && port.interface_number >= 0 && port.interface_number < 26 &&
         wanted == name + separator + static_cast<char>('A' + port.interface_number);
}

struct LaidPort {
  std::string name;
  std::string product, serial, interfaces, interface_number;
  bool plain;  // attributes as written, link into the tree
};

// A name for a tty entry: mostly plausible ones, sometimes anything without a slash.
std::string tty_name(Reader& in) {
  const uint8_t pick = in.byte();
  const char* prefixes[] = {"ttyUSB", "ttyACM", "ttyS", ""};
  std::string name = prefixes[pick % 4];
  if (pick & 0x80) {
    for (char c : in.text(8)) {
      if (c != '/' && c != '\0') name += c;
    }
  } else {
    name += std::to_string(in.byte() % 12);
  }
  if (name.empty() || name == "." || name == "..") name = "ttyUSB0";
  return name;
}

// Lays out the input's tty entries and their USB devices under `root`, and a plain file for each in
// the dev folder.
std::vector<LaidPort> lay_out_ports(Reader& in, const fs::path& root) {
  std::error_code ignored;
  std::vector<LaidPort> laid;
  const int ports = in.byte() % 4;
  for (int k = 0; k < ports; ++k) {
    LaidPort port{tty_name(in), in.text(), in.text(), in.text(6), in.text(4), false};
    const uint8_t shape = in.byte();
    const fs::path device = root / "devices" / ("usb" + std::to_string(k));
    const fs::path interface = device / (std::to_string(k) + "-1:1.0");
    const fs::path tty = interface / port.name;
    fs::create_directories(tty, ignored);
    write(device / "idVendor", "0403\n");
    if ((shape & 0x01) == 0) write(device / "idProduct", "6001\n");
    write(device / "product", port.product);
    write(device / "serial", port.serial);
    write(device / "bNumInterfaces", port.interfaces);
    write(interface / "bInterfaceNumber", port.interface_number);
    const fs::path entry = root / "class" / "tty" / port.name;
    fs::create_directories(entry, ignored);
    fs::remove(entry / "device", ignored);
    switch ((shape >> 1) % 4) {
      case 0:  // the usual link into the device tree
        fs::create_directory_symlink(tty, entry / "device", ignored);
        port.plain = (shape & 0x01) == 0;
        break;
      case 1:  // a link that leads out of the tree
        fs::create_directory_symlink("../../../../..", entry / "device", ignored);
        break;
      case 2:  // a dangling link
        fs::create_directory_symlink(root / "nowhere", entry / "device", ignored);
        break;
      default:  // no device at all
        break;
    }
    write(scratch() / "dev" / port.name, "not a serial port");
    laid.push_back(port);
  }
  return laid;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  Reader in(data, size);
  const fs::path root = scratch() / "sys";
  std::error_code ignored;
  fs::remove_all(scratch(), ignored);
  fs::create_directories(root / "class" / "tty");
  fs::create_directories(scratch() / "dev");

  const std::vector<LaidPort> laid = lay_out_ports(in, root);

  // The environment, as a user might leave it.
  const uint8_t env = in.byte();
  std::string override;
  if (env & 0x01) {
    for (char c : in.text(12)) {
      if (c != '/' && c != '\0' && c != '.') override += c;
    }
    override = (scratch() / "dev" / override).string();
    setenv("TARVIK_D2XX_PORT", override.c_str(), 1);
  } else {
    unsetenv("TARVIK_D2XX_PORT");
  }
  setenv("TARVIK_D2XX_SYSFS_ROOT", root.c_str(), 1);
  setenv("TARVIK_D2XX_DEV_ROOT", (scratch() / "dev").c_str(), 1);
  const std::string debug = (env & 0x02) ? "0" : "";
  setenv("TARVIK_D2XX_DEBUG", debug.c_str(), 1);

  const tarvik::provider::OpenSettings settings = tarvik::provider::open_settings_from_environment();
  EXPECT(settings.port_override == override, "TARVIK_D2XX_PORT read back differently");
  EXPECT(settings.sysfs_root == root.string(), "TARVIK_D2XX_SYSFS_ROOT read back differently");
  EXPECT(!settings.explain, "an empty or 0 TARVIK_D2XX_DEBUG turned explanations on");

  const std::string wanted = in.text(44);
  const std::vector<UsbSerialPort> listed = tarvik::provider::list_usb_serial_ports(root.string());
  const fs::path canonical_root = fs::canonical(root);
  for (std::size_t k = 0; k < listed.size(); ++k) {
    const UsbSerialPort& port = listed[k];
    EXPECT(usb_serial_name(port.tty_name), "listed a port that is not ttyUSB or ttyACM: " + port.tty_name);
    EXPECT(k == 0 || listed[k - 1].tty_name < port.tty_name, "ports not sorted, or listed twice");
    EXPECT(port.usb_device_path.rfind(canonical_root.string(), 0) == 0, "a USB device outside the tree");
    // The entry of a name laid twice is the later one's.
    const LaidPort* last = nullptr;
    for (const LaidPort& lay : laid) {
      if (lay.name == port.tty_name) last = &lay;
    }
    if (last != nullptr && last->plain) {
      const LaidPort& lay = *last;
      EXPECT(port.product == first_line(lay.product), "product is not its attribute's first line");
      EXPECT(port.serial_number == first_line(lay.serial), "serial is not its attribute's first line");
      const int count = clean_number(lay.interfaces, 10);
      if (count >= 0) EXPECT(port.interface_count == count, "bNumInterfaces misread");
      const int number = clean_number(lay.interface_number, 16);
      if (number >= 0) EXPECT(port.interface_number == number, "bInterfaceNumber misread");
    }
    EXPECT(tarvik::provider::port_matches(port, MatchBy::Description, wanted) ==
               should_match(port.product, port, " ", wanted),
           "description match differs from the naming rule");
    EXPECT(tarvik::provider::port_matches(port, MatchBy::SerialNumber, wanted) ==
               should_match(port.serial_number, port, "", wanted),
           "serial number match differs from the naming rule");
  }

  const uint32_t flags[] = {FT_OPEN_BY_DESCRIPTION, FT_OPEN_BY_SERIAL_NUMBER, FT_OPEN_BY_LOCATION, in.byte()};
  const std::string key = (env & 0x04) ? std::string(300, 'x') : wanted;
  tarvik::provider::Opened opened = tarvik::provider::open_port(settings, flags[(env >> 3) % 4], key.c_str());
  EXPECT(opened.status == FT_DEVICE_NOT_FOUND || opened.status == FT_INVALID_PARAMETER ||
             opened.status == FT_NOT_SUPPORTED || opened.status == FT_DEVICE_NOT_OPENED,
         "open ended in status " + std::to_string(opened.status));
  EXPECT(opened.port.fd < 0, "a failed open left a descriptor");
  return 0;
}
