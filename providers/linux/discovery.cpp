/*
 * Finds the USB serial ports that Linux shows in sysfs and matches them against a wanted
 * description or serial number. Entries of class/tty are filtered by name, and describe climbs
 * from each to the USB device that carries its strings. find_ports then keeps those that
 * port_matches accepts, and list_for_user turns a list into text. Nothing is cached, and a port
 * that cannot be described is left out without an error.
 */
#include "discovery.h"

#include <algorithm>
#include <charconv>
#include <filesystem>
#include <fstream>
#include <optional>

namespace tarvik::provider {

namespace fs = std::filesystem;

namespace {

// The port's own directory lies at most a few levels below its USB device: port, interface, device.
constexpr int kMostLevelsUp = 5;

bool is_usb_serial_name(std::string_view name) {
  for (std::string_view prefix : {"ttyUSB", "ttyACM"}) {
    // The name must be longer than the prefix, because all_of is true for an empty range. So
    // "ttyUSB12" passes, while "ttyUSB" and "ttyUSB1x" do not.
    if (name.size() > prefix.size() && name.substr(0, prefix.size()) == prefix &&
        std::all_of(name.begin() + static_cast<std::ptrdiff_t>(prefix.size()), name.end(),
                    [](char c) { return c >= '0' && c <= '9'; })) {
      return true;
    }
  }
  return false;
}

// A sysfs attribute without its line end; nullopt when the file does not exist or cannot be read.
std::optional<std::string> read_attribute(const fs::path& file) {
  std::ifstream in(file);
  if (!in) return std::nullopt;
  std::string value;
  std::getline(in, value);
  // Only bad() counts as a failure. An empty file makes getline fail without setting it, and gives
  // an empty string.
  if (in.bad()) return std::nullopt;
  return value;
}

std::optional<int> read_number(const fs::path& file, int base) {
  std::optional<std::string> text = read_attribute(file);
  if (!text) return std::nullopt;
  // from_chars does not skip leading spaces and would reject " 2". The view points into text,
  // which has to stay alive until the number is parsed.
  std::string_view digits = *text;  // bNumInterfaces is padded with a space, " 2"
  while (!digits.empty() && digits.front() == ' ') digits.remove_prefix(1);
  int value = 0;
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value, base);
  if (error != std::errc{} || end == digits.data()) return std::nullopt;
  return value;
}

bool is_usb_device(const fs::path& dir) {
  // The error_code overloads do not throw; a path that cannot be examined counts as no USB device.
  std::error_code ignored;
  return fs::exists(dir / "idVendor", ignored) && fs::exists(dir / "idProduct", ignored);
}

// Compares whole path components, so /sys contains /sys/devices but not /sysother. The root itself
// counts as inside.
bool inside(const fs::path& dir, const fs::path& root) {
  const auto [root_end, dir_end] = std::mismatch(root.begin(), root.end(), dir.begin(), dir.end());
  return root_end == root.end();
}

// Climbs from the port's device directory to the USB device above it, noting the interface number
// on the way (ttyUSB: port, then interface, then device; ttyACM: interface, then device).
std::optional<UsbSerialPort> describe(const fs::path& root, const std::string& tty_name) {
  std::error_code error;
  // Resolves the device link to its real directory, since parent_path only cuts text and would
  // otherwise climb through class/tty. An entry without that link is skipped.
  fs::path dir = fs::canonical(root / "class" / "tty" / tty_name / "device", error);
  if (error) return std::nullopt;
  UsbSerialPort port;
  port.tty_name = tty_name;
  // Looks at no more than six directories, levels 0 to 5, and stops earlier on leaving the root.
  for (int level = 0; level <= kMostLevelsUp && inside(dir, root); ++level, dir = dir.parent_path()) {
    if (is_usb_device(dir)) {
      port.product = read_attribute(dir / "product").value_or("");
      port.serial_number = read_attribute(dir / "serial").value_or("");
      port.interface_count = read_number(dir / "bNumInterfaces", 10).value_or(1);
      port.usb_device_path = dir.string();
      return port;
    }
    // Stops looking once a number is found, so the interface nearest the port wins. The digits are
    // hexadecimal: "0a" is 10.
    if (port.interface_number < 0) port.interface_number = read_number(dir / "bInterfaceNumber", 16).value_or(-1);
  }
  return std::nullopt;
}

// The bare name matches every port of a device. With two or more interfaces a channel letter may
// follow: "Dual" with separator " " and interface 1 also answers to "Dual B".
bool matches_name(const std::string& name, const UsbSerialPort& port, std::string_view separator,
                  std::string_view wanted) {
  // A device without this string never matches, not even an empty wanted name.
  if (name.empty()) return false;
  if (wanted == name) return true;
  // Interfaces 0 to 25 map to A to Z; a single-interface device has no lettered name.
  if (port.interface_count < 2 || port.interface_number < 0 || port.interface_number >= 26) return false;
  const std::string channel = name + std::string(separator) + static_cast<char>('A' + port.interface_number);
  return wanted == channel;
}

}  // namespace

std::vector<UsbSerialPort> list_usb_serial_ports(const std::string& sysfs_root) {
  std::vector<UsbSerialPort> ports;
  std::error_code error;
  // Made canonical as well, because describe compares it component by component with a resolved
  // path.
  const fs::path root = fs::canonical(sysfs_root, error);
  if (error) return ports;
  // Stepped by hand: the error_code overload of increment is the one that cannot throw.
  for (fs::directory_iterator it(root / "class" / "tty", error), end; !error && it != end; it.increment(error)) {
    const std::string name = it->path().filename().string();
    if (!is_usb_serial_name(name)) continue;
    if (std::optional<UsbSerialPort> port = describe(root, name)) ports.push_back(std::move(*port));
  }
  // Directory order is unspecified, so sorting keeps the result stable. The order is by text:
  // ttyUSB10 comes before ttyUSB2.
  std::sort(ports.begin(), ports.end(),
            [](const UsbSerialPort& a, const UsbSerialPort& b) { return a.tty_name < b.tty_name; });
  return ports;
}

bool port_matches(const UsbSerialPort& port, MatchBy by, std::string_view wanted) {
  // A description has a space before the channel letter and a serial number has none, as in "Dual
  // A" and "X1A".
  if (by == MatchBy::Description) return matches_name(port.product, port, " ", wanted);
  return matches_name(port.serial_number, port, "", wanted);
}

std::vector<UsbSerialPort> find_ports(const std::string& sysfs_root, MatchBy by, std::string_view wanted) {
  std::vector<UsbSerialPort> found = list_usb_serial_ports(sysfs_root);
  // More than one port can remain, for instance when the bare name of a two-channel device is
  // wanted.
  std::erase_if(found, [&](const UsbSerialPort& port) { return !port_matches(port, by, wanted); });
  return found;
}

std::string list_for_user(const std::vector<UsbSerialPort>& ports, const std::string& dev_root) {
  std::string list;
  // Two ports under /dev give "/dev/ttyUSB0 (serial X1), /dev/ttyUSB1 (no serial number)"; no
  // ports give an empty string.
  for (const UsbSerialPort& port : ports) {
    if (!list.empty()) list += ", ";
    list += dev_root + "/" + port.tty_name;
    list += port.serial_number.empty() ? " (no serial number)" : " (serial " + port.serial_number + ")";
  }
  return list;
}

}  // namespace tarvik::provider
