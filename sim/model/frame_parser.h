// Finds request frames in the bytes the host sends, whatever else arrives around them.
#ifndef TARVIK_SIM_MODEL_FRAME_PARSER_H
#define TARVIK_SIM_MODEL_FRAME_PARSER_H

#include <cstddef>
#include <optional>
#include <span>

#include "model/frame.h"

namespace tarvik::sim {

struct ParsedFrame {
  Bytes bytes;  // start byte to checksum
  bool checksum_ok = false;
};

// Bytes go in with feed(); next() hands out each complete frame in turn. A start byte counts
// only when followed by a length the command table can have (1..18), so a stray 0x01 costs at
// most one frame's worth of waiting. When a candidate frame is incomplete or fails its checksum,
// a frame with a good checksum that starts inside it wins and the bytes before it are dropped;
// a candidate that is complete and has no such rival is handed out with checksumOk false (the
// board answers 0xF0). A frame whose rest never comes is given up when the line goes quiet.
class FrameParser {
 public:
  void feed(std::span<const std::uint8_t> bytes);
  std::optional<ParsedFrame> next();
  // The line has been quiet for a while: bytes still waiting for the rest of a frame are garbage.
  // Frames found among them are still handed out by the following next() calls.
  void line_quiet() { quiet_ = true; }

  bool has_pending() const { return !buffer_.empty(); }
  std::size_t dropped_bytes() const { return dropped_; }

 private:
  bool plausible_start_at(std::size_t pos) const;
  bool complete_at(std::size_t pos) const;
  bool valid_frame_at(std::size_t pos) const;
  void drop(std::size_t count);
  ParsedFrame take(std::size_t length, bool checksum_ok);

  Bytes buffer_;
  bool quiet_ = false;
  std::size_t dropped_ = 0;
};

}  // namespace tarvik::sim

#endif
