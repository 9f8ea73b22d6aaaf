// A small sysfs tree in a temporary directory, laid out as the kernel lays out USB serial ports:
// class/tty/NAME links to the tty under its port, whose "device" link leads back up to the port.
// A ttyUSB port has ftdi_sio's layout: the USB device (idVendor, product, serial, bNumInterfaces),
// its interface (bInterfaceNumber), the usb-serial port directory (latency_timer at 16 ms,
// port_number) and the tty under it (dev); each with its subsystem and driver links.
#ifndef TARVIK_TESTS_PROVIDER_FAKE_SYSFS_H
#define TARVIK_TESTS_PROVIDER_FAKE_SYSFS_H

#include <filesystem>
#include <string>

namespace tarvik::test {

struct FakeUsbDevice {
  std::string bus_path;  // "1-2": the device's directory name
  std::string product;   // empty: the device has no product string
  std::string serial_number;
  int interface_count = 1;
};

class FakeSysfs {
 public:
  FakeSysfs();
  ~FakeSysfs();
  FakeSysfs(const FakeSysfs&) = delete;
  FakeSysfs& operator=(const FakeSysfs&) = delete;

  std::string root() const { return (base_ / "sys").string(); }
  std::string dev_root() const { return (base_ / "dev").string(); }

  // A ttyUSB port (ftdi_sio: a usb-serial port directory under the interface) or a ttyACM port
  // (cdc_acm: the tty sits on the interface itself) on the given interface of the device. Returns
  // the port's device directory, where a ttyUSB port's latency_timer is.
  std::filesystem::path add_port(const std::string& tty_name, const FakeUsbDevice& device, int interface_number);
  // A serial port that is not on USB, such as ttyS0 on the platform bus.
  void add_platform_port(const std::string& tty_name);
  // The device node under the dev root, as a link to a real port, and its sysfs entry by device number.
  void add_device_node(const std::string& tty_name, const std::string& real_port);

 private:
  std::filesystem::path base_;
};

void write_file(const std::filesystem::path& file, const std::string& content);
std::string read_file(const std::filesystem::path& file);

}  // namespace tarvik::test

#endif
