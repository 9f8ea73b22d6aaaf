#include "soak_board.h"

#include <algorithm>

namespace reliability {
namespace {

using Rng = std::mt19937;

uint32_t pick(Rng& rng, uint32_t below) {
  return std::uniform_int_distribution<uint32_t>(0, below - 1)(rng);
}

int32_t any32(Rng& rng) {
  return static_cast<int32_t>(rng());
}

template <std::size_t N>
std::array<uint8_t, N> randomBytes(Rng& rng) {
  std::array<uint8_t, N> bytes{};
  for (uint8_t& b : bytes) b = static_cast<uint8_t>(pick(rng, 256));
  return bytes;
}

// getSet: 0 reads, anything else writes, as the simulated firmware takes it.
int32_t getSet(Rng& rng) {
  const int32_t values[] = {0, 1, 0x100, -1, 7};
  return values[pick(rng, 5)];
}
bool writes(int32_t getSetValue) {
  return (getSetValue & 0xFF) != 0;
}

// A successful call writes exactly these outputs and nothing else.
auto exactly(const std::function<void(OutputBlock&)>& fill) {
  return [fill](const OutputBlock& before, const OutputBlock& after) {
    OutputBlock expected = before;
    fill(expected);
    return expected == after;
  };
}

void noChange(SimulatedBoard&) {}

}  // namespace

void SimulatedBoard::restart() {
  powerOnDelay1 = 10;
  powerOnDelay2 = 5;
  watchdogTimeout = 60;
  watchdogRearm = 30;
  relayOn = false;
  buzzerMode = 2;
  buzzerOnTime = 0;
  usbSuspendMode = 0;
}

SoakCall randomCall(Rng& rng, const SimulatedBoard& board) {
  switch (pick(rng, 21)) {
    case 0:
      return {"WD_GetDeviceInfo",
              [](WD_HANDLE h, OutputBlock& o) {
                return WD_GetDeviceInfo(h, &o.values[0], &o.values[1], &o.values[2], &o.values[3], &o.values[4]);
              },
              exactly([](OutputBlock& e) {
                e.values[0] |= 0x25;
                e.values[1] = 5;
                e.values[2] = 1234;
                e.values[3] = -200;
                e.values[4] |= 0x22 | 0x40;  // PC reset on, watchdog off
              }),
              noChange};
    case 1:
      return {"WD_GetMacAddress", [](WD_HANDLE h, OutputBlock& o) { return WD_GetMacAddress(h, o.bytes[0]); },
              exactly([](OutputBlock& e) {
                const uint8_t mac[6] = {0x02, 0x54, 0x52, 0x56, 0x4B, 0x01};
                std::copy(mac, mac + 6, e.bytes[0]);
              }),
              noChange};
    case 2: {
      const int offset =
          (board.temperatureOffset & 0x10) ? (board.temperatureOffset & 0x1F) - 32 : board.temperatureOffset & 0x1F;
      return {"WD_GetTempTickle",
              [](WD_HANDLE h, OutputBlock& o) { return WD_GetTempTickle(h, &o.values[0], &o.values[1], &o.values[2]); },
              [offset](const OutputBlock& before, const OutputBlock& after) {
                OutputBlock rest = after;
                std::copy(before.values, before.values + 3, rest.values);
                return after.values[0] >= 28 + offset && after.values[0] <= 32 + offset &&
                       (after.values[1] == 0 || after.values[1] == 1) && after.values[2] >= 0 &&
                       after.values[2] <= 65535 && rest == before;
              },
              noChange};
    }
    case 3: {
      const int32_t t1 = any32(rng), t2 = any32(rng);
      const int32_t flags = static_cast<int32_t>(pick(rng, 4));
      const bool reads = (t1 & 0xFFFF) == 0 && (t2 & 0xFFFF) == 0 && flags == 0;
      return {"WD_SetPowerOnDlyTimes",
              [=](WD_HANDLE h, OutputBlock& o) { return WD_SetPowerOnDlyTimes(h, t1, t2, flags, &o.values[0]); },
              exactly([=](OutputBlock& e) {
                if (!reads && (flags & 1)) e.values[0] = 1;
              }),
              [=](SimulatedBoard& b) {
                if (reads) return;
                b.powerOnDelay1 = static_cast<uint16_t>(t1);
                b.powerOnDelay2 = static_cast<uint16_t>(t2);
              }};
    }
    case 4:
      return {"WD_GetPowerOnDlyTimes",
              [](WD_HANDLE h, OutputBlock& o) { return WD_GetPowerOnDlyTimes(h, &o.values[0], &o.values[1]); },
              exactly([board](OutputBlock& e) {
                e.values[0] = board.powerOnDelay1;
                e.values[1] = board.powerOnDelay2;
              }),
              noChange};
    case 5: {
      const int32_t t1 = any32(rng), t2 = any32(rng), flags = any32(rng);
      const bool reads = (t1 & 0xFFFF) == 0 && (t2 & 0xFFFF) == 0 && (flags & 0xFF) == 0;
      return {"WD_SetWdogTimes", [=](WD_HANDLE h, OutputBlock&) { return WD_SetWdogTimes(h, t1, t2, flags); },
              exactly([](OutputBlock&) {}),
              [=](SimulatedBoard& b) {
                if (reads) return;
                b.watchdogTimeout = static_cast<uint16_t>(t1);
                b.watchdogRearm = static_cast<uint16_t>(t2);
              }};
    }
    case 6:
      return {"WD_GetWdogTimes",
              [](WD_HANDLE h, OutputBlock& o) {
                return WD_GetWdogTimes(h, &o.values[0], &o.values[1], &o.values[2], &o.values[3]);
              },
              [board](const OutputBlock& before, const OutputBlock& after) {
                OutputBlock expected = before;
                expected.values[0] = board.watchdogTimeout;
                expected.values[1] = board.watchdogRearm;
                expected.values[2] = 0;  // the watchdog is off
                expected.values[3] = after.values[3];
                return expected == after && after.values[3] >= 0 && after.values[3] <= 65535;
              },
              noChange};
    case 7: {
      const int32_t select = any32(rng);
      const uint8_t analog[] = {0x80, 0x40, 0xC8, 0x10};
      const int32_t digital = 0xA4 | (board.relayOn ? 0x01 : 0) | (board.buzzerMode != 2 ? 0x02 : 0);
      return {"WD_GetAnalogDigitalIn",
              [=](WD_HANDLE h, OutputBlock& o) { return WD_GetAnalogDigitalIn(h, &o.values[0], &o.values[1], select); },
              exactly([=](OutputBlock& e) {
                e.values[0] = analog[select & 3];
                e.values[1] = digital;
              }),
              noChange};
    }
    case 8: {
      const int32_t requests[] = {0, 1, 3, 0x101};  // off, on, read, on
      const int32_t request = requests[pick(rng, 4)];
      const bool on = (request & 0xFF) == 1 || ((request & 0xFF) == 3 && board.relayOn);
      return {"WD_GetSetAuxRelay",
              [=](WD_HANDLE h, OutputBlock& o) { return WD_GetSetAuxRelay(h, request, &o.values[0]); },
              exactly([=](OutputBlock& e) { e.values[0] = on ? 1 : 0; }), [=](SimulatedBoard& b) { b.relayOn = on; }};
    }
    case 9: {
      const int32_t mode = static_cast<int32_t>(1 + pick(rng, 3));
      const int32_t onTime = any32(rng), offTime = any32(rng);
      return {"WD_SetBuzzer", [=](WD_HANDLE h, OutputBlock&) { return WD_SetBuzzer(h, mode, onTime, offTime); },
              exactly([](OutputBlock&) {}),
              [=](SimulatedBoard& b) {
                b.buzzerMode = static_cast<uint8_t>(mode);
                b.buzzerOnTime = static_cast<uint8_t>(onTime);
              }};
    }
    case 10:
      return {"WD_GetBuzzer", [](WD_HANDLE h, OutputBlock& o) { return WD_GetBuzzer(h, &o.values[0], &o.values[1]); },
              exactly([board](OutputBlock& e) {
                e.values[0] = board.buzzerMode;
                e.values[1] = board.buzzerOnTime;
              }),
              noChange};
    case 11: {
      const int32_t gs = getSet(rng), pulse = any32(rng);
      const uint8_t stored = writes(gs) ? static_cast<uint8_t>(pulse) : board.relayPulse;
      return {"WD_GetSetNvRelayPulse",
              [=](WD_HANDLE h, OutputBlock& o) { return WD_GetSetNvRelayPulse(h, gs, pulse, &o.values[0]); },
              exactly([=](OutputBlock& e) { e.values[0] = stored; }),
              [=](SimulatedBoard& b) { b.relayPulse = stored; }};
    }
    case 12: {
      const int32_t gs = getSet(rng), offset = any32(rng);
      const uint8_t stored = writes(gs) ? static_cast<uint8_t>(offset & 0x1F) : board.temperatureOffset;
      return {"WD_GetSetNvTempOffset",
              [=](WD_HANDLE h, OutputBlock& o) { return WD_GetSetNvTempOffset(h, gs, offset, &o.values[0]); },
              exactly([=](OutputBlock& e) { e.values[0] = stored; }),
              [=](SimulatedBoard& b) { b.temperatureOffset = stored; }};
    }
    case 13: {
      const int32_t gs = getSet(rng);
      const auto code = randomBytes<8>(rng);
      const auto stored = writes(gs) ? code : board.usbUserCode;
      return {"WD_GetSetNvUsbUserCode",
              [=](WD_HANDLE h, OutputBlock& o) { return WD_GetSetNvUsbUserCode(h, gs, code.data(), o.bytes[0]); },
              exactly([=](OutputBlock& e) { std::copy(stored.begin(), stored.end(), e.bytes[0]); }),
              [=](SimulatedBoard& b) { b.usbUserCode = stored; }};
    }
    case 14: {
      const int32_t gs = getSet(rng), port = any32(rng);
      const uint16_t stored = writes(gs) ? static_cast<uint16_t>(port) : board.udpPort;
      return {"WD_GetSetNvUdpPortNum",
              [=](WD_HANDLE h, OutputBlock& o) { return WD_GetSetNvUdpPortNum(h, gs, port, &o.values[0]); },
              exactly([=](OutputBlock& e) { e.values[0] = stored; }), [=](SimulatedBoard& b) { b.udpPort = stored; }};
    }
    case 15: {
      const int32_t gs = getSet(rng);
      const auto allowed = randomBytes<8>(rng);
      const auto stored = writes(gs) ? allowed : board.etherAllowed;
      return {"WD_GetSetEtherAllowed",
              [=](WD_HANDLE h, OutputBlock& o) { return WD_GetSetEtherAllowed(h, gs, allowed.data(), o.bytes[0]); },
              exactly([=](OutputBlock& e) { std::copy(stored.begin(), stored.end(), e.bytes[0]); }),
              [=](SimulatedBoard& b) { b.etherAllowed = stored; }};
    }
    case 16: {
      // Bit 7 clear writes the set that bit 0 picks.
      const int32_t selector = static_cast<int32_t>(pick(rng, 0x80));
      const int32_t reserved = any32(rng);
      const auto addresses = randomBytes<12>(rng);
      return {"WD_SetIpAddresses",
              [=](WD_HANDLE h, OutputBlock&) {
                return WD_SetIpAddresses(h, selector, addresses.data(), addresses.data() + 4, addresses.data() + 8,
                                         reserved);
              },
              exactly([](OutputBlock&) {}), [=](SimulatedBoard& b) { b.ipSets[selector & 1] = addresses; }};
    }
    case 17: {
      const int32_t selector = any32(rng);
      const auto set = board.ipSets[selector & 1];
      return {"WD_GetIpAddresses",
              [=](WD_HANDLE h, OutputBlock& o) {
                return WD_GetIpAddresses(h, selector, o.bytes[0], o.bytes[1], o.bytes[2], selector);
              },
              exactly([=](OutputBlock& e) {
                for (std::ptrdiff_t k = 0; k < 3; ++k)
                  std::copy(set.begin() + 4 * k, set.begin() + 4 * k + 4, e.bytes[k]);
              }),
              noChange};
    }
    case 18: {
      const int32_t gs = getSet(rng), mode = any32(rng);
      const uint8_t before = board.usbSuspendMode;
      const uint8_t after = writes(gs) ? static_cast<uint8_t>(mode) : before;
      return {
          "WD_GetSetUsbSuspendMode",
          [=](WD_HANDLE h, OutputBlock& o) { return WD_GetSetUsbSuspendMode(h, gs, mode, &o.values[0], &o.values[1]); },
          exactly([=](OutputBlock& e) {
            e.values[0] = after;
            e.values[1] = before;
          }),
          [=](SimulatedBoard& b) { b.usbSuspendMode = after; }};
    }
    case 19: {
      // The watchdog stays off, the reset count 0; the Ethernet reset is only counted.
      const int32_t action = any32(rng);
      switch (pick(rng, 3)) {
        case 0:
          return {"WD_EnableDisable", [](WD_HANDLE h, OutputBlock&) { return WD_EnableDisable(h, 0x100); },
                  exactly([](OutputBlock&) {}), noChange};
        case 1:
          return {"WD_GetResetCount", [](WD_HANDLE h, OutputBlock& o) { return WD_GetResetCount(h, 0, &o.values[0]); },
                  exactly([](OutputBlock& e) { e.values[0] = 0; }), noChange};
        default:
          return {"WD_ResetRebootEthernet",
                  [=](WD_HANDLE h, OutputBlock&) { return WD_ResetRebootEthernet(h, action); },
                  exactly([](OutputBlock&) {}), noChange};
      }
    }
    default:
      // P0 other than 0 or 1 only reads the PC reset pulse length.
      return {"WD_EnableDisablePcReset",
              [](WD_HANDLE h, OutputBlock& o) { return WD_EnableDisablePcReset(h, 2, 0x1234, &o.values[0]); },
              exactly([](OutputBlock& e) { e.values[0] = 200; }), noChange};
  }
}

}  // namespace reliability
