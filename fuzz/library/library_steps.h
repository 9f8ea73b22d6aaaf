// The step bytes of the library fuzzer's input, shared by the fuzzer and its seed generator.
#ifndef TARVIK_FUZZ_LIBRARY_LIBRARY_STEPS_H
#define TARVIK_FUZZ_LIBRARY_LIBRARY_STEPS_H

#include <cstdint>

namespace fuzz {

// Step bytes below kFirstExportStep steer the fake driver, by their value modulo kDriverSteps.
enum DriverStep : uint8_t {
  kFailNext,         // call byte, status
  kFailAlways,       // call byte, status (0 turns it off)
  kQueueReply,       // kind byte: bit 7 raw (length byte, bytes), else a command's reply (data, bend)
  kLateBytes,        // length byte, bytes
  kReadChunk,        // most bytes per read
  kMisreportCount,   // read or write, count
  kLibraryVersion,   // pick byte (, version)
  kBoardAndHandles,  // pick byte (, handle)
  kDriverSteps
};

inline constexpr uint8_t kFirstExportStep = 0x80;

// Export steps: kFirstExportStep + the export's number, modulo kExportCount.
inline constexpr uint32_t kErrorInfoExport = 0;   // flags: 1 null error, 2 null info, 4 one buffer
inline constexpr uint32_t kDllVersionExport = 1;  // flags: 1 null
inline constexpr uint32_t kOpenExport = 2;        // flags: 0x81 null
inline constexpr uint32_t kCloseExport = 3;       // handle choice (, raw handle)
// Board commands, in the order of commandModels(): handle choice (, raw handle), the integer
// arguments (4 bytes each, low first), flags (0x80: bits 0-5 null pointers; 0x40: one buffer for
// input and output), canary byte, input buffer bytes.
inline constexpr uint32_t kFirstBoardExport = 4;
inline constexpr uint32_t kExportCount = 27;

}  // namespace fuzz

#endif
