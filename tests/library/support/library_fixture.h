// Fixtures that put the library into a known state through its own interface, whatever an
// earlier test in the same process left behind.
#ifndef TARVIK_TESTS_LIBRARY_SUPPORT_LIBRARY_FIXTURE_H
#define TARVIK_TESTS_LIBRARY_SUPPORT_LIBRARY_FIXTURE_H

#include <gtest/gtest.h>

#include <string>

#include "driver_log.h"
#include "frames.h"
#include "tarvik_int.h"

namespace tarvik::test {

struct Texts {
  std::string error;
  std::string info;
  bool operator==(const Texts&) const = default;
};
std::ostream& operator<<(std::ostream& out, const Texts& texts);

// Both texts of the last failure, through WD_GetErrorInfoMsg.
Texts texts();

// A handle that is certainly not `handle`.
WD_HANDLE other_handle(WD_HANDLE handle);

// Leaves a failure of a board command behind, with both texts set:
// "WD Read Count Fail - RxCount = 1" and "Bytes read should be = 8". Tests that check that a
// call empties the texts first call this before it. The link itself is left as after a call
// that succeeded, so that the test's next call makes the driver calls of one.
void leave_texts_of_an_earlier_failure(WD_HANDLE handle);

// Names a parameterised test after its parameter's `name`.
struct ParamName {
  template <class T>
  std::string operator()(const ::testing::TestParamInfo<T>& param) const {
    return param.param.name;
  }
};

// No connection open, a freshly reset fake driver with an empty log.
class ClosedLibraryTest : public ::testing::Test {
 protected:
  void SetUp() override;
};

// A connection opened with the fake's default driver; `handle` is it. The log is empty.
class OpenLibraryTest : public ClosedLibraryTest {
 protected:
  void SetUp() override;
  WD_HANDLE handle_ = nullptr;
};

}  // namespace tarvik::test

#endif
