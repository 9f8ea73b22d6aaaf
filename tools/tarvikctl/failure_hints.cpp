#include "failure_hints.h"

#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string_view>
#include <utility>

#include "discovery.h"
#include "permission_hint.h"
#include "status_texts.h"

namespace tarvik::tarvikctl {
namespace {

namespace fs = std::filesystem;
using tarvik::provider::UsbSerialPort;

// The description the library opens the board by.
constexpr const char* kBoardDescription = "TarvikDevice";
// The simulator serves its port and keeps it open; it is never the program to close.
constexpr const char* kSimulatorName = "tarvik-boardsim";

std::string environment(const char* name, const std::string& fallback = "") {
  const char* value = std::getenv(name);
  return value && *value ? value : fallback;
}

// The trees the Linux provider reads, moved for tests by the same variables.
std::string sysfs_root() {
  return environment("TARVIK_D2XX_SYSFS_ROOT", "/sys");
}
fs::path dev_root() {
  return environment("TARVIK_D2XX_DEV_ROOT", "/dev");
}

std::string joined(const std::vector<std::string>& items) {
  std::string list;
  for (const std::string& item : items) list += (list.empty() ? "" : ", ") + item;
  return list;
}

// The names of the character device majors of serial ports in /proc/devices: tty, ttyS, ttyUSB,
// ttyACM, pts and the like. Looked up instead of opening the port, which would raise its lines.
bool is_serial_major(unsigned major_number) {
  std::ifstream devices("/proc/devices");
  bool character = false;
  for (std::string line; std::getline(devices, line);) {
    if (line == "Character devices:") {
      character = true;
    } else if (line.empty() || line.back() == ':') {
      character = false;
    } else if (character) {
      std::istringstream fields(line);
      unsigned number = 0;
      std::string name;
      if (fields >> number >> name && number == major_number && (name.starts_with("tty") || name == "pts")) {
        return true;
      }
    }
  }
  return false;
}

bool is_serial_port(const struct stat& info) {
  return S_ISCHR(info.st_mode) && is_serial_major(major(info.st_rdev));
}

std::string name_of_user(uid_t id) {
  const passwd* user = ::getpwuid(id);
  return user ? user->pw_name : std::to_string(id);
}

std::string name_of_group(gid_t id) {
  const group* owner = ::getgrgid(id);
  return owner ? owner->gr_name : std::to_string(id);
}

// The links in /dev/serial/by-id that lead to the port: names that stay when it is plugged elsewhere.
std::vector<std::string> stable_names_of(const fs::path& port) {
  std::vector<std::string> names;
  std::error_code error;
  const fs::path target = fs::weakly_canonical(port, error);
  for (fs::directory_iterator it(dev_root() / "serial" / "by-id", error), end; !error && it != end;
       it.increment(error)) {
    std::error_code link_error;
    const fs::path link = fs::read_symlink(it->path(), link_error);
    if (link_error) continue;
    // Resolved by hand: a dangling link would stop weakly_canonical() at its own name.
    const fs::path resolved = fs::weakly_canonical(it->path().parent_path() / link, link_error);
    if (!link_error && resolved == target) names.push_back(it->path().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

std::vector<UsbSerialPort> boards_by_description() {
  return tarvik::provider::find_ports(sysfs_root(), tarvik::provider::MatchBy::Description, kBoardDescription);
}

// The ports the Linux provider tried: the one TARVIK_D2XX_PORT names, or those with the board's description.
std::vector<std::string> tried_ports() {
  if (const std::string named = environment("TARVIK_D2XX_PORT"); !named.empty()) return {named};
  std::vector<std::string> ports;
  for (const UsbSerialPort& board : boards_by_description()) ports.push_back((dev_root() / board.tty_name).string());
  return ports;
}

// Other processes that have the port open, lock or no lock, as "1234 (minicom)"; only those this
// user may look into. This tool and the simulator serving the port are left out.
std::vector<std::string> holders_of(const std::string& port, const FailureScene& scene) {
  std::vector<std::string> holders;
  std::error_code error;
  const fs::path target = fs::weakly_canonical(port, error);
  for (const fs::directory_entry& process : fs::directory_iterator("/proc", error)) {
    const std::string pid = process.path().filename().string();
    if (pid.empty() || !std::all_of(pid.begin(), pid.end(), ::isdigit)) continue;
    if (pid == std::to_string(::getpid()) || pid == std::to_string(scene.simulator_pid)) continue;
    std::string name;
    std::ifstream(process.path() / "comm") >> name;
    if (name == kSimulatorName) continue;
    std::error_code fd_error;
    for (const fs::directory_entry& fd : fs::directory_iterator(process.path() / "fd", fd_error)) {
      std::error_code link_error;
      if (fs::read_symlink(fd.path(), link_error) == target && !link_error) {
        std::string holder = pid;
        if (!name.empty()) holder.append(" (").append(name).append(")");
        holders.push_back(std::move(holder));
        break;
      }
    }
  }
  return holders;
}

bool provider_explains_itself() {
  const std::string debug = environment("TARVIK_D2XX_DEBUG");
  return !debug.empty() && debug != "0";
}

std::string board_list(const std::vector<UsbSerialPort>& boards) {
  std::vector<std::string> items;
  for (const UsbSerialPort& board : boards) {
    const fs::path port = dev_root() / board.tty_name;
    const std::vector<std::string> stable = stable_names_of(port);
    items.push_back(port.string() + " (serial number " +
                    (board.serial_number.empty() ? std::string("none") : board.serial_number) +
                    (stable.empty() ? "" : ", " + joined(stable)) + ")");
  }
  return joined(items);
}

void not_found_hints(std::vector<std::string>& hints) {
  if (const std::string named = environment("TARVIK_D2XX_PORT"); !named.empty()) {
    std::error_code error;
    hints.push_back("the Linux provider tried only " + named +
                    ", the port TARVIK_D2XX_PORT (or --port) names, and not the description: " + named +
                    (fs::exists(named, error) ? " exists but has no device behind it" : " does not exist"));
  } else if (const auto ports = tarvik::provider::list_usb_serial_ports(sysfs_root()); ports.empty()) {
    hints.push_back(
        "no USB serial port exists: is the board plugged in, and is the ftdi_sio kernel driver loaded? "
        "`lsusb -d 0403:` lists FTDI bridges");
  } else {
    std::vector<std::string> items;
    items.reserve(ports.size());
    for (const UsbSerialPort& port : ports) {
      items.push_back((dev_root() / port.tty_name).string() + " (product \"" + port.product + "\")");
    }
    hints.push_back("USB serial ports present: " + joined(items));
    hints.push_back(std::string("none of them has the USB product string ") + kBoardDescription +
                    "; if the board is one of them, name it: tarvikctl --port " +
                    (dev_root() / ports.front().tty_name).string() + " status");
  }
  hints.push_back("to try the tool without a board: tarvikctl --simulate status");
}

void open_failed_hints(std::vector<std::string>& hints, const FailureScene& scene) {
  if (environment("TARVIK_D2XX_PORT").empty()) {
    if (const std::vector<UsbSerialPort> boards = boards_by_description(); boards.size() > 1) {
      hints.push_back(std::to_string(boards.size()) + " boards have the description " + kBoardDescription +
                      ", so none was opened: " + board_list(boards));
      hints.push_back(
          "name the one to use with --port PATH (or TARVIK_D2XX_PORT), preferably by a link that "
          "stays when it is plugged elsewhere: /dev/serial/by-id/... or the udev rule's /dev/tarvik-SERIAL");
      return;
    }
  }
  for (const std::string& port : tried_ports()) {
    struct stat info {};
    if (::stat(port.c_str(), &info) == 0 && !is_serial_port(info)) {
      hints.push_back(port + " is not a serial port");
    } else if (::access(port.c_str(), R_OK | W_OK) != 0 && errno == EACCES) {
      hints.push_back(permission_hint(
          {port, name_of_user(info.st_uid), name_of_group(info.st_gid), info.st_gid, info.st_mode & 07777}));
    } else if (const std::vector<std::string> holders = holders_of(port, scene); !holders.empty()) {
      hints.push_back(port + " is in use by process " + joined(holders) + "; close that program first");
    } else {
      std::string hint = port;
      hint += " would not open: another program may hold it (check with `fuser -v ";
      hint += port;
      hint += "`)";
      hints.push_back(std::move(hint));
    }
  }
  if (!provider_explains_itself()) {
    hints.push_back("TARVIK_D2XX_DEBUG=1 makes the Linux provider say on stderr why the open failed");
  }
}

// Replies that go missing, whole or in part: a process that reads the port without locking it
// (cat, a terminal program) takes bytes before the library sees them. True when one was named.
bool shared_port_hints(std::vector<std::string>& hints, const FailureScene& scene) {
  bool shared = false;
  for (const std::string& port : tried_ports()) {
    if (const std::vector<std::string> holders = holders_of(port, scene); !holders.empty()) {
      shared = true;
      hints.push_back(port + " is also open in process " + joined(holders) +
                      ", which may be reading the board's replies before this tool does; close that program");
    }
  }
  return shared;
}

// Whether the library's error text is made from format, whatever number it filled in.
bool text_from(const BoardError& error, std::string_view format) {
  return error.texts().error.starts_with(format.substr(0, format.find('%')));
}

// The error text of a read that got no byte at all, as the library words it.
bool nothing_was_read(const BoardError& error) {
  char silent[WD_MESSAGE_SIZE];
  std::snprintf(silent, sizeof silent, tarvik::status::kReadCountText, 0);
  return error.texts().error == silent;
}

}  // namespace

std::vector<std::string> failure_hints(const BoardError& error, const FailureScene& scene) {
  std::vector<std::string> hints;
  if (scene.simulator_end) {
    hints.push_back(std::string("the simulator ") + kSimulatorName + " " + *scene.simulator_end +
                    " while the command ran; nothing serves the port any more");
    return hints;
  }
  if (error.function() != "WD_Open") {
    const bool port_failed = (error.status() == WD_ERR_READ && text_from(error, tarvik::status::kReadFailText)) ||
                             error.status() == WD_ERR_WRITE;
    const bool reply_damaged =
        !port_failed && (error.status() == WD_ERR_READ || error.status() == WD_ERR_REPLY_CHECKSUM);
    if (reply_damaged && !shared_port_hints(hints, scene) && nothing_was_read(error)) {
      hints.push_back("the board did not answer: check that the port is the board's and that it is powered");
    } else if (port_failed) {
      hints.push_back(
          "the port failed during the call: was the board unplugged, or did the simulator serving the port stop? "
          "Every later call on this connection fails too, until it is closed and opened again");
    }
    return hints;
  }
  switch (error.status()) {
    case WD_ERR_NO_DRIVER:
      // The error text says which of load, call or version query failed; the hint says where the
      // file came from, which a user who set LD_LIBRARY_PATH for something else may not suspect.
      hints.push_back(
          "the D2XX library (libftd2xx.so) is the first one the dynamic loader finds, in LD_LIBRARY_PATH before "
          "the provider installed beside libtarvik-int, which needs no vendor library");
      break;
    case WD_ERR_DRIVER_TOO_OLD:
      hints.push_back(
          "the D2XX library in use (libftd2xx.so) is older than 03.01.12; the provider installed beside "
          "libtarvik-int needs no vendor library");
      break;
    case WD_ERR_NOT_FOUND:
      not_found_hints(hints);
      break;
    case WD_ERR_OPEN_FAILED:
      open_failed_hints(hints, scene);
      break;
    default:
      break;
  }
  return hints;
}

}  // namespace tarvik::tarvikctl
