// Every command, every way an exchange can fail: the status and both texts, and not one byte
// of any argument written. The argument storage is filled with 0x00 and, in a second run,
// with 0xFF, so that a write of any value, or a bit OR-ed in, shows.
#include <gtest/gtest.h>

#include <functional>
#include <tuple>

#include "board_commands.h"
#include "support/driver_log.h"
#include "support/library_fixture.h"

namespace tarvik::test {
namespace {

// Reply data that differ from both fills in every byte; D0 = 1 passes the record check.
Bytes pattern_data(uint32_t reply_length) {
  Bytes data(reply_length - 1);
  for (size_t k = 0; k < data.size(); ++k) data[k] = static_cast<uint8_t>(0x11 * (k % 14 + 1));
  if (!data.empty()) data[0] = 0x01;
  return data;
}

Bytes good_reply(uint32_t reply_length) {
  return reply_frame(pattern_data(reply_length));
}

std::string expected_count(uint32_t reply_length) {
  return "Bytes read should be = " + std::to_string(reply_length + 3);
}

struct FailureKind {
  const char* name;
  std::function<void(uint32_t reply_length)> script;
  WD_STATUS status;
  std::function<Texts(uint32_t reply_length)> texts;
  bool wrong_handle = false;
  bool device_info_only = false;  // only the device info record (the 61-byte reply) is checked
};

// GoogleTest prints every parameter; without this it would dump the struct's bytes, padding
// included, which valgrind rightly reports as uninitialised.
std::ostream& operator<<(std::ostream& out, const FailureKind& kind) {
  return out << kind.name;
}

const std::vector<FailureKind>& failure_kinds() {
  static const std::vector<FailureKind> kinds = {
      {"wrong_handle", [](uint32_t r) { queue_reply(good_reply(r)); }, WD_ERR_BAD_HANDLE,
       [](uint32_t) {
         return Texts{"", ""};
       },
       true},
      {"no_reply", [](uint32_t) {}, WD_ERR_READ,
       [](uint32_t r) {
         return Texts{"WD Read Count Fail - RxCount = 0", expected_count(r)};
       }},
      {"reply_one_byte_short",
       [](uint32_t r) {
         Bytes reply = good_reply(r);
         reply.pop_back();
         queue_reply(reply);
       },
       WD_ERR_READ,
       [](uint32_t r) {
         return Texts{"WD Read Count Fail - RxCount = " + std::to_string(r + 2), expected_count(r)};
       }},
      {"read_fails",
       [](uint32_t r) {
         queue_reply(good_reply(r));
         fake_d2xx_fail_next(FAKE_D2XX_READ, FT_IO_ERROR);
       },
       WD_ERR_READ,
       [](uint32_t) {
         return Texts{"WD Read Fail - Extended FT Code = 4", ""};
       }},
      {"write_fails",
       [](uint32_t r) {
         queue_reply(good_reply(r));
         fake_d2xx_fail_next(FAKE_D2XX_WRITE, FT_IO_ERROR);
       },
       WD_ERR_WRITE,
       [](uint32_t) {
         return Texts{"WD Write Fail - Extended FT Code = 4", ""};
       }},
      {"reply_checksum_wrong",
       [](uint32_t r) {
         Bytes reply = good_reply(r);
         reply.back() = static_cast<uint8_t>(reply.back() ^ 0x01);
         queue_reply(reply);
       },
       WD_ERR_REPLY_CHECKSUM,
       [](uint32_t) {
         return Texts{"** ERROR ** in TarvikBuffTxRX() - CheckSum Error\n", ""};
       }},
      {"board_rejects_request_checksum", [](uint32_t r) { queue_reply(reply_frame(pattern_data(r), 0xF0)); },
       WD_ERR_REQUEST_CHECKSUM,
       [](uint32_t) {
         return Texts{"WD board says our CSum was Invalid", ""};
       }},
      {"board_does_not_know_command", [](uint32_t r) { queue_reply(reply_frame(pattern_data(r), 0xF1)); },
       WD_ERR_BAD_COMMAND,
       [](uint32_t) {
         return Texts{"Invalid command - WD may need newer firmware", ""};
       }},
      {"record_does_not_start_with_1",
       [](uint32_t r) {
         Bytes data = pattern_data(r);
         data[0] = 0x00;
         queue_reply(reply_frame(data));
       },
       WD_ERR_INFO_FORMAT,
       [](uint32_t) {
         return Texts{"", ""};
       },
       false, true},
  };
  return kinds;
}

using Param = std::tuple<BoardCommand, FailureKind, uint8_t>;

class FailedCalls : public OpenLibraryTest, public ::testing::WithParamInterface<Param> {};

TEST_P(FailedCalls, ReportTheFailureAndWriteNoArgument) {
  const auto& [command, kind, fill] = GetParam();

  leave_texts_of_an_earlier_failure(handle_);
  fake_d2xx_clear_log();
  kind.script(command.reply_length);

  ArgumentBlock block(fill);
  const ArgumentBlock before = block;
  std::vector<void*> pointers = block.pointers_for(command);
  WD_HANDLE target = kind.wrong_handle ? other_handle(handle_) : handle_;

  EXPECT_EQ(command.call(target, pointers.data()), kind.status);
  EXPECT_EQ(block, before);
  EXPECT_EQ(texts(), kind.texts(command.reply_length));
  if (kind.wrong_handle) {
    EXPECT_EQ(driver_trace(), std::vector<std::string>{});
  }
}

std::string param_name(const ::testing::TestParamInfo<Param>& info) {
  const auto& [command, kind, fill] = info.param;
  return std::string(command.name) + "_" + kind.name + (fill == 0 ? "_fill00" : "_fillFF");
}

std::vector<Param> every_command_and_failure() {
  std::vector<Param> params;
  for (const BoardCommand& command : board_commands())
    for (const FailureKind& kind : failure_kinds())
      if (!kind.device_info_only || command.reply_length == 61)
        for (uint8_t fill : {uint8_t{0x00}, uint8_t{0xFF}}) params.emplace_back(command, kind, fill);
  return params;
}

INSTANTIATE_TEST_SUITE_P(AllCommands, FailedCalls, ::testing::ValuesIn(every_command_and_failure()), param_name);

// The same commands succeed with the replies above when nothing goes wrong, so every failure
// seen there is the failure's doing.
class SucceedingCalls : public OpenLibraryTest, public ::testing::WithParamInterface<BoardCommand> {};

TEST_P(SucceedingCalls, AcceptTheFullReply) {
  const BoardCommand& command = GetParam();
  queue_reply(good_reply(command.reply_length));
  ArgumentBlock block(0x00);
  std::vector<void*> pointers = block.pointers_for(command);
  // Inputs hold the fill; the call still has something to send.
  EXPECT_EQ(command.call(handle_, pointers.data()), WD_OK);
  EXPECT_EQ(texts(), (Texts{"", ""}));
}

INSTANTIATE_TEST_SUITE_P(AllCommands, SucceedingCalls, ::testing::ValuesIn(board_commands()), ParamName{});

}  // namespace
}  // namespace tarvik::test
