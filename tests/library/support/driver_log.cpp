/*
 * Passes scripted replies to the fake driver and turns its call log into lines of text that tests
 * compare with expected ones. driver_trace() renders the records fetched by driver_calls(), while
 * call() and exchange_trace() build the expected lines in the same format, so a format change must
 * be made on both sides. The log itself lives in the fake driver, and a trace therefore shows what
 * was recorded since the log was last cleared.
 */
#include "driver_log.h"

#include <algorithm>
#include <sstream>

namespace tarvik::test {

void queue_reply(const Bytes& reply) {
  fake_d2xx_queue_reply(reply.data(), static_cast<uint32_t>(reply.size()));
}

void inject_received(const Bytes& bytes) {
  fake_d2xx_inject_received(bytes.data(), static_cast<uint32_t>(bytes.size()));
}

std::vector<FakeD2xxCall> driver_calls() {
  std::vector<FakeD2xxCall> calls(fake_d2xx_call_count());
  for (uint32_t i = 0; i < calls.size(); ++i) fake_d2xx_get_call(i, &calls[i]);
  return calls;
}

namespace {

// Lower-case hex without padding, so 0x7A100 becomes "0x7a100".
std::string handle_text(uintptr_t handle) {
  std::ostringstream text;
  text << "0x" << std::hex << handle;
  return text.str();
}

// Joins the first count entries of args in decimal, so two timeouts of 750 give "750, 750".
std::string numbers(const FakeD2xxCall& c, int count) {
  std::string text;
  for (int i = 0; i < count; ++i) text += (i == 0 ? "" : ", ") + std::to_string(c.args[i]);
  return text;
}

std::string arguments(const FakeD2xxCall& c) {
  switch (c.call) {
    case FAKE_D2XX_GET_LIBRARY_VERSION:
      return "";
    case FAKE_D2XX_OPEN_EX:
      return "\"" + std::string(c.description) + "\", " + std::to_string(c.args[0]);
    case FAKE_D2XX_PURGE:
    case FAKE_D2XX_SET_BAUD_RATE:
    case FAKE_D2XX_READ:
    case FAKE_D2XX_SET_LATENCY_TIMER:
      return numbers(c, 1);
    case FAKE_D2XX_SET_TIMEOUTS:
      return numbers(c, 2);
    case FAKE_D2XX_SET_DATA_CHARACTERISTICS:
    case FAKE_D2XX_SET_FLOW_CONTROL:
      return numbers(c, 3);
    case FAKE_D2XX_WRITE:
      // The record holds at most FAKE_D2XX_DATA_SIZE bytes, so the dump is capped there even if
      // data_length is larger.
      return "[" + hex(c.data, std::min<size_t>(c.data_length, FAKE_D2XX_DATA_SIZE)) + "], " +
             std::to_string(c.args[0]);
    default:
      return "";
  }
}

// These two calls are made before a connection exists, so their lines start without a handle.
bool takes_handle(uint32_t call_id) {
  return call_id != FAKE_D2XX_GET_LIBRARY_VERSION && call_id != FAKE_D2XX_OPEN_EX;
}

}  // namespace

std::vector<std::string> driver_trace() {
  std::vector<std::string> lines;
  for (const FakeD2xxCall& c : driver_calls()) {
    std::string args = arguments(c);
    // The comma is added only when arguments follow, so a call with nothing but a handle reads
    // "(0x7a100)".
    if (takes_handle(c.call)) args = handle_text(c.handle) + (args.empty() ? "" : ", " + args);
    lines.push_back(std::string(fake_d2xx_call_name(c.call)) + "(" + args + ") = " + std::to_string(c.status));
  }
  return lines;
}

std::string call(const std::string& name, uintptr_t handle, const std::string& arguments, uint32_t status) {
  return name + "(" + handle_text(handle) + (arguments.empty() ? "" : ", " + arguments) +
         ") = " + std::to_string(status);
}

// Converts to the integer form in which the log keeps handles, so both sides print alike.
std::string call(const std::string& name, WD_HANDLE handle, const std::string& arguments, uint32_t status) {
  return call(name, reinterpret_cast<uintptr_t>(handle), arguments, status);
}

// All three lines carry the default status FT_OK, so this matches only an exchange in which no
// driver call failed. The read asks for three bytes more than the reply length: 5 gives "8".
std::vector<std::string> exchange_trace(WD_HANDLE handle, const Bytes& request, uint32_t reply_length) {
  return {call("FT_Purge", handle, "1"),
          call("FT_Write", handle, "[" + hex(request) + "], " + std::to_string(request.size())),
          call("FT_Read", handle, std::to_string(reply_length + 3))};
}

}  // namespace tarvik::test
