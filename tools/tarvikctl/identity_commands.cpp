// info and temp: what the board reports about itself.
#include "command_line.h"
#include "reading_reports.h"

namespace tarvikctl {

// Registers two commands that only read the board. Parsing runs just the outer callback, which
// stores a second lambda in action; main runs that one later with a CommandContext, so no reading
// starts before the command line has parsed.
void add_identity_commands(CLI::App& app, CommandAction& action) {
  add_command(app, "info", "Show the fields of the board's device info record and its MAC address",
              "  tarvikctl info\n  tarvikctl info --json")
      ->callback([&action] {
        action = [](CommandContext& context) { context.print(report_device_info(read_device_info(context.board()))); };
      });

  add_command(app, "temp", "Show the board's temperature and tickle state", "  tarvikctl temp\n  tarvikctl temp --json")
      ->callback([&action] {
        action = [](CommandContext& context) { context.print(report_temp_tickle(read_temp_tickle(context.board()))); };
      });
}

}  // namespace tarvikctl
