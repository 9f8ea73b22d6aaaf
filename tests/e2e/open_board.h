// A simulated board on a pseudo-terminal with the library's connection open to it.
#ifndef TARVIK_TESTS_E2E_OPEN_BOARD_H
#define TARVIK_TESTS_E2E_OPEN_BOARD_H

#include <gtest/gtest.h>
#include <stdlib.h>
#include <tarvik_int.h>

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "boardsim_process.h"

namespace tarvik::test::e2e {

// The provider opens the port named here instead of searching for the board by description.
inline void point_provider_at(const std::string& path) {
  ::setenv("TARVIK_D2XX_PORT", path.c_str(), 1);
}

class OpenBoard {
 public:
  explicit OpenBoard(const std::vector<std::string>& sim_options = {}) : sim(sim_options) {
    point_provider_at(sim.path());
    status = WD_Open(&handle);
  }
  ~OpenBoard() {
    if (status == WD_OK) WD_Close(handle);
  }
  OpenBoard(const OpenBoard&) = delete;
  OpenBoard& operator=(const OpenBoard&) = delete;

  tarvik::test::SimProcess sim;
  WD_HANDLE handle = nullptr;
  WD_STATUS status = -1;
};

template <typename Call>
std::chrono::milliseconds timed(Call&& call) {
  auto start = std::chrono::steady_clock::now();
  call();
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
}

// A board call for the tests that look at its status alone.
inline WD_STATUS read_temperature(WD_HANDLE handle) {
  std::int32_t temperature = 0, tickle = 0, since = 0;
  return WD_GetTempTickle(handle, &temperature, &tickle, &since);
}

inline std::string error_text() {
  char error[WD_MESSAGE_SIZE] = {};
  char info[WD_MESSAGE_SIZE] = {};
  WD_GetErrorInfoMsg(error, info);
  return std::string(error) + " / " + info;
}

}  // namespace tarvik::test::e2e

#endif
