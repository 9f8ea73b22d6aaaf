/*
 * Answers request frames against a state that is brought up to date on demand: no timer runs here,
 * and catch_up works out from the clock what has happened since last_tickle. answer checks the
 * frame, catches up, runs the handler from the command table and then tickles the watchdog. A
 * refused frame returns before that and does not tickle.
 */
#include "model/board.h"

#include <algorithm>

#include "model/command_table.h"

namespace tarvik::sim {

Board::Board(const Clock& clock, const NvSettings& nv) : clock_(clock), state_(clock.now()) {
  state_.nv = nv;
}

void Board::catch_up(Millis now) {
  if (state_.relay_pulse_end && now >= *state_.relay_pulse_end) state_.relay_pulse_end.reset();
  if (!state_.watchdog_enabled || state_.watchdog_timeout == 0) return;
  const Millis timeout = std::chrono::seconds(state_.watchdog_timeout);
  const Millis cycle = timeout + std::chrono::seconds(state_.watchdog_rearm);
  const Millis silent = now - state_.last_tickle;
  if (silent < timeout) return;
  // The first firing comes after the timeout, each further one a re-arm time plus a timeout later.
  const long long firings = 1 + (silent - timeout) / cycle;
  state_.firings += static_cast<std::uint64_t>(firings);
  if (state_.pc_reset_enabled) {
    state_.reset_count = static_cast<std::uint8_t>(std::min<long long>(state_.reset_count + firings, 0xFF));
  }
  // With timeout 60 s, re-arm 30 s and 160 s of silence, firings is 1 + 100 / 90 = 2 and
  // last_tickle moves on 180 s, which is 20 s ahead of now.
  state_.last_tickle += timeout + (firings - 1) * cycle + std::chrono::seconds(state_.watchdog_rearm);
}

std::optional<Millis> Board::next_firing() const {
  if (!state_.watchdog_enabled || state_.watchdog_timeout == 0) return std::nullopt;
  return state_.last_tickle + std::chrono::seconds(state_.watchdog_timeout);
}

Bytes Board::answer(const ParsedFrame& request) {
  const bool framed = request.bytes.size() >= 4 && request.bytes.size() == request.bytes[1] + 3u;
  if (!request.checksum_ok || !framed) return make_error_reply(kStatusBadChecksum);
  const Command* command = find_command(request.bytes[2]);
  if (command == nullptr || command->n != request.bytes[1]) return make_error_reply(kStatusUnknownCommand);

  const Millis now = clock_.now();
  // Before the handler, so that a firing already due is counted under the old settings.
  catch_up(now);
  const auto params = std::span(request.bytes).subspan(3, command->n - 1u);
  Bytes data = command->handler(state_, params, now);
  data.resize(command->r - 1u);  // a reply is always R + 3 bytes, whatever a handler returned
  // During a re-arm time last_tickle lies in the future; max keeps a request from shortening that
  // wait.
  state_.last_tickle = std::max(state_.last_tickle, now);
  return make_reply(kStatusOk, data);
}

}  // namespace tarvik::sim
