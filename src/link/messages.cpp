#include "link/messages.h"

#include <cstdarg>
#include <cstdio>

#include "status_texts.h"

namespace tarvik {

constinit thread_local Messages messages{};

namespace {

void format_into(char* message, const char* format, va_list arguments) {
  std::vsnprintf(message, kMessageSize, format, arguments);
}

// Copies up to kMessageSize bytes, stopping after the NUL; the destination always ends
// NUL-terminated and no byte past kMessageSize is written.
void copy_message(char* destination, const char* source) {
  for (std::size_t i = 0; i < kMessageSize; ++i) {
    destination[i] = source[i];
    if (source[i] == '\0') return;
  }
  destination[kMessageSize - 1] = '\0';
}

}  // namespace

void set_error_message(const char* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  format_into(messages.error, format, arguments);
  va_end(arguments);
}

void set_info_message(const char* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  format_into(messages.info, format, arguments);
  va_end(arguments);
}

WD_STATUS refuse_null_pointer(const char* argument_name) {
  set_error_message(status::kNullPointerText, argument_name);
  return WD_ERR_NULL_POINTER;
}

}  // namespace tarvik

extern "C" {

// Neither takes the link lock: the texts are the calling thread's own, the version a constant.
//
// A null buffer is refused without touching the texts, so the explanation of the earlier
// failure is still there for a corrected call.
WD_STATUS WD_CALL WD_GetErrorInfoMsg(char* errorText, char* infoText) {
  if (errorText == nullptr || infoText == nullptr) return WD_ERR_NULL_POINTER;
  const tarvik::Messages& own = tarvik::messages;
  tarvik::copy_message(errorText, own.error);
  tarvik::copy_message(infoText, own.info);
  return WD_OK;
}

WD_STATUS WD_CALL WD_GetDllVersion(uint32_t* version) {
  if (version == nullptr) return WD_ERR_NULL_POINTER;
  *version = WD_DLL_VERSION;
  return WD_OK;
}

}  // extern "C"
