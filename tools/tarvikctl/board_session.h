// One open connection to the board through the library, and the failures it reports.
#ifndef TARVIKCTL_BOARD_SESSION_H
#define TARVIKCTL_BOARD_SESSION_H

#include <stdexcept>
#include <string>

#include "tarvik_int.h"

namespace tarvikctl {

/// The two texts WD_GetErrorInfoMsg() gives for the last failure.
struct LibraryTexts {
  std::string error;
  std::string info;
};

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

/// WD_Open() on construction; WD_Close() by close(), or by the destructor if a failure came first.
class BoardSession {
 public:
  BoardSession();
  ~BoardSession();
  BoardSession(const BoardSession&) = delete;
  BoardSession& operator=(const BoardSession&) = delete;

  WD_HANDLE handle() const { return handle_; }

  /// The info text WD_Open() left: the D2XX library's version line.
  const std::string& driver_version_line() const { return driver_version_line_; }

  /// Closes the connection and reports a failed close as a BoardError.
  void close();

 private:
  WD_HANDLE handle_ = nullptr;
  bool open_ = false;
  std::string driver_version_line_;
};

}  // namespace tarvikctl

#endif
