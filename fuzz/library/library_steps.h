// The step bytes of the library fuzzer's input, shared by the fuzzer and its seed generator.
#ifndef TARVIK_FUZZ_LIBRARY_LIBRARY_STEPS_H
#define TARVIK_FUZZ_LIBRARY_LIBRARY_STEPS_H

#include <cstdint>

namespace tarvik::fuzz {

// Step bytes below kFirstExportStep steer the fake driver, by their value modulo kDriverSteps.
enum DriverStep : uint8_t {
  FailNext,         // call byte, status
  FailAlways,       // call byte, status (0 turns it off)
  QueueReply,       // kind byte: bit 7 raw (length byte, bytes), else a command's reply (data, bend)
  LateBytes,        // length byte, bytes
  ReadChunk,        // most bytes per read
  MisreportCount,   // read or write, count
  LibraryVersion,   // pick byte (, version)
  BoardAndHandles,  // pick byte (, handle)
  LateReply,        // kind byte and bytes as QueueReply: they arrive just after the next purge
  DriverSteps
};

inline constexpr uint8_t kFirstExportStep = 0x80;

// Export steps: kFirstExportStep + the export's number, modulo kExportCount.
inline constexpr uint32_t kErrorInfoExport = 0;   // flags: 1 null error, 2 null info, 4 one buffer
inline constexpr uint32_t kDllVersionExport = 1;  // flags: 1 null
inline constexpr uint32_t kOpenExport = 2;        // flags: 0x81 null
inline constexpr uint32_t kCloseExport = 3;       // handle choice (, raw handle)
// Board commands, in the order of command_models(): handle choice (, raw handle), the integer
// arguments (4 bytes each, low first), flags (0x80: bits 0-5 null pointers; 0x40: one buffer for
// input and output), canary byte, input buffer bytes.
inline constexpr uint32_t kFirstBoardExport = 4;
inline constexpr uint32_t kExportCount = 27;

}  // namespace tarvik::fuzz

#endif
