// A host that loads the library at run time, as one in another language would, and finds the
// simulated board through our provider.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <tarvik_int.h>

#include <chrono>

#include "boardsim_process.h"

namespace {

using tarvik::test::SimProcess;

// Owns one dlopen handle and closes it at the end of its scope. Function pointers from get() are
// valid only while this object lives.
class LoadedLibrary {
 public:
  // RTLD_NOW makes an unresolved symbol fail here, not at some later call, and RTLD_LOCAL keeps
  // the library's symbols out of the lookups of others.
  LoadedLibrary() : handle_(::dlopen(TARVIK_INT_LIBRARY, RTLD_NOW | RTLD_LOCAL)) {}
  ~LoadedLibrary() {
    if (handle_ != nullptr) ::dlclose(handle_);
  }
  // A copy would close the same handle twice.
  LoadedLibrary(const LoadedLibrary&) = delete;
  LoadedLibrary& operator=(const LoadedLibrary&) = delete;

  bool loaded() const { return handle_ != nullptr; }
  template <typename Function>
  Function* get(const char* name) const {
    // Check loaded() first: glibc takes a null handle as RTLD_DEFAULT and would search the whole
    // program. An unknown name gives null.
    return reinterpret_cast<Function*>(::dlsym(handle_, name));
  }

 private:
  void* handle_;
};

TEST(DlopenHost, ReadsInfoAndTemperatureSetsTimesAndTimesOutOnASilentBoard) {
  LoadedLibrary library;
  ASSERT_TRUE(library.loaded()) << ::dlerror();
  // decltype takes only the type from the header, so the test needs no link to the library itself.
  auto open = library.get<decltype(WD_Open)>("WD_Open");
  auto close = library.get<decltype(WD_Close)>("WD_Close");
  auto device_info = library.get<decltype(WD_GetDeviceInfo)>("WD_GetDeviceInfo");
  auto temp_tickle = library.get<decltype(WD_GetTempTickle)>("WD_GetTempTickle");
  auto set_times = library.get<decltype(WD_SetWdogTimes)>("WD_SetWdogTimes");
  auto get_times = library.get<decltype(WD_GetWdogTimes)>("WD_GetWdogTimes");
  ASSERT_TRUE(open && close && device_info && temp_tickle && set_times && get_times);

  std::int32_t temperature = 0, tickle = 0, since = 0;
  {
    // The block ends this simulator before the silent one starts. The library stays loaded, so the
    // second open must pick up the changed port.
    SimProcess board({});
    ::setenv("TARVIK_D2XX_PORT", board.path().c_str(), 1);
    WD_HANDLE handle = nullptr;
    ASSERT_EQ(open(&handle), WD_OK);
    std::int32_t flagsA = 0, infoByte = 0, infoWord = 0, infoSignedWord = 0, flagsB = 0;
    ASSERT_EQ(device_info(handle, &flagsA, &infoByte, &infoWord, &infoSignedWord, &flagsB), WD_OK);
    EXPECT_EQ(infoWord, 1234);
    EXPECT_EQ(infoSignedWord, -200);
    ASSERT_EQ(temp_tickle(handle, &temperature, &tickle, &since), WD_OK);
    EXPECT_GE(temperature, 28);
    EXPECT_LE(temperature, 32);
    ASSERT_EQ(set_times(handle, 120, 15, 0), WD_OK);
    std::int32_t t1 = 0, t2 = 0, t3 = 0, t4 = 0;
    ASSERT_EQ(get_times(handle, &t1, &t2, &t3, &t4), WD_OK);
    EXPECT_EQ(t1, 120);
    EXPECT_EQ(t2, 15);
    EXPECT_EQ(close(handle), WD_OK);
  }

  SimProcess silent({"--fault", "silent"});
  ::setenv("TARVIK_D2XX_PORT", silent.path().c_str(), 1);
  WD_HANDLE handle = nullptr;
  ASSERT_EQ(open(&handle), WD_OK);
  // A steady clock, so that a change of the system time cannot upset the measurement.
  auto start = std::chrono::steady_clock::now();
  WD_STATUS status = temp_tickle(handle, &temperature, &tickle, &since);
  auto took = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
  EXPECT_EQ(status, WD_ERR_READ);
  // The lower bound shows that the call waited for a reply before giving up; the upper one, that
  // it did not wait much longer, for instance through a second full time-out.
  EXPECT_GE(took.count(), 700);
  EXPECT_LE(took.count(), 850);
  close(handle);
}

}  // namespace
