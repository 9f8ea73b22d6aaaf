// Finds the serial port of a USB bridge by the strings a D2XX library would know it by, in sysfs.
#ifndef TARVIK_PROVIDERS_LINUX_DISCOVERY_H
#define TARVIK_PROVIDERS_LINUX_DISCOVERY_H

#include <string>
#include <string_view>
#include <vector>

namespace tarvik::provider {

// A ttyUSB or ttyACM port and the USB device it belongs to.
struct UsbSerialPort {
  std::string tty_name;         // "ttyUSB0": the device node under the /dev root
  std::string product;          // the USB product string, empty when the device has none
  std::string serial_number;    // the USB serial number string, empty when the device has none
  int interface_number = -1;    // the USB interface the port sits on; -1 when unknown
  int interface_count = 1;      // interfaces of the whole device: several means a multi-channel chip
  std::string usb_device_path;  // the device's directory in sysfs, shared by all its channels
};

enum class MatchBy { Description, SerialNumber };

// Every ttyUSB* and ttyACM* port under sysfs_root/class/tty whose USB device can be found, sorted by
// tty name. Ports on other buses (ttyS*, pseudo-terminals) are not listed.
std::vector<UsbSerialPort> list_usb_serial_ports(const std::string& sysfs_root);

// D2XX names each channel of a multi-channel chip after its interface: description "Dual RS232-HS A",
// serial number "FT12345A". A port matches its plain product string or serial number, and on such a
// chip also the name of its own channel.
bool port_matches(const UsbSerialPort& port, MatchBy by, std::string_view wanted);

std::vector<UsbSerialPort> find_ports(const std::string& sysfs_root, MatchBy by, std::string_view wanted);

// "/dev/ttyUSB0 (serial TV0001), /dev/ttyUSB1 (no serial number)": the ports as a user would name
// them, with what tells their boards apart.
std::string list_for_user(const std::vector<UsbSerialPort>& ports, const std::string& dev_root);

}  // namespace tarvik::provider

#endif
