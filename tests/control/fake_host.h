// A ControlHost whose answers a test sets, in place of tarvikd's loop.
#ifndef TARVIK_TESTS_CONTROL_FAKE_HOST_H
#define TARVIK_TESTS_CONTROL_FAKE_HOST_H

#include <atomic>
#include <string>

#include "control_host.h"

namespace tarvik::tarvikd::testing {

class FakeHost : public ControlHost {
 public:
  WD_HANDLE board() override { return handle; }
  bool board_requests_allowed() override { return allowed; }
  nlohmann::json service_state() override { return state; }
  std::string make_room_for_request() override { return busy; }
  std::string reload() override {
    ++reloads;
    return reload_refusal;
  }

  WD_HANDLE handle = nullptr;
  std::atomic<bool> allowed = true;
  nlohmann::json state = {{"state", "healthy"}, {"armed", true}, {"tickles_sent", 42}};
  std::string reload_refusal;  // empty: the reload is taken
  std::string busy;            // empty: a request may go to the board
  int reloads = 0;
};

}  // namespace tarvik::tarvikd::testing

#endif
