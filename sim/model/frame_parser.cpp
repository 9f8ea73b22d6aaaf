/*
 * Cuts a byte stream into request frames and finds its way back after noise or lost bytes. feed
 * appends to the buffer; next drops what cannot start a frame and then takes a valid frame, waits
 * for more bytes, or gives up on the head. quiet_ decides between the last two: while it is clear,
 * an unfinished frame may still be completed, and new bytes clear it again.
 */
#include "model/frame_parser.h"

#include "model/command_table.h"

namespace tarvik::sim {
namespace {

std::size_t frame_length(std::uint8_t n) {
  return std::size_t{n} + 3;
}

}  // namespace

void FrameParser::feed(std::span<const std::uint8_t> bytes) {
  buffer_.insert(buffer_.end(), bytes.begin(), bytes.end());
  quiet_ = false;
}

// A length of 0 is refused because it leaves no room for the command code.
bool FrameParser::plausible_start_at(std::size_t pos) const {
  if (buffer_[pos] != kStartByte) return false;
  if (pos + 1 == buffer_.size()) return true;  // the length byte is still to come
  std::uint8_t n = buffer_[pos + 1];
  return n >= 1 && n <= kMaxRequestN;
}

// The first test guards the read of the length byte and keeps the subtraction from wrapping.
bool FrameParser::complete_at(std::size_t pos) const {
  return pos + 1 < buffer_.size() && buffer_.size() - pos >= frame_length(buffer_[pos + 1]);
}

bool FrameParser::valid_frame_at(std::size_t pos) const {
  return complete_at(pos) && has_valid_checksum(std::span(buffer_).subspan(pos, frame_length(buffer_[pos + 1])));
}

// Counts the bytes as lost, which take does not.
void FrameParser::drop(std::size_t count) {
  buffer_.erase(buffer_.begin(), buffer_.begin() + static_cast<std::ptrdiff_t>(count));
  dropped_ += count;
}

ParsedFrame FrameParser::take(std::size_t length, bool checksum_ok) {
  ParsedFrame frame{Bytes(buffer_.begin(), buffer_.begin() + static_cast<std::ptrdiff_t>(length)), checksum_ok};
  buffer_.erase(buffer_.begin(), buffer_.begin() + static_cast<std::ptrdiff_t>(length));
  return frame;
}

std::optional<ParsedFrame> FrameParser::next() {
  for (;;) {
    std::size_t start = 0;
    while (start < buffer_.size() && !plausible_start_at(start)) ++start;
    drop(start);
    if (buffer_.empty()) {
      quiet_ = false;
      return std::nullopt;
    }
    if (valid_frame_at(0)) return take(frame_length(buffer_[1]), true);

    // The head is incomplete or has a bad checksum: look for a rival start inside it.
    const bool complete = complete_at(0);
    const std::size_t span = complete ? frame_length(buffer_[1]) : buffer_.size();
    bool rival_pending = false;
    std::size_t rival = 0;
    // In 01 05 01 01 01 69 the head wants 8 bytes and has 6, but a valid frame starts at position
    // 2, so the first two bytes go. Position 0 is the head itself, which lets rival 0 mean none.
    for (std::size_t pos = 1; pos < span && rival == 0; ++pos) {
      if (!plausible_start_at(pos)) continue;
      if (valid_frame_at(pos)) rival = pos;
      if (!complete_at(pos)) rival_pending = true;
    }
    if (rival != 0) {
      drop(rival);
      continue;
    }
    // A complete head with a bad checksum waits too while a rival is unfinished, since reporting
    // it would consume the rival's first bytes.
    if (!complete || rival_pending) {
      if (!quiet_) return std::nullopt;
      if (!complete) {
        drop(1);  // this start byte's frame never came
        continue;
      }
    }
    return take(frame_length(buffer_[1]), false);
  }
}

}  // namespace tarvik::sim
