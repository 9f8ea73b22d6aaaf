#include "fake_sysfs.h"

#include <stdlib.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <cstdio>
#include <fstream>
#include <sstream>

namespace fs = std::filesystem;

namespace provider_test {

void write_file(const fs::path& file, const std::string& content) {
  fs::create_directories(file.parent_path());
  std::ofstream(file) << content;
}

std::string read_file(const fs::path& file) {
  std::ifstream in(file);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

FakeSysfs::FakeSysfs() {
  std::string pattern = (fs::temp_directory_path() / "fake-sysfs-XXXXXX").string();
  base_ = mkdtemp(pattern.data());
  fs::create_directories(base_ / "sys" / "class" / "tty");
  fs::create_directories(base_ / "dev");
}

FakeSysfs::~FakeSysfs() {
  std::error_code ignored;
  fs::remove_all(base_, ignored);
}

fs::path FakeSysfs::add_port(const std::string& tty_name, const FakeUsbDevice& device, int interface_number) {
  const fs::path usb = base_ / "sys" / "devices" / "pci0000:00" / "usb1" / device.bus_path;
  write_file(usb / "idVendor", "0403\n");
  write_file(usb / "idProduct", "6010\n");
  if (!device.product.empty()) write_file(usb / "product", device.product + "\n");
  if (!device.serial_number.empty()) write_file(usb / "serial", device.serial_number + "\n");
  char count[8];
  std::snprintf(count, sizeof count, "%2d\n", device.interface_count);
  write_file(usb / "bNumInterfaces", count);

  const fs::path interface = usb / (device.bus_path + ":1." + std::to_string(interface_number));
  char number[8];
  std::snprintf(number, sizeof number, "%02x\n", interface_number);
  write_file(interface / "bInterfaceNumber", number);

  const bool acm = tty_name.rfind("ttyACM", 0) == 0;
  const fs::path port = acm ? interface : interface / tty_name;
  const fs::path tty = port / "tty" / tty_name;
  fs::create_directories(tty);
  fs::create_directory_symlink("../..", tty / "device");
  fs::create_directory_symlink(tty, base_ / "sys" / "class" / "tty" / tty_name);
  return port;
}

void FakeSysfs::add_platform_port(const std::string& tty_name) {
  const fs::path tty = base_ / "sys" / "devices" / "platform" / "serial8250" / "tty" / tty_name;
  fs::create_directories(tty);
  fs::create_directory_symlink("../..", tty / "device");
  fs::create_directory_symlink(tty, base_ / "sys" / "class" / "tty" / tty_name);
}

void FakeSysfs::add_device_node(const std::string& tty_name, const std::string& real_port) {
  fs::create_symlink(real_port, base_ / "dev" / tty_name);
  struct stat info {};
  stat(real_port.c_str(), &info);
  const fs::path by_number = base_ / "sys" / "dev" / "char";
  fs::create_directories(by_number);
  const std::string number = std::to_string(major(info.st_rdev)) + ":" + std::to_string(minor(info.st_rdev));
  fs::create_directory_symlink(fs::canonical(base_ / "sys" / "class" / "tty" / tty_name), by_number / number);
}

}  // namespace provider_test
