// The fake driver seen from a test: scripting in C++ terms and its log as readable lines.
#ifndef TARVIK_TEST_DRIVER_LOG_H
#define TARVIK_TEST_DRIVER_LOG_H

#include <cstdint>
#include <string>
#include <vector>

#include "d2xx_api.h"
#include "fake_d2xx.h"
#include "frames.h"
#include "tarvik_int.h"

namespace tarvik_test {

void queueReply(const Bytes& reply);
void injectReceived(const Bytes& bytes);

std::vector<FakeD2xxCall> driverCalls();

// Every logged call as one line, e.g. "FT_SetTimeouts(0x7a100, 750, 750) = 0" or
// "FT_Write(0x7a100, [01 01 02 6C], 4) = 0".
std::vector<std::string> driverTrace();

// The line driverTrace() shows for a call on a handle: call("FT_Purge", h, "1").
std::string call(const std::string& name, WD_HANDLE handle, const std::string& arguments = "", uint32_t status = FT_OK);
std::string call(const std::string& name, uintptr_t handle, const std::string& arguments = "", uint32_t status = FT_OK);

// The three calls of one exchange: purge the receive queue, write the request, read R + 3.
std::vector<std::string> exchangeTrace(WD_HANDLE handle, const Bytes& request, uint32_t replyLength);

}  // namespace tarvik_test

#endif
