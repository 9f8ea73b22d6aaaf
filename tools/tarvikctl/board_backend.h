// The way tarvikctl reaches the board: through the library itself, or through tarvikd, the
// service that owns the board while it runs. Both carry the library's board calls as they are.
#ifndef TARVIKCTL_BOARD_BACKEND_H
#define TARVIKCTL_BOARD_BACKEND_H

#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "board_calls.h"
#include "tarvik_int.h"

namespace tarvik::tarvikctl {

/// The two texts WD_GetErrorInfoMsg() gives for the last failure.
struct LibraryTexts {
  std::string error;
  std::string info;
};

// The implicit destructor runs nlohmann::json's, which may allocate to take nested values apart:
// out of memory there ends the program wherever a json is destroyed, and nothing of this struct's
// own can throw.
// NOLINTNEXTLINE(bugprone-exception-escape)
struct CallReply {
  WD_STATUS status = WD_OK;
  nlohmann::json outputs;  // on WD_OK: the call's outputs, as board_calls.h lays them out
  LibraryTexts texts;
  /// Set when tarvikd answered from a reading it kept, not from the board: how old it is.
  std::optional<double> age_seconds;
};

class BoardBackend {
 public:
  virtual ~BoardBackend() = default;

  virtual CallReply call(const tarvik::control::BoardCall& call, const nlohmann::json& args) = 0;

  /// The D2XX library's version line, "D2xx Dll Version = 0x00030112 - 03.01.12", or empty
  /// when it is not known.
  virtual std::string driver_version_line() = 0;

  /// Lets the board go; a failed close is a BoardError.
  virtual void close() = 0;
};

}  // namespace tarvik::tarvikctl

#endif
