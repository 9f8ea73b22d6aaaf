// The board as the subcommands use it, through whichever backend reaches it, and the failures
// it reports.
#ifndef TARVIKCTL_BOARD_SESSION_H
#define TARVIKCTL_BOARD_SESSION_H

#include <memory>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "board_backend.h"
#include "tarvik_int.h"

namespace tarvik::tarvikctl {

LibraryTexts library_texts();

/// A library call that did not return WD_OK: the tool exits with status 1.
class BoardError : public std::runtime_error {
 public:
  BoardError(std::string function, WD_STATUS status, LibraryTexts texts);

  const std::string& function() const { return function_; }
  WD_STATUS status() const { return status_; }
  const LibraryTexts& texts() const { return texts_; }

 private:
  std::string function_;
  WD_STATUS status_;
  LibraryTexts texts_;
};

/// Throws BoardError, with the library's texts, unless status is WD_OK.
void check(WD_STATUS status, const char* function);

/// A reading tarvikd answered from what it kept, because it may not ask the board now.
struct CachedReading {
  std::string call;
  double age_seconds = 0;
};

class BoardSession {
 public:
  explicit BoardSession(std::unique_ptr<BoardBackend> backend) : backend_(std::move(backend)) {}

  /// Runs the board call named function and gives its outputs; a status other than WD_OK is a
  /// BoardError.
  nlohmann::json call(std::string_view function, const nlohmann::json& args);

  /// The D2XX library's version line, or empty when it is not known.
  std::string driver_version_line() const { return backend_->driver_version_line(); }

  /// The calls answered from tarvikd's readings so far, in the order they were made.
  const std::vector<CachedReading>& cached_readings() const { return cached_readings_; }

  /// Lets the board go and reports a failed close as a BoardError.
  void close() { backend_->close(); }

 private:
  std::unique_ptr<BoardBackend> backend_;
  std::vector<CachedReading> cached_readings_;
};

}  // namespace tarvik::tarvikctl

#endif
