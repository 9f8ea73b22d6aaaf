/*
 * Wraps the WD_ library behind one owned handle and turns failed calls into sentences for the log.
 * connect_and_arm() goes through open() and then sets up the watchdog; tickle() and disarm() work
 * on the handle this leaves in handle_. A null handle_ means no board is connected, and a failed
 * open or set-up ends in that state. The texts of a failure are fetched before the handle is
 * closed.
 */
#include "board_link.h"

#include <cstdlib>

#include "status_names.h"

namespace tarvik::tarvikd {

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
  // Empty library texts add nothing, so the shortest result is the call, the status name and the
  // number in brackets.
  if (const std::string error = one_line(error_text); !error.empty()) text += ": " + error;
  if (const std::string info = one_line(info_text); !info.empty()) text += " (" + info + ")";
  return text;
}

std::string BoardLink::open(const Config& config) {
  // Lets open() be called again on a connected object without losing the old handle.
  close();
  // The Linux provider opens the port named here instead of searching by description.
  if (!config.port.empty()) ::setenv("TARVIK_D2XX_PORT", config.port.c_str(), 1);
  WD_HANDLE opened_handle = nullptr;
  const WD_STATUS opened = WD_Open(&opened_handle);
  if (opened != WD_OK) {
    std::string why = failure("WD_Open", opened);
    if (opened == WD_ERR_COMM_INIT) WD_Close(opened_handle);
    return why;
  }
  // Set only after success, so a failed open leaves connected() false.
  handle_ = opened_handle;
  char error_text[WD_MESSAGE_SIZE] = {};
  char info_text[WD_MESSAGE_SIZE] = {};
  WD_GetErrorInfoMsg(error_text, info_text);
  driver_version_line_ = info_text;
  return "";
}

std::string BoardLink::connect_and_arm(const Config& config) {
  if (std::string why = open(config); !why.empty()) return why;
  const auto give_up = [this](const char* call, WD_STATUS status) {
    std::string why = failure(call, status);
    close();
    return why;
  };
  if (WD_STATUS s = WD_SetWdogTimes(handle_, config.watchdog_timeout_s, config.rearm_time_s, 0); s != WD_OK) {
    return give_up("WD_SetWdogTimes", s);
  }
  int32_t timeout = 0;
  int32_t rearm = 0;
  int32_t left = 0;
  int32_t uptime = 0;
  if (WD_STATUS s = WD_GetWdogTimes(handle_, &timeout, &rearm, &left, &uptime); s != WD_OK) {
    return give_up("WD_GetWdogTimes", s);
  }
  // An accepted write is not taken as proof: a board that reports 30 s after 60 s was written is
  // closed here, before it is armed.
  if (timeout != config.watchdog_timeout_s || rearm != config.rearm_time_s) {
    close();
    return "the board kept watchdog time-out " + std::to_string(timeout) + " s and re-arm time " +
           std::to_string(rearm) + " s instead of " + std::to_string(config.watchdog_timeout_s) + " s and " +
           std::to_string(config.rearm_time_s) + " s";
  }
  int32_t pulse = 0;
  if (WD_STATUS s = WD_EnableDisablePcReset(handle_, config.pc_reset ? 1 : 0, 0, &pulse); s != WD_OK) {
    return give_up("WD_EnableDisablePcReset", s);
  }
  // Comes last, so the watchdog is switched on only with its times confirmed and the PC reset set.
  if (WD_STATUS s = WD_EnableDisable(handle_, 1); s != WD_OK) return give_up("WD_EnableDisable", s);
  return "";
}

// An empty optional means success here. On failure temperature keeps its old value and the handle
// stays open.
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

void BoardLink::close() {
  if (handle_ != nullptr) WD_Close(handle_);
  // Cleared so that a second close(), such as the destructor's, does nothing.
  handle_ = nullptr;
}

}  // namespace tarvik::tarvikd
