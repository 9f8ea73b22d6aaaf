// Tarvik-Int.dll as a Windows host meets it: loaded with LoadLibrary, every export looked up by
// its undecorated name with GetProcAddress and called through a stdcall pointer of the type the
// public header gives it. On 32-bit Windows a callee that does not remove its own arguments
// (cdecl where stdcall is declared) leaves the caller's stack pointer off; the measured call
// shows it for every export.
#include <gtest/gtest.h>
#include <windows.h>

#include <array>
#include <cstring>
#include <ostream>
#include <string>

#include "export_signatures.h"
#include "fake_d2xx.h"
#include "frames.h"
#if defined(__i386__)
#include "stack_measured_call.h"
#endif

namespace tarvik::test {

// gtest names a failing case by its export rather than by its bytes.
void PrintTo(const ExportCase& function, std::ostream* out) {
  *out << function.name;
}

namespace {

// A value no open of the fake ever hands out, so every board command refuses it.
constexpr uintptr_t kHandleNeverOpened = 0x1234;

HMODULE tarvik_int() {
  static const HMODULE module = LoadLibraryW(L"Tarvik-Int.dll");
  return module;
}

const void* export_address(const char* name) {
  return reinterpret_cast<const void*>(GetProcAddress(tarvik_int(), name));
}

template <typename Function>
Function exported(const char* name) {
  // Through void(*)(void), the one function pointer type every other converts to and from.
  return reinterpret_cast<Function>(reinterpret_cast<void (*)()>(GetProcAddress(tarvik_int(), name)));
}

// The arguments that need no driver: the never-opened handle first where there is one, every
// other argument zero.
std::array<uintptr_t, 6> arguments_without_connection(const ExportCase& function) {
  std::array<uintptr_t, 6> arguments{};
  if (function.takes_handle) arguments[0] = kHandleNeverOpened;
  return arguments;
}

// Calls through a stdcall pointer with as many pointer-sized arguments as the export takes; on
// both architectures every argument of every export travels in one such slot.
WD_STATUS call_through_stdcall_pointer(const char* name, uint32_t arity, const std::array<uintptr_t, 6>& a) {
  using U = uintptr_t;
  switch (arity) {
    case 1:
      return exported<WD_STATUS(WD_CALL*)(U)>(name)(a[0]);
    case 2:
      return exported<WD_STATUS(WD_CALL*)(U, U)>(name)(a[0], a[1]);
    case 3:
      return exported<WD_STATUS(WD_CALL*)(U, U, U)>(name)(a[0], a[1], a[2]);
    case 4:
      return exported<WD_STATUS(WD_CALL*)(U, U, U, U)>(name)(a[0], a[1], a[2], a[3]);
    case 5:
      return exported<WD_STATUS(WD_CALL*)(U, U, U, U, U)>(name)(a[0], a[1], a[2], a[3], a[4]);
    case 6:
      return exported<WD_STATUS(WD_CALL*)(U, U, U, U, U, U)>(name)(a[0], a[1], a[2], a[3], a[4], a[5]);
    default:
      ADD_FAILURE() << name << " takes " << arity << " arguments";
      return -100;
  }
}

class ExportTest : public ::testing::TestWithParam<ExportCase> {
 protected:
  void SetUp() override {
    ASSERT_NE(tarvik_int(), nullptr) << "LoadLibrary(Tarvik-Int.dll) failed, error " << GetLastError();
    fake_d2xx_reset();
  }
};

TEST_P(ExportTest, IsFoundByItsUndecoratedNameOnly) {
  const ExportCase& function = GetParam();
  EXPECT_NE(export_address(function.name), nullptr);
  // The stdcall-decorated form must not be there as well: hosts would bind either.
  const std::string decorated = std::string(function.name) + "@" + std::to_string(4 * function.arity);
  EXPECT_EQ(export_address(decorated.c_str()), nullptr) << decorated;
}

TEST_P(ExportTest, AnswersAStdcallPointerWithoutADriver) {
  const ExportCase& function = GetParam();
  ASSERT_NE(export_address(function.name), nullptr);
  EXPECT_EQ(call_through_stdcall_pointer(function.name, function.arity, arguments_without_connection(function)),
            function.status_without_connection);
  EXPECT_EQ(fake_d2xx_call_count(), 0u) << "no driver call was expected";
}

#if defined(__i386__)
// The callee must remove exactly its own arguments, 4 bytes each, as stdcall does.
::testing::AssertionResult removes_its_arguments(const void* function, const ExportCase& signature, WD_STATUS* status) {
  const std::array<uintptr_t, 6> wide = arguments_without_connection(signature);
  std::array<uint32_t, 6> arguments{};
  for (std::size_t i = 0; i < arguments.size(); ++i) arguments[i] = static_cast<uint32_t>(wide[i]);
  uint32_t popped = 0xFFFFFFFFu;
  *status = static_cast<WD_STATUS>(tarvik_measured_call(function, arguments.data(), signature.arity, &popped));
  if (popped == 4 * signature.arity) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << signature.name << " removed " << popped << " bytes of arguments, stdcall "
                                       << "removes " << 4 * signature.arity;
}

TEST_P(ExportTest, RemovesItsOwnArgumentsAsStdcallDoes) {
  const ExportCase& function = GetParam();
  const void* address = export_address(function.name);
  ASSERT_NE(address, nullptr);
  WD_STATUS status = -100;
  EXPECT_TRUE(removes_its_arguments(address, function, &status));
  EXPECT_EQ(status, function.status_without_connection);
}

// Stand-ins for an export built with the wrong convention, and with the right one.
extern "C" WD_STATUS __cdecl cdecl_get_reset_count(WD_HANDLE, int32_t, int32_t*) {
  return WD_ERR_BAD_HANDLE;
}
extern "C" WD_STATUS __stdcall stdcall_get_reset_count(WD_HANDLE, int32_t, int32_t*) {
  return WD_ERR_BAD_HANDLE;
}

TEST(MeasuredCall, CatchesACdeclFunctionWhereStdcallIsDeclared) {
  const ExportCase signature{"WD_GetResetCount", 3, true, WD_ERR_BAD_HANDLE};
  WD_STATUS status = -100;
  EXPECT_FALSE(removes_its_arguments(reinterpret_cast<const void*>(&cdecl_get_reset_count), signature, &status));
  EXPECT_EQ(status, WD_ERR_BAD_HANDLE);
  EXPECT_TRUE(removes_its_arguments(reinterpret_cast<const void*>(&stdcall_get_reset_count), signature, &status));
  EXPECT_EQ(status, WD_ERR_BAD_HANDLE);
}
#endif

INSTANTIATE_TEST_SUITE_P(EveryExport, ExportTest, ::testing::ValuesIn(kExportCases),
                         [](const ::testing::TestParamInfo<ExportCase>& param) {
                           return std::string(param.param.name);
                         });

// One whole connection through the exported pointers, against the fake FTD2XX.dll that
// Tarvik-Int.dll imports by name.
TEST(ThroughGetProcAddress, OpensExchangesAndCloses) {
  ASSERT_NE(tarvik_int(), nullptr);
  fake_d2xx_reset();
  const auto open = exported<decltype(&WD_Open)>("WD_Open");
  const auto get_temp_tickle = exported<decltype(&WD_GetTempTickle)>("WD_GetTempTickle");
  const auto get_error_info_msg = exported<decltype(&WD_GetErrorInfoMsg)>("WD_GetErrorInfoMsg");
  const auto get_dll_version = exported<decltype(&WD_GetDllVersion)>("WD_GetDllVersion");
  const auto close = exported<decltype(&WD_Close)>("WD_Close");

  uint32_t version = 0;
  EXPECT_EQ(get_dll_version(&version), WD_OK);
  EXPECT_EQ(version, WD_DLL_VERSION);

  WD_HANDLE handle = nullptr;
  ASSERT_EQ(open(&handle), WD_OK);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(handle), fake_d2xx_open_handle());
  char errorText[WD_MESSAGE_SIZE] = "x";
  char infoText[WD_MESSAGE_SIZE] = "x";
  EXPECT_EQ(get_error_info_msg(errorText, infoText), WD_OK);
  EXPECT_STREQ(errorText, "");
  EXPECT_STREQ(infoText, "D2xx Dll Version = 0x00030118 - 03.01.18");

