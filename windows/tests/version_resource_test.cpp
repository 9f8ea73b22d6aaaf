// The version resource of Tarvik-Int.dll, read back the way Explorer and installers read it.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

namespace {

// Checks the version block stored in the DLL file against the version the build defines. Before
// each test SetUp loads the DLL, asks where it was loaded from and copies that file's version
// block into data_. fixed_info() then reads the binary part and text() the named strings, both out
// of that copy, so neither works before SetUp has filled it.
class VersionResource : public ::testing::Test {
 protected:
  void SetUp() override {
    HMODULE module = LoadLibraryW(L"Tarvik-Int.dll");
    ASSERT_NE(module, nullptr) << "LoadLibrary failed, error " << GetLastError();
    wchar_t path[MAX_PATH] = {};
    ASSERT_NE(GetModuleFileNameW(module, path, MAX_PATH), 0u);
    DWORD ignored = 0;
    const DWORD size = GetFileVersionInfoSizeW(path, &ignored);
    ASSERT_NE(size, 0u) << "no version resource, error " << GetLastError();
    data_.resize(size);
    ASSERT_TRUE(GetFileVersionInfoW(path, 0, size, data_.data()));
  }

  // The result points into data_ and lives only as long as that buffer; null means the root block
  // is absent or too short.
  const VS_FIXEDFILEINFO* fixed_info() {
    void* value = nullptr;
    UINT length = 0;
    if (!VerQueryValueW(data_.data(), L"\\", &value, &length) || length < sizeof(VS_FIXEDFILEINFO)) return nullptr;
    return static_cast<const VS_FIXEDFILEINFO*>(value);
  }

  std::wstring text(const wchar_t* field) {
    const std::wstring key = std::wstring(L"\\StringFileInfo\\040904B0\\") + field;
    void* value = nullptr;
    UINT length = 0;
    // A missing or empty field yields a marker, so the comparison fails readably instead of
    // reading through null.
    if (!VerQueryValueW(data_.data(), key.c_str(), &value, &length) || length == 0) return L"<missing>";
    return std::wstring(static_cast<const wchar_t*>(value));
  }

  std::vector<unsigned char> data_;
};

TEST_F(VersionResource, FileAndProductVersionAre0_1_1_0) {
  const VS_FIXEDFILEINFO* info = fixed_info();
  ASSERT_NE(info, nullptr);
  EXPECT_EQ(info->dwSignature, 0xFEEF04BDu);
  // The project's version, MAJOR.MINOR.PATCH.0, as CMakeLists.txt gives it.
  // MAJOR in the high word, MINOR in the low one.
  constexpr DWORD kVersionMS = TARVIK_VERSION_MAJOR * 0x10000u + TARVIK_VERSION_MINOR;
  constexpr DWORD kVersionLS = TARVIK_VERSION_PATCH * 0x10000u;
  EXPECT_EQ(info->dwFileVersionMS, kVersionMS);
  EXPECT_EQ(info->dwFileVersionLS, kVersionLS);
  EXPECT_EQ(info->dwProductVersionMS, kVersionMS);
  EXPECT_EQ(info->dwProductVersionLS, kVersionLS);
  EXPECT_EQ(info->dwFileType, static_cast<DWORD>(VFT_DLL));
}

TEST_F(VersionResource, TextsNameTheFileAndItsBitness) {
  EXPECT_EQ(text(L"FileVersion"), L"" TARVIK_VERSION_TEXT);
  EXPECT_EQ(text(L"ProductVersion"), L"" TARVIK_VERSION_TEXT);
  EXPECT_EQ(text(L"OriginalFilename"), L"Tarvik-Int.dll");
  EXPECT_EQ(text(L"ProductName"), L"Tarvik-Int");
  const std::wstring description = text(L"FileDescription");
  // A process loads only DLLs of its own bitness, so the test's pointer size tells the DLL's.
  const wchar_t* bitness = sizeof(void*) == 8 ? L"(64-bit)" : L"(32-bit)";
  EXPECT_NE(description.find(bitness), std::wstring::npos);
}

}  // namespace
