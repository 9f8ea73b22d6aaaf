// watchdog, power-on-delay, pc-reset and reset-count: the board's timing and reset control.
#include <array>
#include <memory>

#include "board_model.h"
#include "command_line.h"
#include "reading_reports.h"
#include "value_fields.h"

namespace tarvikctl {
namespace {

// The typed text of a times command, not yet parsed. The set callbacks share ownership of it,
// because parsing fills it after the function that registered the command has returned. Flags left
// out stay "0" and go through the same parser as typed ones.
struct TimesArgs {
  std::string first;
  std::string second;
  std::string flags = "0";
};

// The same three values once parse_times has checked their ranges: plain numbers, copied into the
// action so that it no longer needs the text.
struct TimesValues {
  std::uint32_t first;
  std::uint32_t second;
  std::uint32_t flags;
};

// Registers the two required times and the optional flags of a set command. times and names are
// matched by index, and the same times array must go to parse_times, so that the range in the help
// is the one enforced.
void add_times_options(CLI::App& command, TimesArgs& args, const std::array<NumberField, 2>& times,
                       const std::array<std::string, 2>& names) {
  add_value(command, names[0], args.first, std::string(times[0].name) + ", " + range_of(times[0]))->required();
  add_value(command, names[1], args.second, std::string(times[1].name) + ", " + range_of(times[1]))->required();
  add_value(command, "--flags", args.flags,
            "flags byte sent with the times, " + range_of(fields::kTimesFlags) + " (default 0)");
}

// Both times and the flags 0 are the bytes of a read: the board would change nothing.
TimesValues parse_times(const TimesArgs& args, const std::array<NumberField, 2>& times, const char* command) {
  // Braced initialisers run from left to right, so with several bad values the earliest of the
  // three is the one reported.
  const TimesValues values{parse_field(times[0], args.first), parse_field(times[1], args.second),
                           parse_field(fields::kTimesFlags, args.flags)};
  if (board_model::times_write_reads(values.first, values.second, values.flags)) {
    throw UsageError(std::string(command) +
                     " 0 0 would not write: the board takes a request whose values and flags are all 0 as a read, "
                     "and changes nothing. Give a time that is not 0, or --flags with a bit set");
  }
  return values;
}

// The values a times command wrote, keyed as the read shows them.
template <std::size_t Count>
Report written_times(const std::array<board_model::Quantity, Count>& names, const TimesValues& values) {
  // Uses just the first two entries of names, so the table may hold more; their order must be that
  // of the command's two times.
  Report report;
  report.add(std::string(names[0].key), std::string(names[0].label), values.first);
  report.add(std::string(names[1].key), std::string(names[1].label), values.second);
  return report.add("flags", "Flags", values.flags);
}

// Each subcommand's callback stores a function in action and does not touch the board, which is
// reached when that function runs with a context. action is captured by reference, so it must
// outlive parsing.
void add_watchdog(CLI::App& app, CommandAction& action) {
  CLI::App* watchdog =
      add_command(app, "watchdog", "Read or set the watchdog time-out and re-arm time; enable or disable the watchdog",
                  "  tarvikctl watchdog get\n  tarvikctl watchdog set 60 30\n"
                  "  tarvikctl watchdog enable");

  add_command(*watchdog, "get",
              "Show the watchdog's time-out, re-arm time and countdown, and the board's up time, in seconds",
              "  tarvikctl watchdog get --json")
      ->callback([&action] {
        action = [](CommandContext& context) {
          context.print(report_watchdog_times(read_watchdog_times(context.board())));
        };
      });

  auto args = std::make_shared<TimesArgs>();
  CLI::App* set = add_command(*watchdog, "set",
                              "Set the time-out (without a valid request for this long, the enabled watchdog resets "
                              "the PC) and the re-arm time (how long it waits after a reset), in seconds. Every valid "
                              "request to the board tickles the watchdog",
                              "  tarvikctl watchdog set 60 30\n  tarvikctl watchdog set 60 30 --flags 0x01");
  const std::array<NumberField, 2> times{fields::kWatchdogTimeout, fields::kWatchdogRearm};
  add_times_options(*set, *args, times, {"TIMEOUT", "REARM"});
  set->callback([&action, args, times] {
    // Parsing here rather than in the action refuses a bad value before context.board() is called.
    const TimesValues values = parse_times(*args, times, "watchdog set");
    action = [values](CommandContext& context) {
      write_watchdog_times(context.board(), values.first, values.second, values.flags);
      context.print_written(written_times(board_model::kWatchdogTimes, values));
    };
  });

  // One registration serves both names; enable is captured by value, since the loop variable ends
  // with each pass.
  for (const bool enable : {true, false}) {
    const char* name = enable ? "enable" : "disable";
    add_command(*watchdog, name,
                enable ? "Enable the watchdog; its countdown starts again from the time-out" : "Disable the watchdog",
                std::string("  tarvikctl watchdog ") + name)
        ->callback([&action, enable] {
          action = [enable](CommandContext& context) {
            enable_watchdog(context.board(), enable);
            context.print_written(Report().add("watchdog_enabled", "Watchdog enabled", enable, enable ? "yes" : "no"));
          };
        });
  }
}

// Built like the watchdog's get and set, except that the write returns whether the board confirmed
// it, and what is printed depends on bit 0 of the flags and on JSON output.
void add_power_on_delay(CLI::App& app, CommandAction& action) {
  CLI::App* delay = add_command(app, "power-on-delay", "Read or set the two power-on delay times, in seconds",
                                "  tarvikctl power-on-delay get\n  tarvikctl power-on-delay set 5 10");

  add_command(*delay, "get", "Show the two power-on delay times, in seconds", "  tarvikctl power-on-delay get --json")
      ->callback([&action] {
        action = [](CommandContext& context) {
          context.print(report_power_on_delays(read_power_on_delays(context.board())));
        };
      });

  auto args = std::make_shared<TimesArgs>();
  CLI::App* set = add_command(*delay, "set",
                              "Set the two power-on delay times, in seconds. With bit 0 of --flags set, the board's "
                              "confirmation is shown",
                              "  tarvikctl power-on-delay set 5 10\n  tarvikctl power-on-delay set 5 10 --flags 1");
  const std::array<NumberField, 2> delays{fields::kPowerOnDelay1, fields::kPowerOnDelay2};
  add_times_options(*set, *args, delays, {"DELAY1", "DELAY2"});
  set->callback([&action, args, delays] {
    const TimesValues values = parse_times(*args, delays, "power-on-delay set");
    action = [values](CommandContext& context) {
      const bool confirmed = write_power_on_delays(context.board(), values.first, values.second, values.flags);
      Report written = written_times(board_model::kPowerOnDelays, values);
      // The board confirms only when asked to; without bit 0 there is nothing to show.
      const Report confirmation = Report().add("confirmed", "Confirmed", confirmed, confirmed ? "yes" : "no");
      // With --flags 1 the JSON holds both delays, the flags and the confirmation; with --flags 2,
      // or none, it holds the delays and the flags alone.
      if (values.flags & 1u) written.append(confirmation);
      if (context.json()) {
        context.print(written);
      } else if (values.flags & 1u) {
        // Plain output gives the confirmation alone, so without bit 0 the write prints nothing
        // here.
        context.print(confirmation);
      }
    };
  });
}

// Both subcommands send a pulse length along with the switch. The report is built from what
// set_pc_reset returns, not from the number typed: the 0 sent by default would say nothing of the
// length in force.
void add_pc_reset(CLI::App& app, CommandAction& action) {
  CLI::App* pc_reset = add_command(app, "pc-reset", "Enable or disable the board's reset of the PC",
                                   "  tarvikctl pc-reset enable\n  tarvikctl pc-reset enable 500\n"
                                   "  tarvikctl pc-reset disable");
  for (const bool enable : {true, false}) {
    const char* name = enable ? "enable" : "disable";
    // Made inside the loop, so that enable and disable each have their own text for PULSE.
    auto pulse = std::make_shared<std::string>("0");
    CLI::App* command = add_command(
        *pc_reset, name,
        std::string(enable ? "Enable" : "Disable") + " the PC reset and show the reset pulse length the board keeps",
        std::string("  tarvikctl pc-reset ") + name + "\n  tarvikctl pc-reset " + name + " 500 --json");
    add_value(*command, "PULSE", *pulse,
              "new reset pulse length in ms, " + range_of(fields::kPcResetPulse) + "; 0 (the default) keeps it");
    command->callback([&action, enable, pulse] {
      // The default "0" takes the same path as typed text; 65536 is refused here, before the
      // action is stored.
      const std::uint32_t sent = parse_field(fields::kPcResetPulse, *pulse);
      action = [enable, sent](CommandContext& context) {
        context.print(report_pc_reset(set_pc_reset(context.board(), enable, sent)));
      };
    });
  }
}

void add_reset_count(CLI::App& app, CommandAction& action) {
  // The default is made from WD_RESET_COUNT_READ, the option the status report also sends, so a
  // run without --option leaves the count as it is.
  auto option = std::make_shared<std::string>(std::to_string(WD_RESET_COUNT_READ));
  CLI::App* command = add_command(app, "reset-count", "Show how many times the board has reset the PC",
                                  "  tarvikctl reset-count\n  tarvikctl reset-count --option 1   (read, then clear)");
  add_value(*command, "--option", *option,
            "option byte sent with the request, " + range_of(fields::kResetCountOption) +
                ": 1 reads and then clears the count, anything else reads (default 0)");
  command->callback([&action, option] {
    // The parser takes decimal or hex, so 1 and 0x01 send the same byte, the one that clears the
    // count after the read.
    const std::uint32_t sent = parse_field(fields::kResetCountOption, *option);
    action = [sent](CommandContext& context) {
      context.print(report_reset_count(read_reset_count(context.board(), sent)));
    };
  });
}

}  // namespace

// Adds the four commands to app. They all write to the one action, which holds the chosen
// command's work once parsing has run its callback.
void add_watchdog_commands(CLI::App& app, CommandAction& action) {
  add_watchdog(app, action);
  add_power_on_delay(app, action);
  add_pc_reset(app, action);
  add_reset_count(app, action);
}

}  // namespace tarvikctl
