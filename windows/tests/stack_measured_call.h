// Calls a function with 32-bit arguments and reports how many bytes of them the callee took off
// the stack: 4 per argument for stdcall, 0 for cdecl. 32-bit Windows only, where a caller and a
// callee that disagree on the convention leave the stack pointer off by that much.
#ifndef TARVIK_WINDOWS_TESTS_STACK_MEASURED_CALL_H
#define TARVIK_WINDOWS_TESTS_STACK_MEASURED_CALL_H

#include <cstdint>

extern "C" uint32_t tarvik_measured_call(const void* function, const uint32_t* arguments, uint32_t count,
                                         uint32_t* bytes_popped);

#endif
