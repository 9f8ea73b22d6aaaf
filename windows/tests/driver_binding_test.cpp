// Tarvik-Int.dll on a PC whose FTD2XX.dll is missing or lacks a call: the host starts, and
// WD_Open answers WD_ERR_NO_DRIVER with a text that names the file and the missing piece. The
// program runs from a folder of its own, beside a copy of Tarvik-Int.dll and, for the second
// case, an FTD2XX.dll that has the version query alone.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "tarvik_int.h"

namespace {

template <typename Function>
Function exported(HMODULE module, const char* name) {
  return reinterpret_cast<Function>(reinterpret_cast<void (*)()>(GetProcAddress(module, name)));
}

TEST(DriverBinding, OpenNamesWhatIsMissingAndLeavesTheHandleAlone) {
  const HMODULE library = LoadLibraryW(L"Tarvik-Int.dll");
  ASSERT_NE(library, nullptr);
  const auto open = exported<decltype(&WD_Open)>(library, "WD_Open");
  const auto texts = exported<decltype(&WD_GetErrorInfoMsg)>(library, "WD_GetErrorInfoMsg");
  ASSERT_TRUE(open && texts);

  // Twice: a failed binding is tried again at the next open, and fails the same way.
  for (int attempt = 0; attempt < 2; ++attempt) {
    SCOPED_TRACE(attempt);
    WD_HANDLE handle = reinterpret_cast<WD_HANDLE>(uintptr_t{0xC0FFEE});
    EXPECT_EQ(open(&handle), WD_ERR_NO_DRIVER);
    EXPECT_EQ(handle, reinterpret_cast<WD_HANDLE>(uintptr_t{0xC0FFEE}));
    char error[WD_MESSAGE_SIZE];
    char info[WD_MESSAGE_SIZE];
    ASSERT_EQ(texts(error, info), WD_OK);
    EXPECT_EQ(std::string(error), EXPECTED_ERROR_TEXT);
    EXPECT_EQ(std::string(info), "");
  }
}

}  // namespace
