#include "model/board.h"

#include <algorithm>

#include "model/command_table.h"

namespace tarvik::sim {

Board::Board(const Clock& clock, const NvSettings& nv) : clock_(clock), state_(clock.now()) {
  state_.nv = nv;
}

void Board::catchUp(Millis now) {
  if (state_.relayPulseEnd && now >= *state_.relayPulseEnd) state_.relayPulseEnd.reset();
  if (!state_.watchdogEnabled || state_.watchdogTimeout == 0) return;
  const Millis timeout = std::chrono::seconds(state_.watchdogTimeout);
  const Millis cycle = timeout + std::chrono::seconds(state_.watchdogRearm);
  const Millis silent = now - state_.lastTickle;
  if (silent < timeout) return;
  // The first firing comes after the timeout, each further one a re-arm time plus a timeout later.
  const long long firings = 1 + (silent - timeout) / cycle;
  state_.firings += static_cast<std::uint64_t>(firings);
  if (state_.pcResetEnabled) {
    state_.resetCount = static_cast<std::uint8_t>(std::min<long long>(state_.resetCount + firings, 0xFF));
  }
  state_.lastTickle += timeout + (firings - 1) * cycle + std::chrono::seconds(state_.watchdogRearm);
}

std::optional<Millis> Board::nextFiring() const {
  if (!state_.watchdogEnabled || state_.watchdogTimeout == 0) return std::nullopt;
  return state_.lastTickle + std::chrono::seconds(state_.watchdogTimeout);
}

Bytes Board::answer(const ParsedFrame& request) {
  const bool framed = request.bytes.size() >= 4 && request.bytes.size() == request.bytes[1] + 3u;
  if (!request.checksumOk || !framed) return makeErrorReply(kStatusBadChecksum);
  const Command* command = findCommand(request.bytes[2]);
  if (command == nullptr || command->n != request.bytes[1]) return makeErrorReply(kStatusUnknownCommand);

  const Millis now = clock_.now();
  catchUp(now);
  const auto params = std::span(request.bytes).subspan(3, command->n - 1u);
  Bytes data = command->handler(state_, params, now);
  data.resize(command->r - 1u);  // a reply is always R + 3 bytes, whatever a handler returned
  state_.lastTickle = std::max(state_.lastTickle, now);
  return makeReply(kStatusOk, data);
}

}  // namespace tarvik::sim
