/*
 * Splits a setting's subcommand into two steps: the parser's callback converts the value and
 * stores an action, and that action later runs with a CommandContext. The board is reached only in
 * the second step, after the value has been parsed.
 */
#include "setting_commands.h"

#include <memory>

namespace tarvikctl {

void add_number_setting(CLI::App& app, CommandAction& action, const NumberSetting& setting) {
  // Shared, because the callback reads the string after this function has returned.
  auto text = std::make_shared<std::string>();
  CLI::App* command = add_command(app, setting.name, setting.description, setting.examples);
  CLI::Option* value = add_value(*command, "VALUE", *text, setting.value_help + (", " + range_of(setting.field)));
  // action is held by reference and must still exist when the callback runs. setting is copied,
  // but its const char* members still point at the caller's strings.
  command->callback([&action, setting, text, value] {
    std::optional<std::uint32_t> parsed;
    if (value->count() > 0) parsed = parse_field(setting.field, *text);
    action = [setting, parsed](CommandContext& context) { context.print(setting.run(context.board(), parsed)); };
  });
}

void add_bytes_setting(CLI::App& app, CommandAction& action, const BytesSetting& setting) {
  auto text = std::make_shared<std::string>();
  CLI::App* command = add_command(app, setting.name, setting.description, setting.examples);
  CLI::Option* value = add_value(*command, "BYTES", *text, "8 bytes as 16 hex digits, byte 0 first");
  command->callback([&action, setting, text, value] {
    std::optional<EightBytes> parsed;
    // The option's count decides, not the text: without a value parsed stays empty, which run
    // takes as a read.
    if (value->count() > 0) parsed = parse_eight_bytes(*text, setting.field);
    action = [setting, parsed](CommandContext& context) { context.print(setting.run(context.board(), parsed)); };
  });
}

}  // namespace tarvikctl
