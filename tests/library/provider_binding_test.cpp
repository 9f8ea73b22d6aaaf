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

std::string realPath(const char* path) {
  char resolved[PATH_MAX];
  return realpath(path, resolved) != nullptr ? std::string(resolved) : std::string("?") + path;
}

// The libftd2xx.so this process has loaded, "" if none.
std::string loadedProvider() {
  void* provider = dlopen("libftd2xx.so", RTLD_NOW | RTLD_NOLOAD);
  if (provider == nullptr) return "";
  Dl_info where{};
  const bool found = dladdr(dlsym(provider, "FT_GetLibraryVersion"), &where) != 0;
  dlclose(provider);
  return found ? realPath(where.dli_fname) : "?";
}

class Binding : public ::testing::Test {
 protected:
  void SetUp() override {
    library = dlopen(TARVIK_INT_LIBRARY, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(library, nullptr) << dlerror();
    open = reinterpret_cast<decltype(&WD_Open)>(dlsym(library, "WD_Open"));
    close = reinterpret_cast<decltype(&WD_Close)>(dlsym(library, "WD_Close"));
    getTexts = reinterpret_cast<decltype(&WD_GetErrorInfoMsg)>(dlsym(library, "WD_GetErrorInfoMsg"));
    ASSERT_TRUE(open && close && getTexts);
  }
  std::string errorText() {
    char error[WD_MESSAGE_SIZE], info[WD_MESSAGE_SIZE];
    getTexts(error, info);
    return std::string(error) + " | " + info;
  }
  void* library = nullptr;
  decltype(&WD_Open) open = nullptr;
  decltype(&WD_Close) close = nullptr;
  decltype(&WD_GetErrorInfoMsg) getTexts = nullptr;
};

TEST_F(Binding, LoadsTheProviderOnTheSearchPathAtTheFirstOpen) {
  EXPECT_EQ(loadedProvider(), "");
  WD_HANDLE handle = nullptr;
  // Our Linux provider finds no board here; that it answers at all is the point.
  const WD_STATUS status = open(&handle);
  EXPECT_NE(status, WD_ERR_NO_DRIVER) << errorText();
  EXPECT_EQ(loadedProvider(), realPath(EXPECTED_PROVIDER));
  if (status == WD_OK) {
    EXPECT_EQ(close(handle), WD_OK);
  }
}

TEST_F(Binding, RefusesAProviderWithoutACallAndNamesIt) {
  for (int attempt = 0; attempt < 2; ++attempt) {
    SCOPED_TRACE(attempt);
    WD_HANDLE handle = reinterpret_cast<WD_HANDLE>(uintptr_t{0xC0FFEE});
    EXPECT_EQ(open(&handle), WD_ERR_NO_DRIVER);
    EXPECT_EQ(errorText(), "FATAL - libftd2xx.so has no FT_OpenEx! | ");
    EXPECT_EQ(handle, reinterpret_cast<WD_HANDLE>(uintptr_t{0xC0FFEE}));
  }
  EXPECT_EQ(loadedProvider(), realPath(EXPECTED_PROVIDER));
}

}  // namespace
