/*
 * Makes random board commands and works out beforehand what each must return and do to the board.
 * A call is drawn against the SimulatedBoard that mirrors the simulator, and its closures hold
 * copies of the values they need, so the prediction stands even after the mirror changes. The
 * caller runs the call on a pattern-filled OutputBlock, checks the result with accept, then lets
 * apply carry the effect into the mirror. That must happen before the next command is drawn, or
 * later predictions rest on stale state. The mirror needs a restart whenever the simulator starts
 * anew.
 */
#include "soak_board.h"

#include <algorithm>

namespace tarvik::test::reliability {
namespace {

using Rng = std::mt19937;

// Gives a value from 0 to below - 1, so pick(rng, 21) ends at 20. below must be at least 1: for 0
// the subtraction wraps and the range becomes all 32-bit values.
uint32_t pick(Rng& rng, uint32_t below) {
  return std::uniform_int_distribution<uint32_t>(0, below - 1)(rng);
}

int32_t any32(Rng& rng) {
  return static_cast<int32_t>(rng());
}

template <std::size_t N>
std::array<uint8_t, N> random_bytes(Rng& rng) {
  std::array<uint8_t, N> bytes{};
  for (uint8_t& b : bytes) b = static_cast<uint8_t>(pick(rng, 256));
  return bytes;
}

// getSet: 0 reads, anything else writes, as the simulated firmware takes it.
int32_t get_set(Rng& rng) {
  const int32_t values[] = {0, 1, 0x100, -1, 7};
  return values[pick(rng, 5)];
}
bool writes(int32_t get_set_value) {
  // Only the low byte decides: 0x100 gives 0 and reads, while -1 gives 0xFF and writes.
  return (get_set_value & 0xFF) != 0;
}

// A successful call writes exactly these outputs and nothing else.
auto exactly(const std::function<void(OutputBlock&)>& fill) {
  // fill is captured by copy because the check outlives this call. It runs on a copy of before, so
  // every byte it leaves alone, the tail included, must still hold the pattern.
  return [fill](const OutputBlock& before, const OutputBlock& after) {
    OutputBlock expected = before;
    fill(expected);
    return expected == after;
  };
}

// The soak runs apply without testing for an empty function, which would throw, so commands that
// alter nothing pass this.
void no_change(SimulatedBoard&) {}

}  // namespace

// Touches only what a restart loses; the stored settings stay as the last write left them. The
// values repeat the member initializers in the header and have to change with them.
void SimulatedBoard::restart() {
  power_on_delay1 = 10;
  power_on_delay2 = 5;
  watchdog_timeout = 60;
  watchdog_rearm = 30;
  relay_on = false;
  buzzer_mode = 2;
  buzzer_on_time = 0;
  usb_suspend_mode = 0;
}

// The draws come in a fixed order, which is what lets a seed repeat a run; a draw added, dropped
// or moved changes those that follow. The 21 covers cases 0 to 19 plus default, so a new case has
// to raise it.
SoakCall random_call(Rng& rng, const SimulatedBoard& board) {
  switch (pick(rng, 21)) {
    case 0:
      return {"WD_GetDeviceInfo",
              [](WD_HANDLE h, OutputBlock& o) {
                return WD_GetDeviceInfo(h, &o.values[0], &o.values[1], &o.values[2], &o.values[3], &o.values[4]);
              },
              exactly([](OutputBlock& e) {
                // The flags are ORed into what the caller's variable held, not assigned: with a
                // pattern of 0x40 the value goes from 0x40404040 to 0x40404065.
                e.values[0] |= 0x25;
                e.values[1] = 5;
                e.values[2] = 1234;
                e.values[3] = -200;
                e.values[4] |= 0x22 | 0x40;  // PC reset on, watchdog off
              }),
              no_change};
    case 1:
      return {"WD_GetMacAddress", [](WD_HANDLE h, OutputBlock& o) { return WD_GetMacAddress(h, o.bytes[0]); },
              exactly([](OutputBlock& e) {
                const uint8_t mac[6] = {0x02, 0x54, 0x52, 0x56, 0x4B, 0x01};
                std::copy(mac, mac + 6, e.bytes[0]);
              }),
              no_change};
    case 2: {
      // Extends the sign of the five-bit offset: 0x0F stays 15, 0x10 becomes -16 and 0x1F becomes
      // -1, which moves the accepted temperatures from 28..32 to 27..31.
      const int offset =
          (board.temperature_offset & 0x10) ? (board.temperature_offset & 0x1F) - 32 : board.temperature_offset & 0x1F;
      return {"WD_GetTempTickle",
              [](WD_HANDLE h, OutputBlock& o) { return WD_GetTempTickle(h, &o.values[0], &o.values[1], &o.values[2]); },
              [offset](const OutputBlock& before, const OutputBlock& after) {
                // These three readings vary, so they are only checked for range; putting the old
                // values back lets one comparison show that the rest is untouched.
                OutputBlock rest = after;
                std::copy(before.values, before.values + 3, rest.values);
                return after.values[0] >= 28 + offset && after.values[0] <= 32 + offset &&
                       (after.values[1] == 0 || after.values[1] == 1) && after.values[2] >= 0 &&
                       after.values[2] <= 65535 && rest == before;
              },
              no_change};
    }
    case 3: {
      const int32_t t1 = any32(rng), t2 = any32(rng);
      const int32_t flags = static_cast<int32_t>(pick(rng, 4));
      // Only the low halves count: t1 = 0x50000 is a delay of 0. When both delays and the flags
      // are 0 the request reads and the stored delays stay.
      const bool reads = (t1 & 0xFFFF) == 0 && (t2 & 0xFFFF) == 0 && flags == 0;
      return {"WD_SetPowerOnDlyTimes",
              [=](WD_HANDLE h, OutputBlock& o) { return WD_SetPowerOnDlyTimes(h, t1, t2, flags, &o.values[0]); },
              exactly([=](OutputBlock& e) {
                // Only bit 0 asks for the confirmation: with flags 2 the delays are stored but the
                // output keeps its pattern.
                if (!reads && (flags & 1)) e.values[0] = 1;
              }),
              [=](SimulatedBoard& b) {
                if (reads) return;
                b.power_on_delay1 = static_cast<uint16_t>(t1);
                b.power_on_delay2 = static_cast<uint16_t>(t2);
              }};
    }
    case 4:
      return {"WD_GetPowerOnDlyTimes",
              [](WD_HANDLE h, OutputBlock& o) { return WD_GetPowerOnDlyTimes(h, &o.values[0], &o.values[1]); },
              exactly([board](OutputBlock& e) {
                e.values[0] = board.power_on_delay1;
                e.values[1] = board.power_on_delay2;
              }),
              no_change};
    case 5: {
      const int32_t t1 = any32(rng), t2 = any32(rng), flags = any32(rng);
      const bool reads = (t1 & 0xFFFF) == 0 && (t2 & 0xFFFF) == 0 && (flags & 0xFF) == 0;
      return {"WD_SetWdogTimes", [=](WD_HANDLE h, OutputBlock&) { return WD_SetWdogTimes(h, t1, t2, flags); },
              exactly([](OutputBlock&) {}),
              [=](SimulatedBoard& b) {
                if (reads) return;
                b.watchdog_timeout = static_cast<uint16_t>(t1);
                b.watchdog_rearm = static_cast<uint16_t>(t2);
              }};
    }
    case 6:
      return {"WD_GetWdogTimes",
              [](WD_HANDLE h, OutputBlock& o) {
                return WD_GetWdogTimes(h, &o.values[0], &o.values[1], &o.values[2], &o.values[3]);
              },
              [board](const OutputBlock& before, const OutputBlock& after) {
                OutputBlock expected = before;
                expected.values[0] = board.watchdog_timeout;
                expected.values[1] = board.watchdog_rearm;
                expected.values[2] = 0;  // the watchdog is off
                // Takes the reported value over, so the comparison covers everything else; the
                // range check below is all that is asked of it.
                expected.values[3] = after.values[3];
                return expected == after && after.values[3] >= 0 && after.values[3] <= 65535;
              },
              no_change};
    case 7: {
      const int32_t select = any32(rng);
      const uint8_t analog[] = {0x80, 0x40, 0xC8, 0x10};
      const int32_t digital = 0xA4 | (board.relay_on ? 0x01 : 0) | (board.buzzer_mode != 2 ? 0x02 : 0);
      return {"WD_GetAnalogDigitalIn",
              [=](WD_HANDLE h, OutputBlock& o) { return WD_GetAnalogDigitalIn(h, &o.values[0], &o.values[1], select); },
              exactly([=](OutputBlock& e) {
                e.values[0] = analog[select & 3];
                e.values[1] = digital;
              }),
              no_change};
    }
    case 8: {
      const int32_t requests[] = {0, 1, 3, 0x101};  // off, on, read, on
      const int32_t request = requests[pick(rng, 4)];
      // The state after the call: a read (3) reports and keeps the present one, and 0x101 switches
      // on since its low byte is 1.
      const bool on = (request & 0xFF) == 1 || ((request & 0xFF) == 3 && board.relay_on);
      return {"WD_GetSetAuxRelay",
              [=](WD_HANDLE h, OutputBlock& o) { return WD_GetSetAuxRelay(h, request, &o.values[0]); },
              exactly([=](OutputBlock& e) { e.values[0] = on ? 1 : 0; }), [=](SimulatedBoard& b) { b.relay_on = on; }};
    }
    case 9: {
      // Gives 1 to 3; 0 is left out because a raw request of zeros reads the buzzer instead of
      // setting it.
      const int32_t mode = static_cast<int32_t>(1 + pick(rng, 3));
      const int32_t on_time = any32(rng), off_time = any32(rng);
      return {"WD_SetBuzzer", [=](WD_HANDLE h, OutputBlock&) { return WD_SetBuzzer(h, mode, on_time, off_time); },
              exactly([](OutputBlock&) {}),
              [=](SimulatedBoard& b) {
                b.buzzer_mode = static_cast<uint8_t>(mode);
                // Stored as a byte, so 0x1FF reads back as 255. off_time has no place in the
                // mirror, as WD_GetBuzzer does not return it.
                b.buzzer_on_time = static_cast<uint8_t>(on_time);
              }};
    }
    case 10:
      return {"WD_GetBuzzer", [](WD_HANDLE h, OutputBlock& o) { return WD_GetBuzzer(h, &o.values[0], &o.values[1]); },
              exactly([board](OutputBlock& e) {
                e.values[0] = board.buzzer_mode;
                e.values[1] = board.buzzer_on_time;
              }),
              no_change};
    case 11: {
      const int32_t gs = get_set(rng), pulse = any32(rng);
      // What the board holds afterwards, whether it wrote or read, so one value serves as the
      // reply and as the new state. A pulse of 0x1234 is stored as 0x34.
      const uint8_t stored = writes(gs) ? static_cast<uint8_t>(pulse) : board.relay_pulse;
      return {"WD_GetSetNvRelayPulse",
              [=](WD_HANDLE h, OutputBlock& o) { return WD_GetSetNvRelayPulse(h, gs, pulse, &o.values[0]); },
              exactly([=](OutputBlock& e) { e.values[0] = stored; }),
              [=](SimulatedBoard& b) { b.relay_pulse = stored; }};
    }
    case 12: {
      const int32_t gs = get_set(rng), offset = any32(rng);
      // Kept as five raw bits: an offset of -1 is stored and returned as 31, and only the
      // prediction for WD_GetTempTickle gives it a sign.
      const uint8_t stored = writes(gs) ? static_cast<uint8_t>(offset & 0x1F) : board.temperature_offset;
      return {"WD_GetSetNvTempOffset",
              [=](WD_HANDLE h, OutputBlock& o) { return WD_GetSetNvTempOffset(h, gs, offset, &o.values[0]); },
              exactly([=](OutputBlock& e) { e.values[0] = stored; }),
              [=](SimulatedBoard& b) { b.temperature_offset = stored; }};
    }
    case 13: {
      const int32_t gs = get_set(rng);
      const auto code = random_bytes<8>(rng);
      const auto stored = writes(gs) ? code : board.usb_user_code;
      return {"WD_GetSetNvUsbUserCode",
              [=](WD_HANDLE h, OutputBlock& o) { return WD_GetSetNvUsbUserCode(h, gs, code.data(), o.bytes[0]); },
              exactly([=](OutputBlock& e) { std::copy(stored.begin(), stored.end(), e.bytes[0]); }),
              [=](SimulatedBoard& b) { b.usb_user_code = stored; }};
    }
    case 14: {
      const int32_t gs = get_set(rng), port = any32(rng);
      const uint16_t stored = writes(gs) ? static_cast<uint16_t>(port) : board.udp_port;
      return {"WD_GetSetNvUdpPortNum",
              [=](WD_HANDLE h, OutputBlock& o) { return WD_GetSetNvUdpPortNum(h, gs, port, &o.values[0]); },
              exactly([=](OutputBlock& e) { e.values[0] = stored; }), [=](SimulatedBoard& b) { b.udp_port = stored; }};
    }
    case 15: {
      const int32_t gs = get_set(rng);
      const auto allowed = random_bytes<8>(rng);
      const auto stored = writes(gs) ? allowed : board.ether_allowed;
      return {"WD_GetSetEtherAllowed",
              [=](WD_HANDLE h, OutputBlock& o) { return WD_GetSetEtherAllowed(h, gs, allowed.data(), o.bytes[0]); },
              exactly([=](OutputBlock& e) { std::copy(stored.begin(), stored.end(), e.bytes[0]); }),
              [=](SimulatedBoard& b) { b.ether_allowed = stored; }};
    }
    case 16: {
      // Bit 7 clear writes the set that bit 0 picks.
      const int32_t selector = static_cast<int32_t>(pick(rng, 0x80));
      const int32_t reserved = any32(rng);
      const auto addresses = random_bytes<12>(rng);
      return {"WD_SetIpAddresses",
              [=](WD_HANDLE h, OutputBlock&) {
                return WD_SetIpAddresses(h, selector, addresses.data(), addresses.data() + 4, addresses.data() + 8,
                                         reserved);
              },
              exactly([](OutputBlock&) {}), [=](SimulatedBoard& b) { b.ip_sets[selector & 1] = addresses; }};
    }
    case 17: {
      const int32_t selector = any32(rng);
      const auto set = board.ip_sets[selector & 1];
      return {"WD_GetIpAddresses",
              [=](WD_HANDLE h, OutputBlock& o) {
                return WD_GetIpAddresses(h, selector, o.bytes[0], o.bytes[1], o.bytes[2], selector);
              },
              exactly([=](OutputBlock& e) {
                // Each output gets 4 of its 8 bytes: k = 1 copies bytes 4 to 7 of the set, and the
                // upper half keeps the pattern.
                for (std::ptrdiff_t k = 0; k < 3; ++k)
                  std::copy(set.begin() + 4 * k, set.begin() + 4 * k + 4, e.bytes[k]);
              }),
              no_change};
    }
    case 18: {
      const int32_t gs = get_set(rng), mode = any32(rng);
      const uint8_t before = board.usb_suspend_mode;
      const uint8_t after = writes(gs) ? static_cast<uint8_t>(mode) : before;
      return {
          "WD_GetSetUsbSuspendMode",
          [=](WD_HANDLE h, OutputBlock& o) { return WD_GetSetUsbSuspendMode(h, gs, mode, &o.values[0], &o.values[1]); },
          exactly([=](OutputBlock& e) {
            e.values[0] = after;
            e.values[1] = before;
          }),
          [=](SimulatedBoard& b) { b.usb_suspend_mode = after; }};
    }
    case 19: {
      // The watchdog stays off, the reset count 0; the Ethernet reset is only counted.
      const int32_t action = any32(rng);
      switch (pick(rng, 3)) {
        case 0:
          // 0x100 has a zero low byte, so it disables. Enabling would break the flags predicted
          // for WD_GetDeviceInfo and the 0 expected from WD_GetWdogTimes.
          return {"WD_EnableDisable", [](WD_HANDLE h, OutputBlock&) { return WD_EnableDisable(h, 0x100); },
                  exactly([](OutputBlock&) {}), no_change};
        case 1:
          return {"WD_GetResetCount", [](WD_HANDLE h, OutputBlock& o) { return WD_GetResetCount(h, 0, &o.values[0]); },
                  exactly([](OutputBlock& e) { e.values[0] = 0; }), no_change};
        default:
          return {"WD_ResetRebootEthernet",
                  [=](WD_HANDLE h, OutputBlock&) { return WD_ResetRebootEthernet(h, action); },
                  exactly([](OutputBlock&) {}), no_change};
      }
    }
    default:
      // P0 other than 0 or 1 only reads the PC reset pulse length.
      return {"WD_EnableDisablePcReset",
              [](WD_HANDLE h, OutputBlock& o) { return WD_EnableDisablePcReset(h, 2, 0x1234, &o.values[0]); },
              exactly([](OutputBlock& e) { e.values[0] = 200; }), no_change};
  }
}

}  // namespace tarvik::test::reliability
