// Fuzzes the simulator's frame parser and command handling: arbitrary bytes in, in pieces of
// any size, with well-formed requests of any command mixed in (their checksums made right here,
// so the handlers are reached), quiet lines and time passing between them; and frames handed to
// the board directly, whatever their shape.
//
// Checks: every frame the parser hands out is a whole frame (start byte, a length byte the
// command set can have, that many bytes) whose checksum flag is true exactly when its checksum
// is right; no byte is lost or made up; after a quiet line nothing stays pending; every reply
// is well formed: R + 3 bytes with R at byte 1 and a valid checksum, 0xF0 exactly for a frame
// with a bad checksum, 0xF1 for an unknown code or a wrong length byte, else status 0 with the
// reply length of the command table. And every fault mode leaves the reply as documented.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <span>
#include <vector>

#include "model/board.h"
#include "model/frame_parser.h"
#include "server/fault.h"

namespace {

using tarvik::sim::Bytes;

[[noreturn]] void fail(const char* what) {
  std::fprintf(stderr, "simulator oracle: %s\n", what);
  std::abort();
}

#define EXPECT(condition, what)   \
  do {                            \
    if (!(condition)) fail(what); \
  } while (0)

// The board's command set as the host library knows it: code, N, R.
struct KnownCommand {
  uint8_t code, n, r;
};
constexpr KnownCommand kCommands[] = {
    {0x01, 1, 61}, {0x02, 1, 5},  {0x03, 6, 6},   {0x04, 6, 9}, {0x05, 2, 3}, {0x06, 2, 2},
    {0x07, 2, 1},  {0x08, 2, 2},  {0x09, 3, 2},   {0x0A, 4, 3}, {0x0B, 3, 2}, {0x0C, 10, 9},
    {0x0D, 4, 3},  {0x80, 10, 9}, {0x81, 18, 33}, {0x82, 4, 3}, {0x83, 4, 1}, {0x84, 3, 3},
};

const KnownCommand* known(uint8_t code) {
  for (const KnownCommand& c : kCommands) {
    if (c.code == code) return &c;
  }
  return nullptr;
}

uint8_t sum(const uint8_t* bytes, std::size_t count) {
  uint8_t s = 1;
  for (std::size_t k = 0; k < count; ++k) s = static_cast<uint8_t>(s + (bytes[k] ^ 0x35));
  return s;
}

bool valid_frame(const Bytes& frame) {
  return frame.size() >= 3 && frame[0] == 0x01 && frame[1] + 3u == frame.size() &&
         sum(frame.data() + 1, frame.size() - 2) == frame.back();
}

class Reader {
 public:
  Reader(const uint8_t* data, std::size_t size) : data_(data), size_(size) {}
  bool empty() const { return pos_ >= size_; }
  uint8_t byte() { return pos_ < size_ ? data_[pos_++] : 0; }

