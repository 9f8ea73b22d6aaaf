// Subcommands for a stored setting: read when no value is given, written when one is; either
// way the board's answer is shown.
#ifndef TARVIKCTL_SETTING_COMMANDS_H
#define TARVIKCTL_SETTING_COMMANDS_H

#include <optional>

#include "command_line.h"
#include "value_fields.h"

namespace tarvikctl {

struct NumberSetting {
  const char* name;
  const char* description;
  const char* examples;
  const char* value_help;
  NumberField field;
  Report (*run)(BoardSession& board, std::optional<std::uint32_t> value);
};

void add_number_setting(CLI::App& app, CommandAction& action, const NumberSetting& setting);

struct BytesSetting {
  const char* name;
  const char* description;
  const char* examples;
  const char* field;
  Report (*run)(BoardSession& board, const std::optional<EightBytes>& bytes);
};

void add_bytes_setting(CLI::App& app, CommandAction& action, const BytesSetting& setting);

}  // namespace tarvikctl

#endif
