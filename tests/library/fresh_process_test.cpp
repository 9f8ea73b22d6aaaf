// The library as a process loads it, before any WD_Open: this executable holds this one test,
// so nothing has opened a connection before it runs.
#include <gtest/gtest.h>

#include "board_commands.h"
#include "support/driver_log.h"
#include "support/library_fixture.h"

namespace tarvik::test {
namespace {

TEST(BeforeTheFirstOpen, TextsAreEmptyAndEveryHandleIsRefusedWithoutADriverCall) {
  fake_d2xx_reset();
  EXPECT_EQ(texts(), (Texts{"", ""}));
  uint32_t version = 0;
  EXPECT_EQ(WD_GetDllVersion(&version), WD_OK);
  EXPECT_EQ(version, WD_DLL_VERSION);

  // The null handle is the one the library holds before any open: it must not pass either.
  const uintptr_t first_fake_handle = 0x7A100;
  for (WD_HANDLE handle : {WD_HANDLE{nullptr}, reinterpret_cast<WD_HANDLE>(first_fake_handle)}) {
    for (const BoardCommand& command : board_commands()) {
      SCOPED_TRACE(command.name);
      queue_reply(reply_frame(Bytes(command.reply_length - 1, 0x01)));
      ArgumentBlock block(0xFF);
      const ArgumentBlock before = block;
      std::vector<void*> pointers = block.pointers_for(command);
      EXPECT_EQ(command.call(handle, pointers.data()), WD_ERR_BAD_HANDLE);
      EXPECT_EQ(block, before);
      EXPECT_EQ(texts(), (Texts{"", ""}));
    }
    EXPECT_EQ(WD_Close(handle), WD_ERR_BAD_HANDLE);
  }
  EXPECT_EQ(driver_trace(), std::vector<std::string>{});

  fake_d2xx_reset();
  WD_HANDLE handle = nullptr;
  EXPECT_EQ(WD_Open(&handle), WD_OK);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(handle), fake_d2xx_open_handle());
}

}  // namespace
}  // namespace tarvik::test
