/*
 * Builds a throw-away directory that imitates the parts of sysfs and /dev that a port search
 * reads, and deletes it with the object. add_port writes the attribute files of a USB device, its
 * interface and its tty, while link_to and attach join the directories with symbolic links. A port
 * has to be added before add_device_node is called for it, because that call follows the class/tty
 * link to find the tty.
 */
#include "fake_sysfs.h"

#include <stdlib.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <cstdio>
#include <fstream>
#include <sstream>

namespace fs = std::filesystem;

namespace tarvik::test {

// Creates missing parent directories and replaces old content, which lets add_device_node rewrite
// a tty's dev file. The temporary stream closes at the end of the statement, so the text is on
// disk on return.
void write_file(const fs::path& file, const std::string& content) {
  fs::create_directories(file.parent_path());
  std::ofstream(file) << content;
}

// A file that cannot be opened reads as an empty string.
std::string read_file(const fs::path& file) {
  std::ifstream in(file);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

FakeSysfs::FakeSysfs() {
  // mkdtemp replaces the six X characters in place, so it needs a writable string.
  std::string pattern = (fs::temp_directory_path() / "fake-sysfs-XXXXXX").string();
  base_ = mkdtemp(pattern.data());
  fs::create_directories(base_ / "sys" / "class" / "tty");
  fs::create_directories(base_ / "dev");
}

FakeSysfs::~FakeSysfs() {
  // The overload with an error code is used because a destructor must not throw when the clean-up
  // fails.
  std::error_code ignored;
  fs::remove_all(base_, ignored);
}

namespace {

// sysfs links are relative, as the kernel makes them. A device's second channel finds its links
// already there.
void link_to(const fs::path& target, const fs::path& link) {
  fs::create_directories(link.parent_path());
  // symlink_status looks at the link itself; a status that follows links would report the target
  // directory. Without this return, making an existing link would throw.
  if (fs::is_symlink(fs::symlink_status(link))) return;
  fs::create_directory_symlink(fs::relative(target, link.parent_path()), link);
}

// The bus, driver and subsystem links every device directory has.
void attach(const fs::path& sys, const fs::path& device, const std::string& bus, const std::string& driver) {
  const fs::path bus_dir = sys / "bus" / bus;
  fs::create_directories(bus_dir / "drivers" / driver);
  link_to(bus_dir, device / "subsystem");
  link_to(bus_dir / "drivers" / driver, device / "driver");
  // The bus lists a device by its directory name, for example "1-2" for the device and "1-2:1.1"
  // for its second interface.
  link_to(device, bus_dir / "devices" / device.filename());
}

}  // namespace

// For interface 1 of device 1-2 as ttyUSB2 the tty directory ends in
// 1-2/1-2:1.1/ttyUSB2/tty/ttyUSB2. A second call for the same device rewrites the same device
// files and adds another interface directory.
fs::path FakeSysfs::add_port(const std::string& tty_name, const FakeUsbDevice& device, int interface_number) {
  const fs::path sys = base_ / "sys";
  const fs::path usb = sys / "devices" / "pci0000:00" / "0000:00:14.0" / "usb1" / device.bus_path;
  write_file(usb / "idVendor", "0403\n");
  write_file(usb / "idProduct", "6010\n");
  write_file(usb / "manufacturer", "FTDI\n");
  if (!device.product.empty()) write_file(usb / "product", device.product + "\n");
  if (!device.serial_number.empty()) write_file(usb / "serial", device.serial_number + "\n");
  char count[8];
  // The count is padded with a space, so 2 becomes " 2", while the interface number below is two
  // hex digits, so 1 becomes "01".
  std::snprintf(count, sizeof count, "%2d\n", device.interface_count);
  write_file(usb / "bNumInterfaces", count);
  attach(sys, usb, "usb", "usb");

  const bool acm = tty_name.rfind("ttyACM", 0) == 0;
  const fs::path interface = usb / (device.bus_path + ":1." + std::to_string(interface_number));
  char number[8];
  std::snprintf(number, sizeof number, "%02x\n", interface_number);
  write_file(interface / "bInterfaceNumber", number);
  write_file(interface / "bInterfaceClass", acm ? "02\n" : "ff\n");
  attach(sys, interface, "usb", acm ? "cdc_acm" : "ftdi_sio");

  // ftdi_sio puts a usb-serial port between the interface and the tty, with the chip's settings;
  // cdc_acm hangs the tty on the interface itself.
  fs::path port = interface;
  if (!acm) {
    port = interface / tty_name;
    write_file(port / "latency_timer", "16\n");
    write_file(port / "port_number", "0\n");
    write_file(port / "event_char", "0\n");
    attach(sys, port, "usb-serial", "ftdi_sio");
  }
  const fs::path tty = port / "tty" / tty_name;
  // "ttyUSB" and "ttyACM" are both six characters long, so substr(6) leaves the port number:
  // ttyUSB2 gives "188:2".
  write_file(tty / "dev", std::string(acm ? "166" : "188") + ":" + tty_name.substr(6) + "\n");
  link_to(port, tty / "device");
  link_to(sys / "class" / "tty", tty / "subsystem");
  link_to(tty, sys / "class" / "tty" / tty_name);
  return port;
}

void FakeSysfs::add_platform_port(const std::string& tty_name) {
  const fs::path tty = base_ / "sys" / "devices" / "platform" / "serial8250" / "tty" / tty_name;
  fs::create_directories(tty);
  // From tty/ttyS0 this leads up to serial8250, which has no USB device above it.
  fs::create_directory_symlink("../..", tty / "device");
  fs::create_directory_symlink(tty, base_ / "sys" / "class" / "tty" / tty_name);
}

void FakeSysfs::add_device_node(const std::string& tty_name, const std::string& real_port) {
  fs::create_symlink(real_port, base_ / "dev" / tty_name);
  struct stat info {};
  // For a device node st_rdev holds the number of the device it stands for, split below into major
  // and minor.
  stat(real_port.c_str(), &info);
  const fs::path by_number = base_ / "sys" / "dev" / "char";
  fs::create_directories(by_number);
  const std::string number = std::to_string(major(info.st_rdev)) + ":" + std::to_string(minor(info.st_rdev));
  // Resolving the class link gives the real directory under devices, so the new dev text lands in
  // the port's own tty.
  const fs::path tty = fs::canonical(base_ / "sys" / "class" / "tty" / tty_name);
  write_file(tty / "dev", number + "\n");  // the node stands for the real port, so its number is the tty's
  link_to(tty, by_number / number);
}

}  // namespace tarvik::test
