// The fake driver seen from a test: scripting in C++ terms and its log as readable lines.
#ifndef TARVIK_TESTS_LIBRARY_SUPPORT_DRIVER_LOG_H
#define TARVIK_TESTS_LIBRARY_SUPPORT_DRIVER_LOG_H

#include <cstdint>
#include <string>
#include <vector>

#include "d2xx_api.h"
#include "fake_d2xx.h"
#include "frames.h"
#include "tarvik_int.h"

namespace tarvik::test {

void queue_reply(const Bytes& reply);
void inject_received(const Bytes& bytes);

std::vector<FakeD2xxCall> driver_calls();

// Every logged call as one line, e.g. "FT_SetTimeouts(0x7a100, 750, 750) = 0" or
// "FT_Write(0x7a100, [01 01 02 6C], 4) = 0".
std::vector<std::string> driver_trace();

// The line driver_trace() shows for a call on a handle: call("FT_Purge", h, "1").
std::string call(const std::string& name, WD_HANDLE handle, const std::string& arguments = "", uint32_t status = FT_OK);
std::string call(const std::string& name, uintptr_t handle, const std::string& arguments = "", uint32_t status = FT_OK);

// The three calls of one exchange: purge the receive queue, write the request, read R + 3.
std::vector<std::string> exchange_trace(WD_HANDLE handle, const Bytes& request, uint32_t reply_length);

}  // namespace tarvik::test

#endif
