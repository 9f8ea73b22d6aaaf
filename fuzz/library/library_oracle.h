// Knows what the library must do for each call, given what the driver answered (read back
// from the fake's call log), and stops the fuzzer at the first call that does otherwise.
//
// It keeps its own picture of the connection (open or not, which handle, whether the last reply
// came short so that the next exchange must first wait for the line to fall quiet) and of the
// two texts, and checks after every call: the status, the driver calls made and their
// arguments, the request bytes, every byte of every argument buffer, and both texts.
#ifndef TARVIK_FUZZ_LIBRARY_LIBRARY_ORACLE_H
#define TARVIK_FUZZ_LIBRARY_LIBRARY_ORACLE_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "command_models.h"
#include "fake_d2xx.h"
#include "tarvik_int.h"

namespace tarvik::fuzz {

class LibraryOracle {
 public:
  // Brings the library to "not open" with a healthy fake, and the picture with it.
  void start();

  // Which handle a call passes: 0 the current one, 1 null, 2 an earlier one, 3 `raw`.
  WD_HANDLE choose_handle(uint8_t choice, uint32_t raw) const;
  WD_HANDLE current_handle() const { return handle_; }
  WD_HANDLE earlier_handle() const { return stale_; }

  void open(bool null_handle_out);
  void close(WD_HANDLE handle);
  void error_info(bool null_error, bool null_info, bool same_buffer);
  void dll_version(bool null_version);
  // `before` holds the caller's buffers before the call (inputs included).
  void board(const CommandModel& model, WD_HANDLE handle, const Ints& ints, const bool* nulls, bool alias,
             const Canvas& before);

 private:
  void check_texts() const;
  // The driver calls of the wait for a quiet line from log[k] on; returns the index after them.
  std::size_t expect_quiet_wait(const std::vector<FakeD2xxCall>& log, std::size_t k);

  bool open_ = false;
  WD_HANDLE handle_ = nullptr;
  WD_HANDLE stale_ = nullptr;
  bool reply_may_still_come_ = false;
  std::string error_;
  std::string info_;
};

}  // namespace tarvik::fuzz

#endif
