// Without an open connection, every board command and WD_Close is refused with 5 and never
// reaches the driver; board commands still empty both texts, WD_Close leaves them alone.
#include <gtest/gtest.h>

#include <functional>

#include "board_commands.h"
#include "support/driver_log.h"
#include "support/library_fixture.h"

namespace tarvik::test {
namespace {

// One way to lose the connection. The function runs inside each test, not when the list is built,
// so every test goes through the whole sequence against its own fake driver state.
struct WayOut {
  const char* name;
  // Ends up with no open connection; returns the handle a careless host would still use.
  std::function<WD_HANDLE()> leave;
};
// Lets GoogleTest print the parameter by name in place of its raw bytes.
std::ostream& operator<<(std::ostream& out, const WayOut& way) {
  return out << way.name;
}

// Uses EXPECT because ASSERT macros need a function that returns void. A failure here does not
// stop the caller, so the tests check HasFailure() after leave().
WD_HANDLE opened_handle() {
  WD_HANDLE handle = nullptr;
  EXPECT_EQ(WD_Open(&handle), WD_OK);
  return handle;
}

// Opens, closes, then makes the next WD_Open fail as `prepare` arranges.
WD_HANDLE after_failed_open(const std::function<void()>& prepare, WD_STATUS expected) {
  WD_HANDLE handle = opened_handle();
  EXPECT_EQ(WD_Close(handle), WD_OK);
  // Must come after the first open and close: a fault arranged any earlier would hit
  // opened_handle() instead of the open under test.
  prepare();
  // Preset to the old handle, so a failed WD_Open that stored null or another value in its output
  // would be noticed.
  WD_HANDLE untouched = handle;
  EXPECT_EQ(WD_Open(&untouched), expected);
  EXPECT_EQ(untouched, handle);
  return handle;
}

const std::vector<WayOut>& ways_out() {
  static const std::vector<WayOut> ways = {
      {"closed",
       [] {
         WD_HANDLE handle = opened_handle();
         EXPECT_EQ(WD_Close(handle), WD_OK);
         return handle;
       }},
      {"close_failed_in_the_driver",
       [] {
         // The driver reports an error, yet the library must count the connection as gone: the
         // tests then expect a second WD_Close to give WD_ERR_BAD_HANDLE.
         WD_HANDLE handle = opened_handle();
         fake_d2xx_fail_next(FAKE_D2XX_CLOSE, FT_IO_ERROR);
         EXPECT_EQ(WD_Close(handle), WD_CLOSE_FAILED);
         return handle;
       }},
      {"open_failed_no_driver",
       [] {
         return after_failed_open([] { fake_d2xx_fail_next(FAKE_D2XX_GET_LIBRARY_VERSION, FT_IO_ERROR); },
                                  WD_ERR_NO_DRIVER);
       }},
      {"open_refused_old_driver",
       [] { return after_failed_open([] { fake_d2xx_set_library_version(0x00030111); }, WD_ERR_DRIVER_TOO_OLD); }},
      {"open_found_no_board",
       [] { return after_failed_open([] { fake_d2xx_set_description(nullptr); }, WD_ERR_NOT_FOUND); }},
      {"open_failed_in_the_driver",
       [] {
         return after_failed_open([] { fake_d2xx_fail_next(FAKE_D2XX_OPEN_EX, FT_IO_ERROR); }, WD_ERR_OPEN_FAILED);
       }},
      {"reopen_over_an_open_connection_failed",
       [] {
         // There is no WD_Close here, so the second open fails while the first connection is live.
         // The first handle is returned because it must stop working too.
         WD_HANDLE handle = opened_handle();
         fake_d2xx_fail_next(FAKE_D2XX_OPEN_EX, FT_IO_ERROR);
         WD_HANDLE second = nullptr;
         EXPECT_EQ(WD_Open(&second), WD_ERR_OPEN_FAILED);
         return handle;
       }},
  };
  return ways;
}

class NotOpen : public ClosedLibraryTest, public ::testing::WithParamInterface<WayOut> {};

TEST_P(NotOpen, EveryCommandGivesBadHandleWithoutADriverCall) {
  WD_HANDLE stale = GetParam().leave();
  // Stops here if the way out did not go as scripted, since the checks below would then say
  // nothing about a closed library.
  ASSERT_FALSE(HasFailure());
  // Null is tried as well because it would pass a plain equality check if the library stored null
  // for no connection.
  for (WD_HANDLE handle : {stale, WD_HANDLE{nullptr}}) {
    for (const BoardCommand& command : board_commands()) {
      SCOPED_TRACE(std::string(command.name) + (handle == nullptr ? " with a null handle" : " with the last handle"));
      // Opening, closing and failed opens log driver calls of their own, so the log is emptied
      // before each command.
      fake_d2xx_clear_log();
      // With a well-formed reply waiting, a command that got past the handle check could succeed
      // and write its outputs. The reply length includes the status byte, hence one parameter
      // less: length 5 takes four.
      queue_reply(reply_frame(Bytes(command.reply_length - 1, 0x01)));
      ArgumentBlock block(0xFF);
      const ArgumentBlock before = block;
      std::vector<void*> pointers = block.pointers_for(command);
      EXPECT_EQ(command.call(handle, pointers.data()), WD_ERR_BAD_HANDLE);
      EXPECT_EQ(texts(), (Texts{"", ""}));
      EXPECT_EQ(block, before);
      EXPECT_EQ(driver_trace(), std::vector<std::string>{});
    }
  }
}

TEST_P(NotOpen, CloseGivesBadHandleAndLeavesTheTexts) {
  WD_HANDLE stale = GetParam().leave();
  ASSERT_FALSE(HasFailure());
  // The texts differ from one way out to the next, so they are compared with what was there
  // before, not with fixed strings.
  const Texts left = texts();
  fake_d2xx_clear_log();
  EXPECT_EQ(WD_Close(stale), WD_ERR_BAD_HANDLE);
  EXPECT_EQ(WD_Close(nullptr), WD_ERR_BAD_HANDLE);
  EXPECT_EQ(texts(), left);
  EXPECT_EQ(driver_trace(), std::vector<std::string>{});
}

// ParamName turns each entry into a test name suffix. GoogleTest wants these unique and made of
// letters, digits and underscores, which the entry names must respect.
INSTANTIATE_TEST_SUITE_P(Library, NotOpen, ::testing::ValuesIn(ways_out()), ParamName{});

}  // namespace
}  // namespace tarvik::test
