// How the library finds its D2XX provider: not at load, but when WD_Open first needs it, the
// first libftd2xx.so on the search path; and what a provider that lacks a call gets.
//
// Not linked against the library or any provider: it loads the library by path, as a host in
// another language would, with LD_LIBRARY_PATH naming the provider under test.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <limits.h>
#include <stdlib.h>

#include <string>

#include "tarvik_int.h"

namespace {

std::string real_path(const char* path) {
  char resolved[PATH_MAX];
  return realpath(path, resolved) != nullptr ? std::string(resolved) : std::string("?") + path;
}

// The libftd2xx.so this process has loaded, "" if none.
std::string loaded_provider() {
  void* provider = dlopen("libftd2xx.so", RTLD_NOW | RTLD_NOLOAD);
  if (provider == nullptr) return "";
  Dl_info where{};
  const bool found = dladdr(dlsym(provider, "FT_GetLibraryVersion"), &where) != 0;
  dlclose(provider);
  return found ? real_path(where.dli_fname) : "?";
}

class Binding : public ::testing::Test {
 protected:
  void SetUp() override {
    library_ = dlopen(TARVIK_INT_LIBRARY, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(library_, nullptr) << dlerror();
    open_ = reinterpret_cast<decltype(&WD_Open)>(dlsym(library_, "WD_Open"));
    close_ = reinterpret_cast<decltype(&WD_Close)>(dlsym(library_, "WD_Close"));
    get_texts_ = reinterpret_cast<decltype(&WD_GetErrorInfoMsg)>(dlsym(library_, "WD_GetErrorInfoMsg"));
    ASSERT_TRUE(open_ && close_ && get_texts_);
  }
  std::string error_text() {
    char error[WD_MESSAGE_SIZE], info[WD_MESSAGE_SIZE];
    get_texts_(error, info);
    return std::string(error) + " | " + info;
  }
  void* library_ = nullptr;
  decltype(&WD_Open) open_ = nullptr;
  decltype(&WD_Close) close_ = nullptr;
  decltype(&WD_GetErrorInfoMsg) get_texts_ = nullptr;
};

TEST_F(Binding, LoadsTheProviderOnTheSearchPathAtTheFirstOpen) {
  EXPECT_EQ(loaded_provider(), "");
  WD_HANDLE handle = nullptr;
  // Our Linux provider finds no board here; that it answers at all is the point.
  const WD_STATUS status = open_(&handle);
  EXPECT_NE(status, WD_ERR_NO_DRIVER) << error_text();
  EXPECT_EQ(loaded_provider(), real_path(EXPECTED_PROVIDER));
  if (status == WD_OK) {
    EXPECT_EQ(close_(handle), WD_OK);
  }
}

TEST_F(Binding, RefusesAProviderWithoutACallAndNamesIt) {
  for (int attempt = 0; attempt < 2; ++attempt) {
    SCOPED_TRACE(attempt);
    WD_HANDLE handle = reinterpret_cast<WD_HANDLE>(uintptr_t{0xC0FFEE});
    EXPECT_EQ(open_(&handle), WD_ERR_NO_DRIVER);
    EXPECT_EQ(error_text(), "FATAL - libftd2xx.so has no FT_OpenEx! | ");
    EXPECT_EQ(handle, reinterpret_cast<WD_HANDLE>(uintptr_t{0xC0FFEE}));
  }
  EXPECT_EQ(loaded_provider(), real_path(EXPECTED_PROVIDER));
}

}  // namespace
