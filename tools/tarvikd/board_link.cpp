/*
 * Opens the watchdog board through the WD_ library, arms it from a Config, compares its state with
 * that Config, tickles it and disarms it. The operations share handle_, which open() sets and
 * close() clears, so arming, comparing, tickling and disarming need a successful open() first.
 * Problems come back as text for the log: an empty string means success, except in tickle(), which
 * returns nullopt.
 */
#include "board_link.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "status_names.h"

namespace tarvik::tarvikd {

// WD_GetErrorInfoMsg() takes neither a handle nor a status, so call this right after the failing
// call, before another library call can replace the texts. Empty texts are left out, with their
// punctuation.
std::string BoardLink::failure(const char* call, WD_STATUS status) {
  char error_text[WD_MESSAGE_SIZE] = {};
  char info_text[WD_MESSAGE_SIZE] = {};
  WD_GetErrorInfoMsg(error_text, info_text);
  std::string text = std::string(call) + " failed: " + std::string(tarvik::tarvikctl::status_name(status)) + " (" +
                     std::to_string(status) + ")";
  // The library's texts may end in a line feed; the log puts one sentence on one line.
  const auto one_line = [](const char* library_text) {
    std::string line = library_text;
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r' || line.back() == ' ')) line.pop_back();
    return line;
  };
  if (const std::string error = one_line(error_text); !error.empty()) text += ": " + error;
  if (const std::string info = one_line(info_text); !info.empty()) text += " (" + info + ")";
  return text;
}

// Returns an empty string for a character device. stat() follows symbolic links, so a link to a
// device passes too.
std::string BoardLink::port_problem(const std::string& path) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) return "port " + path + ": " + std::strerror(errno);
  if (S_ISCHR(info.st_mode)) return "";
  const char* kind = S_ISDIR(info.st_mode)    ? "a folder"
                     : S_ISREG(info.st_mode)  ? "a regular file"
                     : S_ISFIFO(info.st_mode) ? "a FIFO"
                     : S_ISSOCK(info.st_mode) ? "a socket"
                                              : "no character device";
  return "port " + path + " is " + kind + ", not a serial port";
}

std::string BoardLink::open(const Config& config) {
  // Releases the earlier handle first; after any failure below, handle_ is therefore null.
  close();
  if (!config.port.empty()) {
    // Checked before the environment is touched, so a refused port leaves the variable and its
    // flag as they were.
    if (std::string why = port_problem(config.port); !why.empty()) return why;
  }
  // The Linux provider opens the port named here instead of searching by description. A port
  // named by an earlier configuration must not outlive it; one named by whoever started
  // tarvikd (--simulate) stays.
  static bool port_named_here = false;
  if (!config.port.empty()) {
    ::setenv("TARVIK_D2XX_PORT", config.port.c_str(), 1);
    port_named_here = true;
  } else if (port_named_here) {
    ::unsetenv("TARVIK_D2XX_PORT");
    port_named_here = false;
  }
  WD_HANDLE opened_handle = nullptr;
  const WD_STATUS opened = WD_Open(&opened_handle);
  if (opened != WD_OK) {
    std::string why = failure("WD_Open", opened);
    // The message is built before this call, which could change the library's texts. The handle
    // has not reached handle_ yet, so close() could not release it.
    if (opened == WD_ERR_COMM_INIT) WD_Close(opened_handle);
    return why;
  }
  handle_ = opened_handle;
  char error_text[WD_MESSAGE_SIZE] = {};
  char info_text[WD_MESSAGE_SIZE] = {};
  WD_GetErrorInfoMsg(error_text, info_text);
  // WD_Open() leaves the D2XX version line in the info text, so it is fetched before any other
  // board call.
  driver_version_line_ = info_text;
  return "";
}

std::string BoardLink::connect_and_arm(const Config& config) {
  if (std::string why = open(config); !why.empty()) return why;
  std::string why = arm(config);
  // A board that could not be armed is not kept open: a non-empty result means there is no handle.
  if (!why.empty()) close();
  return why;
}

namespace {

// The board's watchdog time-out and re-arm time, the two of WD_GetWdogTimes that arming sets.
WD_STATUS read_times(WD_HANDLE handle, int32_t& timeout, int32_t& rearm) {
  int32_t left = 0;
  int32_t uptime = 0;
  return WD_GetWdogTimes(handle, &timeout, &rearm, &left, &uptime);
}

}  // namespace

