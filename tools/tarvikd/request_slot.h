// When a control-socket request may reach the board. A board call can take about 1.5 s (the
// library's bound: a 750 ms read time-out, a purge and a write), and while it runs the loop
// sends no tickle; so a request goes to the board only when, even at its worst, it ends with
// an interval to spare before the board's time-out since the last tickle runs out.
#ifndef TARVIKD_REQUEST_SLOT_H
#define TARVIKD_REQUEST_SLOT_H

#include <chrono>
#include <optional>
#include <string>

#include "config.h"

namespace tarvik::tarvikd {

/// The longest a board call takes, as the library promises.
inline constexpr Duration kWorstBoardCall{1500};

enum class RequestSlot {
  Now,          // the request fits before the board needs its next tickle
  AfterTickle,  // it fits once the board is tickled: tickle first, then serve it
  Never,        // it does not fit even right after a tickle: answered busy
};

RequestSlot request_slot(std::chrono::steady_clock::time_point now,
                         std::optional<std::chrono::steady_clock::time_point> last_tickle, const Config& config);

/// Why a request that gets no slot is answered busy.
std::string no_slot_reason(const Config& config);

}  // namespace tarvik::tarvikd

#endif
