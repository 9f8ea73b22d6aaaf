// The time-compressed configuration the end-to-end tests run tarvikd with: a watchdog time-out
// of 2 s tickled every 0.5 s, the board at the simulator's link, a control socket of its own.
#ifndef TARVIK_TESTS_TARVIKD_COMPRESSED_CONFIG_H
#define TARVIK_TESTS_TARVIKD_COMPRESSED_CONFIG_H

#include <chrono>
#include <string>
#include <thread>

#include "service_run.h"

namespace tarvik::tarvikd::test {

constexpr double kTimeout = 2;
constexpr double kInterval = 0.5;
// Waiting is generous; the events carry the times that are judged.
constexpr double kPatience = 30;
// What a loaded machine (the whole suite at once on two cores) may add to a wake-up that is due.
constexpr double kSchedulingSlack = 1.0;

/// Line 2 is the port, so that a refusal that names it can be checked.
inline std::string config_for(const Board& board, const Scratch& scratch, const std::string& more = "") {
  return "# written by the test\nport = " + board.link().string() +
         "\ninterval = 0.5\nwatchdog-timeout = 2\nrearm-time = 1\nsocket = " + (scratch / "tarvikd.sock").string() +
         "\n" + more;
}

inline void sleep_s(double seconds) {
  std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
}

}  // namespace tarvik::tarvikd::test

#endif
