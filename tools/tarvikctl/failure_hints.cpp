#include "failure_hints.h"

#include <grp.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "status_texts.h"

namespace tarvikctl {
namespace {

namespace fs = std::filesystem;

// The error text of a read that got no byte at all, as the library words it.
bool nothing_was_read(const std::string& error_text) {
  char silent[WD_MESSAGE_SIZE];
  std::snprintf(silent, sizeof silent, tarvik::status::kReadCountText, 0);
  return error_text == silent;
}

std::vector<std::string> usb_serial_ports() {
  std::vector<std::string> ports;
  std::error_code error;
  for (const fs::directory_entry& entry : fs::directory_iterator("/dev", error)) {
    const std::string name = entry.path().filename().string();
    if (name.starts_with("ttyUSB")) ports.push_back(entry.path().string());
  }
  std::sort(ports.begin(), ports.end());
  return ports;
}

// The ports the Linux provider would try: the one TARVIK_D2XX_PORT names, or every USB serial port.
std::vector<std::string> candidate_ports() {
  if (const char* named = std::getenv("TARVIK_D2XX_PORT"); named && *named) return {named};
  return usb_serial_ports();
}

std::string group_of(const std::string& path) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) return "";
  const group* owner = ::getgrgid(info.st_gid);
  return owner ? owner->gr_name : std::to_string(info.st_gid);
}

std::string port_list(const std::vector<std::string>& ports) {
  std::string list;
  for (const std::string& port : ports) list += (list.empty() ? "" : ", ") + port + " (group " + group_of(port) + ")";
  return list;
}

// Processes that have the port open, as "1234 (minicom)"; only those this user may look into.
std::vector<std::string> holders_of(const std::string& port) {
  std::vector<std::string> holders;
  std::error_code error;
  const fs::path target = fs::weakly_canonical(port, error);
  for (const fs::directory_entry& process : fs::directory_iterator("/proc", error)) {
    const std::string pid = process.path().filename().string();
    if (pid.empty() || !std::all_of(pid.begin(), pid.end(), ::isdigit) || pid == std::to_string(::getpid())) continue;
    std::error_code fd_error;
    for (const fs::directory_entry& fd : fs::directory_iterator(process.path() / "fd", fd_error)) {
      std::error_code link_error;
      if (fs::read_symlink(fd.path(), link_error) == target && !link_error) {
        std::string name;
        std::ifstream(process.path() / "comm") >> name;
        holders.push_back(pid + (name.empty() ? "" : " (" + name + ")"));
        break;
      }
    }
  }
  return holders;
}

void not_found_hints(std::vector<std::string>& hints) {
  if (const char* named = std::getenv("TARVIK_D2XX_PORT"); named && *named) {
    std::error_code error;
    hints.push_back(
        std::string("TARVIK_D2XX_PORT is set to ") + named +
        (fs::exists(named, error) ? ", which exists but did not open as the board" : ", which does not exist"));
  } else if (const std::vector<std::string> ports = usb_serial_ports(); ports.empty()) {
    hints.push_back(
        "no /dev/ttyUSB* port exists: is the board plugged in, and is the ftdi_sio kernel driver loaded? "
        "`lsusb -d 0403:` lists FTDI bridges");
  } else {
    hints.push_back("serial ports present: " + port_list(ports));
    hints.push_back(
        "none of them has the USB product string TarvikDevice; if the board is one of them, name it: "
        "TARVIK_D2XX_PORT=" +
        ports.front() + " tarvikctl status");
  }
  hints.push_back("to try the tool without a board: tarvikctl --simulate status");
}

void open_failed_hints(std::vector<std::string>& hints) {
  for (const std::string& port : candidate_ports()) {
    struct stat info {};
    if (::stat(port.c_str(), &info) == 0 && !S_ISCHR(info.st_mode)) {
      hints.push_back(port + " is not a serial port");
    } else if (::access(port.c_str(), R_OK | W_OK) != 0 && errno == EACCES) {
      const std::string group = group_of(port);
      hints.push_back("this user may not open " + port + ", which belongs to group " + group + ": add yourself with " +
                      "`sudo usermod -aG " + group + " $USER` and log in again, or install the udev rule " +
                      "60-tarvik.rules (see the README)");
    } else if (const std::vector<std::string> holders = holders_of(port); !holders.empty()) {
      std::string list;
      for (const std::string& holder : holders) list += (list.empty() ? "" : ", ") + holder;
      hints.push_back(port + " is in use by process " + list + "; close that program first");
    } else {
      hints.push_back(port + " would not open: another program may hold it (check with `fuser -v " + port + "`)");
    }
  }
  hints.push_back("TARVIK_D2XX_DEBUG=1 makes the Linux provider say on stderr why the open failed");
}

}  // namespace

std::vector<std::string> failure_hints(const BoardError& error) {
  std::vector<std::string> hints;
  if (error.function() != "WD_Open") {
    if (error.status() == WD_ERR_READ && nothing_was_read(error.texts().error)) {
      hints.push_back("the board did not answer: check that the port is the board's and that it is powered");
    }
    return hints;
  }
  switch (error.status()) {
    case WD_ERR_NO_DRIVER:
    case WD_ERR_DRIVER_TOO_OLD:
      hints.push_back(
          "the D2XX library in use (libftd2xx.so) is missing or older than 03.01.12; the provider "
          "installed beside libtarvik-int needs no vendor library");
      break;
    case WD_ERR_NOT_FOUND:
      not_found_hints(hints);
      break;
    case WD_ERR_OPEN_FAILED:
      open_failed_hints(hints);
      break;
    default:
      break;
  }
  return hints;
}

}  // namespace tarvikctl
