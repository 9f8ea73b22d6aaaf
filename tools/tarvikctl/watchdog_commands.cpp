// watchdog, power-on-delay, pc-reset and reset-count: the board's timing and reset control.
#include <array>
#include <memory>

#include "command_line.h"
#include "reading_reports.h"
#include "value_fields.h"

namespace tarvikctl {
namespace {

struct TimesArgs {
  std::string first;
  std::string second;
  std::string flags = "0";
};

void add_times_options(CLI::App& command, TimesArgs& args, const std::array<NumberField, 2>& times,
                       const std::array<std::string, 2>& names) {
  add_value(command, names[0], args.first, std::string(times[0].name) + ", " + range_of(times[0]))->required();
  add_value(command, names[1], args.second, std::string(times[1].name) + ", " + range_of(times[1]))->required();
  add_value(command, "--flags", args.flags,
            "flags byte sent with the times, " + range_of(fields::kTimesFlags) + " (default 0)");
}

void add_watchdog(CLI::App& app, CommandAction& action) {
  CLI::App* watchdog = add_command(app, "watchdog", "Read or set the watchdog times; enable or disable the watchdog",
                                   "  tarvikctl watchdog get\n  tarvikctl watchdog set 30 60\n"
                                   "  tarvikctl watchdog enable");

  add_command(*watchdog, "get", "Show the four watchdog times", "  tarvikctl watchdog get --json")->callback([&action] {
    action = [](CommandContext& context) {
      context.print(report_watchdog_times(read_watchdog_times(context.board())));
    };
  });

  auto args = std::make_shared<TimesArgs>();
  CLI::App* set = add_command(*watchdog, "set", "Set the two watchdog times",
                              "  tarvikctl watchdog set 30 60\n  tarvikctl watchdog set 30 60 --flags 0x01");
  add_times_options(*set, *args, {fields::kWatchdogTime1, fields::kWatchdogTime2}, {"TIME1", "TIME2"});
  set->callback([&action, args] {
    const std::uint32_t first = parse_field(fields::kWatchdogTime1, args->first);
    const std::uint32_t second = parse_field(fields::kWatchdogTime2, args->second);
    const std::uint32_t flags = parse_field(fields::kTimesFlags, args->flags);
    action = [=](CommandContext& context) { write_watchdog_times(context.board(), first, second, flags); };
  });

  for (const bool enable : {true, false}) {
    const char* name = enable ? "enable" : "disable";
    add_command(*watchdog, name, enable ? "Enable the watchdog" : "Disable the watchdog",
                std::string("  tarvikctl watchdog ") + name)
        ->callback([&action, enable] {
          action = [enable](CommandContext& context) { enable_watchdog(context.board(), enable); };
        });
  }
}

void add_power_on_delay(CLI::App& app, CommandAction& action) {
  CLI::App* delay = add_command(app, "power-on-delay", "Read or set the two power-on delay times",
                                "  tarvikctl power-on-delay get\n  tarvikctl power-on-delay set 5 10");

  add_command(*delay, "get", "Show the two power-on delay times", "  tarvikctl power-on-delay get --json")
      ->callback([&action] {
        action = [](CommandContext& context) {
          context.print(report_power_on_delays(read_power_on_delays(context.board())));
        };
      });

  auto args = std::make_shared<TimesArgs>();
  CLI::App* set = add_command(*delay, "set",
                              "Set the two power-on delay times. With bit 0 of --flags set, the board's "
                              "confirmation is shown",
                              "  tarvikctl power-on-delay set 5 10\n  tarvikctl power-on-delay set 5 10 --flags 1");
  add_times_options(*set, *args, {fields::kPowerOnDelay1, fields::kPowerOnDelay2}, {"DELAY1", "DELAY2"});
  set->callback([&action, args] {
    const std::uint32_t first = parse_field(fields::kPowerOnDelay1, args->first);
    const std::uint32_t second = parse_field(fields::kPowerOnDelay2, args->second);
    const std::uint32_t flags = parse_field(fields::kTimesFlags, args->flags);
    action = [=](CommandContext& context) {
      const bool confirmed = write_power_on_delays(context.board(), first, second, flags);
      // The board confirms only when asked to; without bit 0 there is nothing to show.
      if (flags & 1u) context.print(Report().add("confirmed", "Confirmed", confirmed, confirmed ? "yes" : "no"));
    };
  });
}

void add_pc_reset(CLI::App& app, CommandAction& action) {
  CLI::App* pc_reset = add_command(app, "pc-reset", "Enable or disable the board's reset of the PC",
                                   "  tarvikctl pc-reset enable\n  tarvikctl pc-reset enable 500\n"
                                   "  tarvikctl pc-reset disable");
  for (const bool enable : {true, false}) {
    const char* name = enable ? "enable" : "disable";
    auto value = std::make_shared<std::string>("0");
    CLI::App* command =
        add_command(*pc_reset, name,
                    std::string(enable ? "Enable" : "Disable") + " the PC reset and show the value the board answers",
                    std::string("  tarvikctl pc-reset ") + name + "\n  tarvikctl pc-reset " + name + " 500 --json");
    add_value(*command, "VALUE", *value, "value sent with it, " + range_of(fields::kPcResetValue) + " (default 0)");
    command->callback([&action, enable, value] {
      const std::uint32_t sent = parse_field(fields::kPcResetValue, *value);
      action = [enable, sent](CommandContext& context) {
        context.print(report_pc_reset(set_pc_reset(context.board(), enable, sent)));
      };
    });
  }
}

void add_reset_count(CLI::App& app, CommandAction& action) {
  auto option = std::make_shared<std::string>("0");
  CLI::App* command = add_command(app, "reset-count", "Show how many times the board has reset the PC",
                                  "  tarvikctl reset-count\n  tarvikctl reset-count --json");
  add_value(*command, "--option", *option,
            "option byte sent with the request, " + range_of(fields::kResetCountOption) + " (default 0)");
  command->callback([&action, option] {
    const std::uint32_t sent = parse_field(fields::kResetCountOption, *option);
    action = [sent](CommandContext& context) {
      context.print(report_reset_count(read_reset_count(context.board(), sent)));
    };
  });
}

}  // namespace

void add_watchdog_commands(CLI::App& app, CommandAction& action) {
  add_watchdog(app, action);
  add_power_on_delay(app, action);
  add_pc_reset(app, action);
  add_reset_count(app, action);
}

}  // namespace tarvikctl