  // -25 degrees (E7), the tickle flag (80), extra value FFFF, behind the bytes 01 05 02.
  const tarvik::test::Bytes reply = tarvik::test::reply_frame({0xE7, 0x80, 0xFF, 0xFF}, 0x02);
  fake_d2xx_queue_reply(reply.data(), static_cast<uint32_t>(reply.size()));
  fake_d2xx_clear_log();
  int32_t temperature = 0;
  int32_t tickleFlag = 0;
  int32_t extraValue = 0;
  ASSERT_EQ(get_temp_tickle(handle, &temperature, &tickleFlag, &extraValue), WD_OK);
  EXPECT_EQ(temperature, -25);
  EXPECT_EQ(tickleFlag, 1);
  EXPECT_EQ(extraValue, 65535);

  bool wrote_request = false;
  for (uint32_t i = 0; i < fake_d2xx_call_count(); ++i) {
    FakeD2xxCall call{};
    ASSERT_EQ(fake_d2xx_get_call(i, &call), 1);
    if (call.call != FAKE_D2XX_WRITE) continue;
    const tarvik::test::Bytes expected = tarvik::test::request_frame(0x02, {});
    ASSERT_EQ(call.data_length, expected.size());
    EXPECT_EQ(std::memcmp(call.data, expected.data(), expected.size()), 0);
    wrote_request = true;
  }
  EXPECT_TRUE(wrote_request);

  EXPECT_EQ(close(handle), WD_OK);
  EXPECT_EQ(fake_d2xx_open_handle(), 0u);
  EXPECT_EQ(close(handle), WD_ERR_BAD_HANDLE);
}

}  // namespace
}  // namespace tarvik::test
