// Opens the board, makes one board call COUNT times, closes: the program that callgrind
// counts instructions of. Run it with COUNT and 2 * COUNT and the difference is COUNT calls,
// free of start-up, open and first-call costs.
//
//   call_driver WD_GetTempTickle 1000
//   call_driver --list          every board call with its N and R, one a line
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "board_calls.h"
#include "instant_provider/instant_d2xx.h"
#include "tarvik_int.h"

int main(int argc, char** argv) {
  if (argc == 2 && std::string_view(argv[1]) == "--list") {
    for (const tarvik::bench::BoardCall& call : tarvik::bench::board_calls()) {
      std::printf("%s %u %u\n", std::string(call.name()).c_str(), call.request_length(), call.reply_length());
    }
    return 0;
  }
  if (argc != 3) {
    std::fprintf(stderr, "usage: call_driver WD_COMMAND COUNT | call_driver --list\n");
    return 2;
  }
  const tarvik::bench::BoardCall* call = tarvik::bench::find_board_call(argv[1]);
  const long count = std::strtol(argv[2], nullptr, 10);
  if (call == nullptr || count < 0) {
    std::fprintf(stderr, "call_driver: unknown command %s or bad count %s\n", argv[1], argv[2]);
    return 2;
  }
  tarvik::bench::teach_instant_board(instant_d2xx_set_reply_length);
  WD_HANDLE board = nullptr;
  if (WD_Open(&board) != WD_OK) return 1;
  const uint64_t requests_before = instant_d2xx_requests();
  for (long i = 0; i < count; ++i) {
    if (call->call(board) != WD_OK) return 1;
  }
  if (instant_d2xx_requests() - requests_before != static_cast<uint64_t>(count)) {
    std::fprintf(stderr, "call_driver: the library is not bound to the instant provider\n");
    return 1;
  }
  return WD_Close(board) == WD_OK ? 0 : 1;
}
