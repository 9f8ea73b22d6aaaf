// The names of the faults the simulator can put on the line, as its --fault option takes them, in
// the order of FaultMode (fault.h). Apart, so that tarvikctl's --simulate-fault offers exactly
// these without reading the rest of the simulator.
#ifndef TARVIK_SIM_SERVER_FAULT_NAMES_H
#define TARVIK_SIM_SERVER_FAULT_NAMES_H

#include <string_view>

namespace tarvik::sim {

inline constexpr std::string_view kFaultModeNames[] = {"none",         "silent",          "short",
                                                       "bad-checksum", "unknown-command", "late-bytes"};

}  // namespace tarvik::sim

#endif