// The watchdog is switched on last, once the times are confirmed and the PC reset is set; a
// failure on the way returns before that step.
std::string BoardLink::arm(const Config& config) {
  if (WD_STATUS s = WD_SetWdogTimes(handle_, config.watchdog_timeout_s, config.rearm_time_s, 0); s != WD_OK) {
    return failure("WD_SetWdogTimes", s);
  }
  int32_t timeout = 0;
  int32_t rearm = 0;
  if (WD_STATUS s = read_times(handle_, timeout, rearm); s != WD_OK) return failure("WD_GetWdogTimes", s);
  // WD_OK alone does not show that the board kept the values. If 300 s were requested and 200 s
  // read back, arming stops here with both numbers in the text.
  if (timeout != config.watchdog_timeout_s || rearm != config.rearm_time_s) {
    return "the board kept watchdog time-out " + std::to_string(timeout) + " s and re-arm time " +
           std::to_string(rearm) + " s instead of " + std::to_string(config.watchdog_timeout_s) + " s and " +
           std::to_string(config.rearm_time_s) + " s";
  }
  int32_t pulse = 0;
  if (WD_STATUS s = WD_EnableDisablePcReset(handle_, config.pc_reset ? 1 : 0, 0, &pulse); s != WD_OK) {
    return failure("WD_EnableDisablePcReset", s);
  }
  if (WD_STATUS s = WD_EnableDisable(handle_, 1); s != WD_OK) return failure("WD_EnableDisable", s);
  return "";
}

// An empty result means the board matches the Config. Both a failed read and a mismatch give text;
// read_failed tells them apart.
std::string BoardLink::differences(const Config& config, bool& read_failed) {
  read_failed = false;
  int32_t flags_a = 0;
  int32_t info_byte = 0;
  int32_t info_word = 0;
  int32_t info_signed_word = 0;
  // The flags are added to, not assigned.
  int32_t flags_b = 0;
  if (WD_STATUS s = WD_GetDeviceInfo(handle_, &flags_a, &info_byte, &info_word, &info_signed_word, &flags_b);
      s != WD_OK) {
    read_failed = true;
    return failure("WD_GetDeviceInfo", s);
  }
  int32_t timeout = 0;
  int32_t rearm = 0;
  if (WD_STATUS s = read_times(handle_, timeout, rearm); s != WD_OK) {
    read_failed = true;
    return failure("WD_GetWdogTimes", s);
  }
  std::string found;
  const auto add = [&found](const std::string& text) { found += (found.empty() ? "" : ", ") + text; };
  if ((flags_b & WD_FLAGS_B_WATCHDOG_ON) == 0) add("the watchdog is off");
  if (timeout != config.watchdog_timeout_s || rearm != config.rearm_time_s) {
    add("watchdog time-out " + std::to_string(timeout) + " s and re-arm time " + std::to_string(rearm) +
        " s instead of " + std::to_string(config.watchdog_timeout_s) + " s and " + std::to_string(config.rearm_time_s) +
        " s");
  }
  if (((flags_b & WD_FLAGS_B_PC_RESET_ON) != 0) != config.pc_reset) {
    // The two states differ here, so the board's is the opposite of the configured one: pc_reset
    // true means the board has it off.
    add(std::string("the PC reset is ") + (config.pc_reset ? "off" : "on"));
  }
  return found;
}

// On failure the caller's temperature keeps its old value.
std::optional<std::string> BoardLink::tickle(int& temperature) {
  int32_t reading = 0;
  int32_t tickled = 0;
  int32_t since_ms = 0;
  const WD_STATUS status = WD_GetTempTickle(handle_, &reading, &tickled, &since_ms);
  if (status != WD_OK) return failure("WD_GetTempTickle", status);
  temperature = reading;
  return std::nullopt;
}

std::string BoardLink::disarm() {
  const WD_STATUS status = WD_EnableDisable(handle_, 0);
  return status == WD_OK ? "" : failure("WD_EnableDisable", status);
}

// Harmless when repeated, since the handle is nulled. It sends no disarm request itself; disarm()
// needs the handle, so it has to come first.
void BoardLink::close() {
  if (handle_ != nullptr) WD_Close(handle_);
  handle_ = nullptr;
}

}  // namespace tarvik::tarvikd
