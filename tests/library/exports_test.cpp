// The library loaded the way a host loads it, by dlopen: all 27 WD_ functions are found in it
// under their plain names, nothing of its inside is, and its D2XX provider is whichever
// libftd2xx.so comes first on the search path (here the fake).
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <limits.h>
#include <stdlib.h>

#include <string>

#include "tarvik_int.h"

namespace {

// Names are looked up as plain strings, so an export with a C++-mangled name would not be found. A
// new function has to be added here, and the count asserted below changed with it.
const char* const kExports[] = {"WD_GetErrorInfoMsg",
                                "WD_GetDllVersion",
                                "WD_Open",
                                "WD_Close",
                                "WD_GetDeviceInfo",
                                "WD_GetMacAddress",
                                "WD_GetTempTickle",
                                "WD_SetPowerOnDlyTimes",
                                "WD_GetPowerOnDlyTimes",
                                "WD_SetWdogTimes",
                                "WD_GetWdogTimes",
                                "WD_EnableDisable",
                                "WD_GetResetCount",
                                "WD_EnableDisablePcReset",
                                "WD_GetAnalogDigitalIn",
                                "WD_GetSetAuxRelay",
                                "WD_GetSetNvTempOffset",
                                "WD_SetBuzzer",
                                "WD_GetBuzzer",
                                "WD_GetSetNvRelayPulse",
                                "WD_GetSetNvUsbUserCode",
                                "WD_GetSetUsbSuspendMode",
                                "WD_GetSetEtherAllowed",
                                "WD_SetIpAddresses",
                                "WD_GetIpAddresses",
                                "WD_GetSetNvUdpPortNum",
                                "WD_ResetRebootEthernet"};

// Names that a lookup in the loaded library must not find.
const char* const kInternals[] = {"TarvikBuffTxRX", "requestBuffer", "replyBuffer", "errorMessage", "infoMessage",
                                  "deviceInfo",     "openHandle",    "ftHandle",    "lastFtStatus", "DllMain"};

// Resolves symbolic links, so a link and the file it points to compare equal. On failure the
// leading "?" keeps the result from matching a resolved path, which starts with a slash.
std::string real_path(const char* path) {
  char resolved[PATH_MAX];
  return realpath(path, resolved) != nullptr ? std::string(resolved) : std::string("?") + path;
}

class LoadedLibrary : public ::testing::Test {
 protected:
  void SetUp() override {
    // RTLD_NOW binds every function at load time, so a driver function that the provider lacks
    // fails here and not at its first use. RTLD_LOCAL keeps the library's symbols out of the
    // global scope.
    library_ = dlopen(TARVIK_INT_LIBRARY, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(library_, nullptr) << dlerror();
  }
  void TearDown() override {
    // GoogleTest runs TearDown even when SetUp failed, so the handle may still be null.
    if (library_ != nullptr) dlclose(library_);
  }
  void* library_ = nullptr;
};

TEST_F(LoadedLibrary, DefinesEveryExportItself) {
  static_assert(sizeof kExports / sizeof kExports[0] == 27);
  const std::string library_path = real_path(TARVIK_INT_LIBRARY);
  for (const char* name : kExports) {
    SCOPED_TRACE(name);
    // dlsym also searches the libraries this one depends on, so finding a name does not prove who
    // defines it. dladdr then names the file that holds the address.
    void* symbol = dlsym(library_, name);
    ASSERT_NE(symbol, nullptr) << dlerror();
    Dl_info where{};
    ASSERT_NE(dladdr(symbol, &where), 0);
    EXPECT_EQ(real_path(where.dli_fname), library_path);
  }
  // decltype takes only the type from the header; the call itself goes through the loaded
  // library's address. It needs no open board.
  auto get_dll_version = reinterpret_cast<decltype(&WD_GetDllVersion)>(dlsym(library_, "WD_GetDllVersion"));
  uint32_t version = 0;
  EXPECT_EQ(get_dll_version(&version), WD_OK);
  EXPECT_EQ(version, 0x00010300u);
}

TEST_F(LoadedLibrary, ExportsNothingOfItsInside) {
  for (const char* name : kInternals) EXPECT_EQ(dlsym(library_, name), nullptr) << name;
}

}  // namespace
