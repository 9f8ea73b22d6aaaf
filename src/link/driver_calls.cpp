#include "link/driver_calls.h"

#include "link/messages.h"
#include "status_texts.h"

#if defined(_WIN32)
#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#else
#include <dlfcn.h>
#endif

namespace tarvik {

#if defined(TARVIK_LINKED_PROVIDER)

// Built into one program together with its provider, as the fuzzers are: the calls are the
// linked ones.
bool bind_driver(DriverCalls& calls) {
  calls = DriverCalls{FT_GetLibraryVersion,
                      FT_OpenEx,
                      FT_Close,
                      FT_Purge,
                      FT_SetBaudRate,
                      FT_SetTimeouts,
                      FT_SetDataCharacteristics,
                      FT_SetFlowControl,
                      FT_SetRts,
                      FT_ClrRts,
                      FT_Write,
                      FT_Read,
                      FT_SetLatencyTimer,
                      true};
  return true;
}

#else

namespace {

// Found as any library is: on Linux through this library's RUNPATH (our provider) unless
// LD_LIBRARY_PATH names another; on Windows beside the program, then in the system folders.
#if defined(_WIN32)
constexpr char kProviderFile[] = "FTD2XX.dll";
using Library = HMODULE;
Library load_provider() {
  return LoadLibraryA(kProviderFile);
}
// The intermediate void (*)() is the one cast between function pointer types that says so.
template <class Function>
Function find_call(Library library, const char* name) {
  return reinterpret_cast<Function>(reinterpret_cast<void (*)()>(GetProcAddress(library, name)));
}
#else
constexpr char kProviderFile[] = "libftd2xx.so";
using Library = void*;
// dlmopen into the base namespace is dlopen, searching the RUNPATH of its caller, this library.
// A sanitizer runtime intercepts dlopen, and the search then takes its RUNPATH instead; it leaves
// dlmopen alone.
Library load_provider() {
  return dlmopen(LM_ID_BASE, kProviderFile, RTLD_NOW | RTLD_LOCAL);
}
template <class Function>
Function find_call(Library library, const char* name) {
  return reinterpret_cast<Function>(dlsym(library, name));
}
#endif

// Loaded at most once, and never unloaded: a bridge may be open through it at exit.
Library provider = nullptr;

class Binder {
 public:
  explicit Binder(Library library) : library_(library) {}

  template <class Function>
  void bind(Function& entry, const char* name) {
    entry = find_call<Function>(library_, name);
    if (entry == nullptr && missing_ == nullptr) missing_ = name;
  }

  // The first call the provider lacks, nullptr if it has them all.
  const char* missing() const { return missing_; }

 private:
  Library library_;
  const char* missing_ = nullptr;
};

}  // namespace

bool bind_driver(DriverCalls& calls) {
  if (calls.bound) return true;
  if (provider == nullptr) provider = load_provider();
  if (provider == nullptr) {
    set_error_message(status::kNoProviderText, kProviderFile);
    return false;
  }

  Binder binder(provider);
  binder.bind(calls.get_library_version, "FT_GetLibraryVersion");
  binder.bind(calls.open_ex, "FT_OpenEx");
  binder.bind(calls.close, "FT_Close");
  binder.bind(calls.purge, "FT_Purge");
  binder.bind(calls.set_baud_rate, "FT_SetBaudRate");
  binder.bind(calls.set_timeouts, "FT_SetTimeouts");
  binder.bind(calls.set_data_characteristics, "FT_SetDataCharacteristics");
  binder.bind(calls.set_flow_control, "FT_SetFlowControl");
  binder.bind(calls.set_rts, "FT_SetRts");
  binder.bind(calls.clr_rts, "FT_ClrRts");
  binder.bind(calls.write, "FT_Write");
  binder.bind(calls.read, "FT_Read");
  calls.set_latency_timer = find_call<decltype(calls.set_latency_timer)>(provider, "FT_SetLatencyTimer");
  if (binder.missing() != nullptr) {
    set_error_message(status::kProviderLacksCallText, kProviderFile, binder.missing());
    return false;
  }
  calls.bound = true;
  return true;
}

#endif

}  // namespace tarvik
