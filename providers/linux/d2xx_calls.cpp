// The D2XX calls of libftd2xx.so, each a check of its arguments and handle and then one step on the
// port. No exception leaves a call: the callers are C programs.
#include <new>

#include "d2xx_api.h"
#include "exchange_path.h"
#include "port_control.h"
#include "port_io.h"
#include "port_open.h"
#include "port_table.h"

using tarvik::provider::Port;
using tarvik::provider::port_table;

namespace {

// 3.02.00: the D2XX interface this library follows, BCD digits as D2XX reports them.
constexpr uint32_t kLibraryVersion = 0x00030200;

// The lambdas passed in capture the caller's arguments by reference, so they rely on with_port
// running them before it returns. Its result becomes the result of the D2XX call.
template <typename Call>
FT_STATUS on_port(FT_HANDLE handle, Call&& call) {
  return port_table().with_port(handle, call);
}

}  // namespace

extern "C" {

FT_STATUS FT_GetLibraryVersion(uint32_t* version) {
  if (version == nullptr) return FT_INVALID_PARAMETER;
  *version = kLibraryVersion;
  return FT_OK;
}

FT_STATUS FT_OpenEx(void* arg, uint32_t flags, FT_HANDLE* handle) {
  if (handle == nullptr) return FT_INVALID_PARAMETER;
  // A null arg is refused here only for the two flags that take a string. With other flags it goes
  // on to open_port, which gets the flags as well.
  const bool by_name = flags == FT_OPEN_BY_DESCRIPTION || flags == FT_OPEN_BY_SERIAL_NUMBER;
  if (by_name && arg == nullptr) return FT_INVALID_PARAMETER;
  // Covers reading the settings, opening and inserting, so an exception from any of them becomes a
  // status and does not reach a C caller.
  try {
    tarvik::provider::Opened opened =
        tarvik::provider::open_port(tarvik::provider::open_settings_from_environment(), flags, arg);
    if (opened.status != FT_OK) return opened.status;
    const std::optional<FT_HANDLE> inserted = port_table().insert(opened.port);
    // Without a place in the table the port has no handle, so FT_Close could never reach it and it
    // has to be closed here. The caller's handle is written only after this, so a failed open
    // leaves it unchanged.
    if (!inserted) {
      tarvik::provider::close_port(opened.port);
      return FT_INSUFFICIENT_RESOURCES;
    }
    *handle = *inserted;
    return FT_OK;
  } catch (const std::bad_alloc&) {
    return FT_INSUFFICIENT_RESOURCES;
  } catch (...) {
    return FT_OTHER_ERROR;
  }
}

FT_STATUS FT_Close(FT_HANDLE handle) {
  // The port leaves the table before it is closed, so the table does not go on offering a port
  // that is already shut down.
  std::optional<Port> port = port_table().remove(handle);
  if (!port) return FT_INVALID_HANDLE;
  tarvik::provider::close_port(*port);
  return FT_OK;
}

EXCHANGE_PATH FT_STATUS FT_Purge(FT_HANDLE handle, uint32_t mask) {
  return on_port(handle, [&](Port& port) { return tarvik::provider::purge(port, mask); });
}

FT_STATUS FT_SetBaudRate(FT_HANDLE handle, uint32_t baud_rate) {
  return on_port(handle, [&](Port& port) { return tarvik::provider::set_baud_rate(port, baud_rate); });
}

FT_STATUS FT_SetTimeouts(FT_HANDLE handle, uint32_t read_timeout_ms, uint32_t write_timeout_ms) {
  // Only stores the values in the Port. In deadline.cpp a time-out of 0 means no limit, not an
  // immediate return.
  return on_port(handle, [&](Port& port) {
    port.read_timeout_ms = read_timeout_ms;
    port.write_timeout_ms = write_timeout_ms;
    // Spelled as FT_STATUS so that the lambda returns that type, whatever type the constant FT_OK
    // has.
    return FT_STATUS{FT_OK};
  });
}

FT_STATUS FT_SetDataCharacteristics(FT_HANDLE handle, uint8_t word_length, uint8_t stop_bits, uint8_t parity) {
  return on_port(handle, [&](Port& port) {
    return tarvik::provider::set_data_characteristics(port, word_length, stop_bits, parity);
  });
}

FT_STATUS FT_SetFlowControl(FT_HANDLE handle, uint16_t flow_control, uint8_t xon, uint8_t xoff) {
  return on_port(handle, [&](Port& port) { return tarvik::provider::set_flow_control(port, flow_control, xon, xoff); });
}

FT_STATUS FT_SetRts(FT_HANDLE handle) {
  return on_port(handle, [](Port& port) { return tarvik::provider::set_rts(port, true); });
}

FT_STATUS FT_ClrRts(FT_HANDLE handle) {
  return on_port(handle, [](Port& port) { return tarvik::provider::set_rts(port, false); });
}

FT_STATUS FT_SetLatencyTimer(FT_HANDLE handle, uint8_t timer_ms) {
  return on_port(handle, [&](Port& port) { return tarvik::provider::set_latency_timer(port, timer_ms); });
}

EXCHANGE_PATH FT_STATUS FT_Write(FT_HANDLE handle, void* buffer, uint32_t length, uint32_t* written) {
  // A null buffer passes only with length 0. This comes before the handle lookup, so bad pointers
  // give FT_INVALID_PARAMETER even on a closed handle.
  if (written == nullptr || (buffer == nullptr && length > 0)) return FT_INVALID_PARAMETER;
  *written = 0;
  // The count is already 0 here, so a call refused for its handle reports no bytes instead of
  // leaving an old value behind.
  return on_port(handle, [&](Port& port) {
    return tarvik::provider::write_port(port, static_cast<const uint8_t*>(buffer), length, written);
  });
}

EXCHANGE_PATH FT_STATUS FT_Read(FT_HANDLE handle, void* buffer, uint32_t length, uint32_t* received) {
  // The same rules as in FT_Write: pointers first, then the count set to 0, then the handle.
  if (received == nullptr || (buffer == nullptr && length > 0)) return FT_INVALID_PARAMETER;
  *received = 0;
  return on_port(handle, [&](Port& port) {
    return tarvik::provider::read_port(port, static_cast<uint8_t*>(buffer), length, received);
  });
}

}  // extern "C"
