// A null pointer argument is refused before anything reaches the driver, naming the first
// null argument, with no other argument written; a wrong handle is still reported first.
#include <gtest/gtest.h>

#include "board_commands.h"
#include "support/driver_log.h"
#include "support/library_fixture.h"

namespace tarvik::test {
namespace {

class NullPointers : public OpenLibraryTest, public ::testing::WithParamInterface<BoardCommand> {};

// The message must name the first null argument in argument order. With three pointers, first = 1
// and later ones too, slots 1 and 2 are null, slot 0 is valid, and the text must name slot 1.
TEST_P(NullPointers, AreRefusedNamingTheFirstNullArgument) {
  const BoardCommand& command = GetParam();
  const size_t count = command.pointers.size();
  // Each pointer null alone, and each with all later ones null too.
  for (size_t first = 0; first < count; ++first) {
    for (bool later_ones_too : {false, true}) {
      for (uint8_t fill : {uint8_t{0x00}, uint8_t{0xFF}}) {
        SCOPED_TRACE(std::string(command.pointers[first].name) + (later_ones_too ? " and later ones" : " alone") +
                     ", fill " + std::to_string(fill));
        // Stale texts are planted for each case, so the error text must be replaced and the info
        // text emptied. Clearing the log has to follow, because the planted failure comes from a
        // real exchange with the driver.
        leave_texts_of_an_earlier_failure(handle_);
        fake_d2xx_clear_log();

        ArgumentBlock block(fill);
        const ArgumentBlock before = block;
        std::vector<void*> pointers = block.pointers_for(command);
        // The end is count, or first + 1 for a single null. For the last pointer both variants are
        // the same case.
        for (size_t k = first; k < (later_ones_too ? count : first + 1); ++k) pointers[k] = nullptr;

        EXPECT_EQ(command.call(handle_, pointers.data()), WD_ERR_NULL_POINTER);
        EXPECT_EQ(
            texts(),
            (Texts{"Invalid argument - " + std::string(command.pointers[first].name) + " is a null pointer", ""}));
        EXPECT_EQ(driver_trace(), std::vector<std::string>{});
        // Covers the arguments that were not null: none may be written before the refusal.
        EXPECT_EQ(block, before);
      }
    }
  }
}

// Every pointer is null and the handle is wrong at once, so the status shows which check runs
// first. The empty texts show that the null pointer message was not written either.
TEST_P(NullPointers, WithAWrongHandleGiveBadHandleAndEmptyTexts) {
  const BoardCommand& command = GetParam();
  leave_texts_of_an_earlier_failure(handle_);
  fake_d2xx_clear_log();
  std::vector<void*> pointers(command.pointers.size(), nullptr);
  EXPECT_EQ(command.call(other_handle(handle_), pointers.data()), WD_ERR_BAD_HANDLE);
  EXPECT_EQ(texts(), (Texts{"", ""}));
  EXPECT_EQ(driver_trace(), std::vector<std::string>{});
}

// Commands without pointers are left out because the loop over pointers would not run for them and
// the test would pass without checking anything. The vector is returned by value, and ValuesIn
// copies its elements.
std::vector<BoardCommand> commands_with_pointers() {
  std::vector<BoardCommand> commands;
  for (const BoardCommand& command : board_commands())
    if (!command.pointers.empty()) commands.push_back(command);
  return commands;
}

INSTANTIATE_TEST_SUITE_P(AllCommands, NullPointers, ::testing::ValuesIn(commands_with_pointers()), ParamName{});

}  // namespace
}  // namespace tarvik::test