 private:
  const uint8_t* data_;
  std::size_t size_;
  std::size_t pos_ = 0;
};

void check_reply(const tarvik::sim::ParsedFrame& request, const Bytes& reply) {
  EXPECT(valid_frame(reply), "a reply is not a well-formed frame");
  const uint8_t status = reply[2];
  const bool framed = request.bytes.size() >= 4 && request.bytes[1] + 3u == request.bytes.size();
  if (!request.checksum_ok || !framed) {
    EXPECT(status == 0xF0 && reply.size() == 4, "a bad checksum was not answered 01 01 F0");
    return;
  }
  const KnownCommand* command = known(request.bytes[2]);
  if (command == nullptr || command->n != request.bytes[1]) {
    EXPECT(status == 0xF1 && reply.size() == 4, "an unknown command was not answered 01 01 F1");
    return;
  }
  EXPECT(status == 0x00, "a known command was answered with an error status");
  EXPECT(reply[1] == command->r, "a reply has another length than the command's R");
}

void check_faults(const Bytes& reply) {
  using tarvik::sim::FaultMode;
  const auto silent = tarvik::sim::apply_fault(FaultMode::Silent, reply);
  EXPECT(silent.reply.empty() && silent.late.empty(), "a silent board said something");
  const auto cut = tarvik::sim::apply_fault(FaultMode::Short, reply);
  EXPECT(cut.reply.size() + 1 == reply.size() && std::equal(cut.reply.begin(), cut.reply.end(), reply.begin()),
         "a short reply is not the reply less its last byte");
  const auto bad = tarvik::sim::apply_fault(FaultMode::BadChecksum, reply);
  EXPECT(bad.reply.size() == reply.size() && !valid_frame(bad.reply), "a bad-checksum reply has a good checksum");
  const auto unknown = tarvik::sim::apply_fault(FaultMode::UnknownCommand, reply);
  EXPECT(valid_frame(unknown.reply) && unknown.reply[2] == 0xF1 && unknown.late.empty(),
         "the unknown-command fault is not 01 01 F1 alone");
  const auto late = tarvik::sim::apply_fault(FaultMode::LateBytes, reply);
  EXPECT(late.reply == reply && !late.late.empty(), "the late-bytes fault changed the reply or sent nothing late");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  tarvik::sim::ManualClock clock;
  tarvik::sim::Board board(clock, tarvik::sim::NvSettings{});
  tarvik::sim::FrameParser parser;
  Reader in(data, size);
  std::size_t fed = 0;
  std::size_t framed = 0;

  auto drain = [&] {
    while (auto frame = parser.next()) {
      const Bytes& bytes = frame->bytes;
      EXPECT(bytes.size() >= 4 && bytes[0] == 0x01 && bytes[1] >= 1 && bytes[1] <= 18 && bytes[1] + 3u == bytes.size(),
             "the parser handed out something that is not a whole request frame");
      EXPECT(frame->checksum_ok == valid_frame(bytes), "the parser's checksum flag is wrong");
      framed += bytes.size();
      const Bytes reply = board.answer(*frame);
      check_reply(*frame, reply);
      check_faults(reply);
    }
    EXPECT(framed + parser.dropped_bytes() <= fed, "the parser made up bytes");
  };
  // Nothing may stay pending after a quiet line, so every byte fed is accounted for.
  auto quiet_line = [&] {
    parser.line_quiet();
    drain();
    EXPECT(!parser.has_pending(), "bytes stayed pending after a quiet line");
    EXPECT(framed + parser.dropped_bytes() == fed, "the parser lost bytes");
  };

  while (!in.empty()) {
    const uint8_t step = in.byte();
    Bytes chunk;
    switch (step % 4) {
      case 0: {  // raw bytes
        chunk.resize(in.byte() % 48);
        for (uint8_t& b : chunk) b = in.byte();
        if (step & 0x80) {
          // Straight to the board, as no parser would hand it over: still a well-formed answer.
          const tarvik::sim::ParsedFrame frame{chunk, valid_frame(chunk)};
          const Bytes reply = board.answer(frame);
          check_reply(frame, reply);
          continue;
        }
        break;
      }
      case 1: {  // a request with its checksum made right (or off by a chosen amount)
        const uint8_t pick = in.byte();
        const KnownCommand& command = kCommands[pick % std::size(kCommands)];
        const uint8_t n = (pick & 0x80) ? static_cast<uint8_t>(1 + in.byte() % 18) : command.n;
        const uint8_t code = (pick & 0x40) ? in.byte() : command.code;
        chunk = {0x01, n, code};
        for (int k = 1; k < n; ++k) chunk.push_back(in.byte());
        chunk.push_back(
            static_cast<uint8_t>(sum(chunk.data() + 1, chunk.size() - 1) + ((pick & 0x20) ? in.byte() : 0)));
        break;
      }
      case 2:  // the line goes quiet
        quiet_line();
        continue;
      default:  // time passes: up to a day, in steps the watchdog notices
        clock.advance(tarvik::sim::Millis(static_cast<long long>(in.byte()) * in.byte() * 1000 + in.byte()));
        continue;
    }
    // Fed in pieces of a size chosen by the input.
    const std::size_t piece = 1 + in.byte() % 24;
    for (std::size_t at = 0; at < chunk.size(); at += piece) {
      const std::size_t count = std::min(piece, chunk.size() - at);
      parser.feed(std::span(chunk).subspan(at, count));
      fed += count;
      drain();
    }
  }
  quiet_line();
  return 0;
}
