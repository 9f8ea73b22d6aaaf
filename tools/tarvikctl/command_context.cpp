/*
 * Opens the board on first use, keeps that connection for the rest of the command, and tells the
 * user when readings came from tarvikd's store. board() and control() hold separate connections.
 * Reports gather in out_, while the note on old readings goes to stderr from finish(), which has
 * to run after the last board call to count them all.
 */
#include "command_context.h"

#include <algorithm>
#include <iostream>
#include <sstream>

#include "library_backend.h"

namespace tarvik::tarvikctl {
namespace {

// One decimal: 12.34 gives "12.3 s".
std::string seconds(double value) {
  std::ostringstream text;
  text.precision(1);
  text << std::fixed << value << " s";
  return text.str();
}

}  // namespace

BoardSession& CommandContext::board() {
  if (board_) return *board_;
  if (!route_.direct) {
    std::unique_ptr<ControlClient> client = ControlClient::connect(route_.socket_path, route_.socket_named);
    // Without a client board_ stays empty, and the library is opened below.
    if (client) board_ = std::make_unique<BoardSession>(control_socket_backend(std::move(client)));
  }
  if (!board_) board_ = std::make_unique<BoardSession>(open_library_backend());
  return *board_;
}

ControlClient& CommandContext::control() {
  if (route_.direct) throw ControlError("tarvikd's state comes from its socket: leave out --direct and --simulate");
  // Passes true as for a socket named by the user, since the library cannot stand in here.
  if (!control_) control_ = ControlClient::connect(route_.socket_path, true);
  return *control_;
}

void CommandContext::finish() {
  if (!board_) return;
  // A failed close throws, so the note below is then not printed.
  board_->close();
  const std::vector<CachedReading>& cached = board_->cached_readings();
  if (cached.empty()) return;
  // Both iterators are dereferenced below, which the return on an empty list allows. Ages 2 and
  // 7.5 print as "2.0 s to 7.5 s", equal ages once.
  const auto [youngest, oldest] = std::minmax_element(
      cached.begin(), cached.end(), [](const auto& a, const auto& b) { return a.age_seconds < b.age_seconds; });
  const std::string ages = youngest->age_seconds == oldest->age_seconds
                               ? seconds(oldest->age_seconds)
                               : seconds(youngest->age_seconds) + " to " + seconds(oldest->age_seconds);
  std::cerr << "tarvikctl: note: tarvikd may not ask the board now (tarvikctl service shows why); "
            << (cached.size() == 1 ? "this reading is one" : "these readings are ones") << " it kept, " << ages
            << " old\n";
}

void CommandContext::print(const Report& report) {
  // The list covers the session so far, so a later report also names readings made for earlier
  // ones.
  if (!json_ || !board_ || board_->cached_readings().empty()) {
    print_report(report, json_, out_);
    return;
  }
  nlohmann::ordered_json object = report.to_json();
  nlohmann::ordered_json& cached = object["cached_readings"] = nlohmann::ordered_json::array();
  for (const CachedReading& reading : board_->cached_readings()) {
    cached.push_back({{"call", reading.call}, {"age_seconds", reading.age_seconds}});
  }
  out_ << object.dump(2) << '\n';
}

}  // namespace tarvik::tarvikctl
