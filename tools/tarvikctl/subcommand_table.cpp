// Every subcommand of tarvikctl, one row each, in the order of the help: what it is called, its
// help, its arguments, the board calls it makes and what it shows.
#include <string>

#include "board_model.h"
#include "metrics.h"
#include "report_values.h"
#include "service_command.h"
#include "subcommand.h"
#include "summary_commands.h"
#include "value_format.h"

namespace tarvik::tarvikctl {
namespace {

using nlohmann::json;

// The parsers have already held every value to its field, so it fits an int32_t as it is.
std::int32_t arg(const json& value) {
  // A null, which stands for an optional value left out, is no number and makes get throw.
  // Functions for rows with an optional value therefore test for null before they call this.
  return static_cast<std::int32_t>(value.get<std::uint32_t>());
}

// The values are ignored, not checked to be empty, so the array with one null that reading()
// passes by default does no harm to the rows that use this.
json no_arguments(const Values&) {
  return json::array();
}

// Each value is one argument of the call.
json values_as_they_are(const Values& values) {
  // Starts as an empty array because a default json is null: with no values the loop adds nothing,
  // and the call would get null instead of an empty list.
  json arguments = json::array();
  // The order of the row's arguments is the order of the call's, so the two must be changed
  // together. For "watchdog set 60 30" the call gets 60, 30 and the default flags 0.
  for (const json& value : values) arguments.push_back(arg(value));
  return arguments;
}

// WD_ENABLE or WD_DISABLE first, then the values.
template <std::int32_t Switch>
json switch_then_values(const Values& values) {
  // The switch is a template argument because BoardRequest holds a plain function pointer, which a
  // lambda with a capture could not become. "pc-reset enable 500" gives WD_ENABLE, 500; "watchdog
  // enable", which has no arguments, gives WD_ENABLE alone.
  json arguments = json::array({Switch});
  for (const json& value : values) arguments.push_back(arg(value));
  return arguments;
}

// Reports the state that was asked for, not one read back: neither the outputs nor the values are
// looked at. The rows mark it Shown::Written, so it appears with --json only. The key is the one
// info uses for the same state.
template <bool Enabled>
Report watchdog_switched(const json&, const Values&) {
  Report report;
  return add_yes_no(report, "watchdog_enabled", "Watchdog enabled", Enabled);
}

// Shared by both pc-reset rows, as disabling sends a pulse length too. The default text "0" means
// that switch_then_values finds a number here even when PULSE is left out, never a null.
Argument pulse_argument() {
  return number_argument("PULSE", fields::kPcResetPulse, Presence::Defaulted, "new reset pulse length in ms",
                         "; 0 (the default) keeps it", "0");
}

// A stored setting is read when no new value is given, and written when one is.
json get_set_number(const Values& values) {
  // The test is for null, not for zero, so a 0 given on the command line is a write of 0. at()
  // throws on an empty array, so the caller has to pass the null for a value left out, as
  // reading() does by default.
  const bool write = !values.at(0).is_null();
  // "udp-port 8000" sends WD_GETSET_WRITE, 8000; "udp-port" alone sends WD_GETSET_READ, 0. The 0
  // only fills the place of the value, since the call takes two arguments either way.
  return json::array({write ? WD_GETSET_WRITE : WD_GETSET_READ, write ? arg(values[0]) : 0});
}

// The same choice as get_set_number for a setting of eight bytes. The value is itself an array, so
// it is passed on whole and does not go through arg(), which takes a number.
json get_set_bytes(const Values& values) {
  const bool write = !values.at(0).is_null();
  // A read still sends an array of eight zeros, so the argument has the same shape in both cases.
  // The vector is wrapped in json because both branches of the conditional must give one type.
  return json::array({write ? WD_GETSET_WRITE : WD_GETSET_READ, write ? values[0] : json(std::vector<int>(8, 0))});
}

// Serves both directions: ip get passes the board's outputs and ip set the values it sent, and in
// both each address is an array of four bytes. first is the index of address 1; the two after it
// must follow directly.
Report ip_addresses(const json& values, std::size_t first) {
  Report report;
  for (std::size_t i = 0; i < 3; ++i) {
    // Keys and labels count from 1 while the index counts from 0, so element first + 0 becomes
    // address_1 and element first + 2 becomes address_3.
    const std::string number = std::to_string(i + 1);
    add_text(report, "address_" + number, "IP address " + number, format_ipv4(bytes<4>(values, first + i)));
  }
  return report;
}

// The board answers the pulse length it keeps, in ms.
Report reset_pulse(const json& outputs, const Values&) {
  // Taken from the answer, not from PULSE: after "pc-reset enable", which sends 0, this is the
  // length already stored.
  const std::int32_t pulse_ms = integer(outputs, 0);
  // JSON gets the bare number, with the unit in its key, and the text gets the unit after it: 500
  // and "500 ms".
  return Report().add("reset_pulse_ms", "Reset pulse", pulse_ms, std::to_string(pulse_ms) + " ms");
}

// Both times and the flags 0 are the bytes of a read: the board would change nothing.
std::string times_refusal(std::string_view path, const Values& values, const std::vector<std::string>&) {
  // Indexes 0 to 2 are the two times and the flags, in the order times_arguments lays them out.
  // Both rows with this refusal build their arguments there, and none of the three is optional, so
  // each is a number.
  if (!board_model::times_write_reads(values[0].get<std::uint32_t>(), values[1].get<std::uint32_t>(),
                                      values[2].get<std::uint32_t>())) {
    // An empty reason lets the command go ahead.
    return "";
  }
  // The path comes from the row, so one function words the refusal for "watchdog set" and for
  // "power-on-delay set". The zeros are written into the text because the times are 0 whenever it
  // is shown.
  return std::string(path) +
         " 0 0 would not write: the board takes a request whose values and flags are all 0 as a read, "
         "and changes nothing. Give a time that is not 0, or --flags with a bit set";
}

// The values a times command wrote, keyed as the read shows them.
template <std::size_t Count>
Report written_times(const std::array<board_model::Quantity, Count>& names, const Values& values) {
  // Uses just the first two quantities of the table, so the two that can be set must stay at its
  // front, in the order of the command's arguments. Count has to be at least 2; later entries,
  // such as those watchdog get shows as well, are left out.
  Report report;
  report.add(std::string(names[0].key), std::string(names[0].label), values[0].get<std::uint32_t>());
  report.add(std::string(names[1].key), std::string(names[1].label), values[1].get<std::uint32_t>());
  // The flags are sent with the times but are not among the quantities, so their key and label are
  // given here.
  return report.add("flags", "Flags", values[2].get<std::uint32_t>());
}

// Fixes the layout that values_as_they_are, times_refusal, written_times and set_power_on_delays
// index into: first time, second time, flags. names holds the words shown on the command line,
// while the help text comes from each field's own name.
std::vector<Argument> times_arguments(const NumberField& first, const NumberField& second,
                                      const std::array<std::string, 2>& names) {
  return {number_argument(names[0], first, Presence::Required, std::string(first.name)),
          number_argument(names[1], second, Presence::Required, std::string(second.name)),
          number_argument("--flags", fields::kTimesFlags, Presence::Defaulted, "flags byte sent with the times",
                          " (default 0)", "0")};
}

// The board confirms only when bit 0 of the flags asks it to; without it there is nothing to show
// a person.
void set_power_on_delays(CommandContext& context, const Values& values) {
  // A run function of its own, since what is shown depends on a bit of the flags, which the two
  // choices of Shown cannot express. The values have passed times_refusal by now, so this request
  // is not one that the board takes as a read.
  const bool confirmed = integer(context.board().call("WD_SetPowerOnDlyTimes", values_as_they_are(values)), 0) != 0;
  // Looks at bit 0 alone: flags 1 and 3 ask for a confirmation, flags 0 and 2 do not.
  const bool asked = (values[2].get<std::uint32_t>() & 1u) != 0;
  Report written = written_times(board_model::kPowerOnDelays, values);
  Report confirmation;
  add_yes_no(confirmation, "confirmed", "Confirmed", confirmed);
  // The key "confirmed" is in the JSON only when a confirmation was asked for. A script can thus
  // tell a missing answer, no key, from a refused one, false.
  if (asked) written.append(confirmation);
  // With --json the values sent are printed in any case. "power-on-delay set 5 10 --json" gives
  // both delays and the flags, and adding --flags 1 gives "confirmed" as well.
  if (context.json()) {
    context.print(written);
  } else if (asked) {
    // A person sees the one row with the board's answer. Without --json and with bit 0 clear
    // neither branch runs, and the command prints nothing.
    context.print(confirmation);
  }
}

// Used by both ip rows but at different places: it is value 0 of ip get and value 3 of ip set,
// after the three addresses. Their request functions index it accordingly.
Argument selector_argument() {
  return number_argument("--selector", fields::kIpSelector, Presence::Defaulted, "selector byte", " (default 1)", "1");
}

// For the settings that get_set_number handles. Presence::Optional is what makes a missing VALUE a
// null, and so a read; with a default instead, each call would write.
Argument setting_argument(const NumberField& field, const std::string& help) {
  return number_argument("VALUE", field, Presence::Optional, help);
}

// Built before main() runs; nothing reads it earlier.
const std::vector<Subcommand> kSubcommands{
    {.path = "status",
     .description = "Show everything that can be read without changing the board",
     .examples = "  tarvikctl status\n  tarvikctl --simulate status\n  tarvikctl status --json",
     .run = [](CommandContext& context, const Values&) { context.print(status_report(context.board())); }},
    {.path = "metrics",
     .description = "Print the board's readings in the Prometheus text format, for the node exporter's textfile "
                    "collector. If the board fails, the page says tarvik_up 0, the failure goes to stderr and the "
                    "exit status is still 0",
     .examples = "  tarvikctl metrics --output /var/lib/prometheus/node-exporter/tarvik.prom\n"
                 "  tarvikctl --simulate metrics",
     .arguments = {path_argument("--output",
                                 "Write the page into FILE instead of standard output, replacing it in one step (a "
                                 "temporary file in the same folder, then a rename)")},
     .run =
         [](CommandContext& context, const Values& values) {
           // A missing --output is null and becomes the empty name, which print_metrics takes as
           // standard output. A user cannot type that case, since path_argument refuses an empty
           // name.
           print_metrics(context, values[0].is_null() ? std::string() : values[0].get<std::string>());
         }},
    {.path = "version",
     .description = "Show the versions of the tool, the library and the D2XX library; the last needs no board",
     .examples = "  tarvikctl version\n  tarvikctl version --json",
     .run = [](CommandContext& context, const Values&) { print_versions(context); }},
    {.path = "service",
     .description =
         "Show the state of tarvikd, the service that keeps the board's watchdog fed: healthy or which "
         "check fails since when, armed, board connected, its tickles and failures. Asks tarvikd, not the board",
     .examples =
         "  tarvikctl service\n  tarvikctl service --json\n  tarvikctl --socket /tmp/tarvik/tarvikd.sock service",
     .run = [](CommandContext& context, const Values&) { print_service_state(context); }},

    {.path = "info",
     .description = "Show the fields of the board's device info record and its MAC address",
     .examples = "  tarvikctl info\n  tarvikctl info --json",
     .requests = {{"WD_GetDeviceInfo", no_arguments}, {"WD_GetMacAddress", no_arguments}},
     .report =
         [](const json& outputs, const Values&) {
           // flags A, info byte, info word, info signed word, flags B, then the MAC.
           const std::int32_t flags_b = integer(outputs, 4);
           // The outputs of both requests lie in one array: WD_GetDeviceInfo fills indexes 0 to 4
           // and WD_GetMacAddress index 5. Swapping the requests would shift every index used
           // here.
           Report report;
           report.add("firmware_revision", "Firmware revision", integer(outputs, 1));
           report.add("serial_number", "Serial number", integer(outputs, 2));
           report.add("calibration_word", "Calibration word", integer(outputs, 3));
           // Index 5 is one output that is itself an array of six bytes, so bytes<6> reads inside
           // that element and not elements 5 to 10.
           add_text(report, "mac", "MAC address", format_mac(bytes<6>(outputs, 5)));
           // The metrics page looks up "mac", "watchdog_enabled" and "pc_reset_enabled" in this
           // report's JSON with at(), which throws on a missing key, so a renamed key has to be
           // changed there too.
           add_yes_no(report, "watchdog_enabled", "Watchdog enabled", (flags_b & WD_FLAGS_B_WATCHDOG_ON) != 0);
           add_yes_no(report, "pc_reset_enabled", "PC reset enabled", (flags_b & WD_FLAGS_B_PC_RESET_ON) != 0);
           add_hex(report, "flags_a", "Flags A", integer(outputs, 0));
           // The whole byte is shown beside the two bits decoded from it above, so that its other
           // bits can be read as well.
           return add_hex(report, "flags_b", "Flags B", flags_b);
         }},
    {.path = "temp",
     .description = "Show the board's temperature and tickle state",
     .examples = "  tarvikctl temp\n  tarvikctl temp --json",
     .requests = {{"WD_GetTempTickle", no_arguments}},
     .report =
         [](const json& outputs, const Values&) {
           // Already in whole degrees, with the stored offset included, so nothing is converted
           // here. It can be negative, which the signed integer() keeps.
           const std::int32_t temperature = integer(outputs, 0);
           const bool tickle = integer(outputs, 1) != 0;
           const std::int32_t previous_ms = integer(outputs, 2);
           Report report;
           // The metrics page reads "temperature_celsius" and "previous_request_ms" from the JSON
           // as numbers, so the units belong in the text form alone.
           report.add("temperature_celsius", "Temperature", temperature, std::to_string(temperature) + " degrees C");
           // Both describe the valid request before this one: another host's, or this tool's own.
           report.add("tickle", "Tickled", tickle,
                      tickle ? "yes, by a request less than 1 s before" : "no request in the second before");
           // The count stops at 0xFFFF, 65535 ms, so that value means at least this long ago. 1500
           // is shown as "1500 ms ago" and 65535 as "65535 ms ago or more"; the JSON has the bare
           // 65535 without that hint.
           return report.add("previous_request_ms", "Previous request", previous_ms,
                             std::to_string(previous_ms) + " ms ago" + (previous_ms == 0xFFFF ? " or more" : ""));
         }},

    {.path = "watchdog",
     .description = "Read or set the watchdog time-out and re-arm time; enable or disable the watchdog",
     .examples = "  tarvikctl watchdog get\n  tarvikctl watchdog set 60 30\n  tarvikctl watchdog enable"},
    {.path = "watchdog get",
     .description = "Show the watchdog's time-out, re-arm time and countdown, and the board's up time, in seconds",
     .examples = "  tarvikctl watchdog get --json",
     .requests = {{"WD_GetWdogTimes", no_arguments}},
     .report = [](const json& outputs, const Values&) { return quantities(board_model::kWatchdogTimes, outputs); }},
    {.path = "watchdog set",
     .description = "Set the time-out (without a valid request for this long, the enabled watchdog resets "
                    "the PC) and the re-arm time (how long it waits after a reset), in seconds. Every valid "
                    "request to the board tickles the watchdog",
     .examples = "  tarvikctl watchdog set 60 30\n  tarvikctl watchdog set 60 30 --flags 0x01",
     .arguments = times_arguments(fields::kWatchdogTimeout, fields::kWatchdogRearm, {"TIMEOUT", "REARM"}),
     .requests = {{"WD_SetWdogTimes", values_as_they_are}},
     .report = [](const json&, const Values& values) { return written_times(board_model::kWatchdogTimes, values); },
     .shown = Shown::Written,
     .refusal = times_refusal},
    {.path = "watchdog enable",
     .description = "Enable the watchdog; its countdown starts again from the time-out",
     .examples = "  tarvikctl watchdog enable",
     .requests = {{"WD_EnableDisable", switch_then_values<WD_ENABLE>}},
     .report = watchdog_switched<true>,
     .shown = Shown::Written},
    {.path = "watchdog disable",
     .description = "Disable the watchdog",
     .examples = "  tarvikctl watchdog disable",
     .requests = {{"WD_EnableDisable", switch_then_values<WD_DISABLE>}},
     .report = watchdog_switched<false>,
     .shown = Shown::Written},

    {.path = "power-on-delay",
     .description = "Read or set the two power-on delay times, in seconds",
     .examples = "  tarvikctl power-on-delay get\n  tarvikctl power-on-delay set 5 10"},
    {.path = "power-on-delay get",
     .description = "Show the two power-on delay times, in seconds",
     .examples = "  tarvikctl power-on-delay get --json",
     .requests = {{"WD_GetPowerOnDlyTimes", no_arguments}},
     .report = [](const json& outputs, const Values&) { return quantities(board_model::kPowerOnDelays, outputs); }},
    {.path = "power-on-delay set",
     .description = "Set the two power-on delay times, in seconds. With bit 0 of --flags set, the board's "
                    "confirmation is shown",
     .examples = "  tarvikctl power-on-delay set 5 10\n  tarvikctl power-on-delay set 5 10 --flags 1",
     .arguments = times_arguments(fields::kPowerOnDelay1, fields::kPowerOnDelay2, {"DELAY1", "DELAY2"}),
     .refusal = times_refusal,
     .run = set_power_on_delays},

    {.path = "pc-reset",
     .description = "Enable or disable the board's reset of the PC",
     .examples = "  tarvikctl pc-reset enable\n  tarvikctl pc-reset enable 500\n  tarvikctl pc-reset disable"},
    {.path = "pc-reset enable",
     .description = "Enable the PC reset and show the reset pulse length the board keeps",
     .examples = "  tarvikctl pc-reset enable\n  tarvikctl pc-reset enable 500 --json",
     .arguments = {pulse_argument()},
     .requests = {{"WD_EnableDisablePcReset", switch_then_values<WD_ENABLE>}},
     .report = reset_pulse},
    {.path = "pc-reset disable",
     .description = "Disable the PC reset and show the reset pulse length the board keeps",
     .examples = "  tarvikctl pc-reset disable\n  tarvikctl pc-reset disable 500 --json",
     .arguments = {pulse_argument()},
     .requests = {{"WD_EnableDisablePcReset", switch_then_values<WD_DISABLE>}},
     .report = reset_pulse},
    {.path = "reset-count",
     .description = "Show how many times the board has reset the PC",
     .examples = "  tarvikctl reset-count\n  tarvikctl reset-count --option 1   (read, then clear)",
     .arguments = {number_argument(
         "--option", fields::kResetCountOption, Presence::Defaulted, "option byte sent with the request",
         ": 1 reads and then clears the count, anything else reads (default 0)", std::to_string(WD_RESET_COUNT_READ))},
     .requests = {{"WD_GetResetCount", values_as_they_are}},
     .report = [](const json& outputs,
                  const Values&) { return Report().add("reset_count", "Reset count", integer(outputs, 0)); }},

    {.path = "inputs",
     .description = "Show the analog and the digital input",
     .examples = "  tarvikctl inputs\n  tarvikctl inputs --select 1 --json",
     .arguments = {number_argument("--select", fields::kInputSelect, Presence::Defaulted, "input select byte",
                                   " (default 0)", "0")},
     .requests = {{"WD_GetAnalogDigitalIn", values_as_they_are}},
     .report =
         [](const json& outputs, const Values&) {
           Report report;
           // The metrics page reads both "analog" and "digital" as numbers, so their JSON form has
           // to stay numeric even though the text of the second is hexadecimal. It also passes the
           // select byte 0 itself, since values_as_they_are cannot take a null.
           report.add("analog", "Analog input", integer(outputs, 0));
           return add_hex(report, "digital", "Digital input", integer(outputs, 1));
         }},
    {.path = "relay",
     .description = "Send a request byte to the auxiliary relay and show whether it is energised: "
                    "0 releases it, 1 energises it, 2 energises it for the stored relay pulse, any "
                    "other value only reads",
     .examples = "  tarvikctl relay 1\n  tarvikctl relay 3 --json   (read only)",
     .arguments = {number_argument("REQUEST", fields::kRelayRequest, Presence::Required, "relay request byte")},
     .requests = {{"WD_GetSetAuxRelay", values_as_they_are}},
     .report =
         [](const json& outputs, const Values&) {
           Report report;
           // The state comes from the board's answer, whatever was requested, and any value but 0
           // counts as energised. The helper gives a reference to the local report, but the lambda
           // returns a Report by value, so a copy leaves the function.
           return add_yes_no(report, "relay_energised", "Relay energised", integer(outputs, 0) != 0);
         }},
    {.path = "buzzer",
     .description = "Read or drive the buzzer",
     .examples = "  tarvikctl buzzer get\n  tarvikctl buzzer set 1 0 0"},
    {.path = "buzzer get",
     .description = "Show the buzzer's mode and its stored on-time",
     .examples = "  tarvikctl buzzer get --json",
     .requests = {{"WD_GetBuzzer", no_arguments}},
     .report =
         [](const json& outputs, const Values&) {
           // The mode is output 0 and the stored on-time output 1. Its number goes into the JSON
           // unchanged; the name is for the text only.
           const std::int32_t mode = integer(outputs, 0);
           const std::string_view name = board_model::buzzer_mode_name(mode);
           Report report;
           // A mode without a name gives an empty string and is then shown as its number alone,
           // without a pair of empty brackets.
           report.add("buzzer_mode", "Buzzer mode", mode,
                      std::to_string(mode) + (name.empty() ? "" : " (" + std::string(name) + ")"));
           // The JSON value is the count of 10 ms units, as the key says, and the text works it
           // out: 20 becomes "20 x 10 ms (200 ms)".
           return add_units(report, "buzzer_on_time_10ms", "Buzzer on-time", integer(outputs, 1),
                            board_model::kBuzzerTimeUnitMs);
         }},
    {.path = "buzzer set",
     .description = "Send the buzzer a mode (1 on, 2 off, 3 beep) and the beep's on-time and off-time in "
                    "10 ms units",
     .examples = "  tarvikctl buzzer set 1 0 0\n  tarvikctl buzzer set 3 20 80   (beep 0.2 s every second)",
     .arguments = {number_argument("MODE", fields::kBuzzerBytes[0], Presence::Required,
                                   std::string(fields::kBuzzerBytes[0].name)),
                   number_argument("ON_TIME", fields::kBuzzerBytes[1], Presence::Required,
                                   std::string(fields::kBuzzerBytes[1].name)),
                   number_argument("OFF_TIME", fields::kBuzzerBytes[2], Presence::Required,
                                   std::string(fields::kBuzzerBytes[2].name))},
     .requests = {{"WD_SetBuzzer", values_as_they_are}},
     .report =
         [](const json&, const Values& values) {
           // Repeats what was sent, in raw 10 ms counts. The off-time appears here but not in
           // buzzer get, whose answer has no such field. The chain works on a temporary Report,
           // which is copied into the return value before it is destroyed.
           return Report()
               .add("buzzer_mode", "Buzzer mode", values[0].get<std::uint32_t>())
               .add("buzzer_on_time_10ms", "Buzzer on-time", values[1].get<std::uint32_t>())
               .add("buzzer_off_time_10ms", "Buzzer off-time", values[2].get<std::uint32_t>());
         },
     .shown = Shown::Written,
     .refusal =
         [](std::string_view, const Values& values, const std::vector<std::string>& typed) {
           // Returns std::string() and not "", because a lambda with two return statements must
           // give the same type in both. The empty string lets the command go ahead.
           if (!board_model::buzzer_write_reads(values[0].get<std::uint32_t>())) return std::string();
           // Quotes the mode as it was typed, not as it was parsed, so a mode given as 0x04
           // appears as 0x04 in the message.
           return "buzzer set " + typed[0] +
                  " would not write: the board acts on the modes 1 (on), 2 (off) and 3 (beep) only and takes "
                  "any other as a read";
         }},
    // The offset goes in as degrees, -16 to 15, and travels as its 5-bit two's complement.
    {.path = "temp-offset",
     .description = "Show the stored temperature offset, or store a new one: degrees added to the "
                    "sensor's reading, kept as a 5-bit two's complement number (-16 to 15)",
     .examples = "  tarvikctl temp-offset\n  tarvikctl temp-offset -3",
     .arguments = {signed_argument("DEGREES", fields::kTempOffset, "new offset in degrees C",
                                   " (the board keeps its 5-bit two's complement)")},
     .requests = {{"WD_GetSetNvTempOffset",
                   [](const Values& values) {
                     // Does not use get_set_number, because the value is signed: arg() reads an
                     // unsigned number and would turn -3 into a huge one. As there, null means a
                     // read and a given 0 is a write of 0.
                     const bool write = !values.at(0).is_null();
                     // The value is read as an int and cut to five bits: -3 becomes 32 - 3 = 29
                     // (0x1D), -16 becomes 16 (0x10), and 15 stays 15.
                     const std::uint32_t bits = write ? board_model::temp_offset_bits(values[0].get<int>()) : 0;
                     return json::array({write ? WD_GETSET_WRITE : WD_GETSET_READ, static_cast<std::int32_t>(bits)});
                   }}},
     .report =
         [](const json& outputs, const Values&) {
           // The board answers the five bits, not degrees, both after a read and after a write.
           // They are turned back here, so 29 is shown as -3.
           const std::int32_t offset = integer(outputs, 0);
           const int degrees = board_model::temp_offset_degrees(offset);
           // The JSON gets the signed degrees, the same form the command line takes, while the
           // stored bits are in the text only.
           return Report().add("temp_offset_celsius", "Temperature offset", degrees,
                               std::to_string(degrees) + " degrees C (5 bits stored: " +
                                   format_hex_byte(static_cast<std::uint32_t>(offset)) + ")");
         }},
    {.path = "relay-pulse",
     .description = "Show the stored relay pulse length (in 100 ms), or store a new one",
     .examples = "  tarvikctl relay-pulse\n  tarvikctl relay-pulse 10   (1 s)",
     .arguments = {setting_argument(fields::kRelayPulse, "new pulse in 100 ms")},
     .requests = {{"WD_GetSetNvRelayPulse", get_set_number}},
     .report =
         [](const json& outputs, const Values&) {
           Report report;
           // The JSON keeps the count that the command takes back, and the text adds the length:
           // 10 becomes "10 x 100 ms (1000 ms)".
           return add_units(report, "relay_pulse_100ms", "Relay pulse", integer(outputs, 0),
                            board_model::kRelayPulseUnitMs);
         }},
    {.path = "usb-suspend",
     .description = "Show the USB suspend mode and the one before, or set a new one",
     .examples = "  tarvikctl usb-suspend\n  tarvikctl usb-suspend 1",
     .arguments = {setting_argument(fields::kUsbSuspendMode, "new mode")},
     .requests = {{"WD_GetSetUsbSuspendMode", get_set_number}},
     .report =
         [](const json& outputs, const Values&) {
           Report report;
           // Output 0 is the mode now and output 1 the one before it. Both are shown after a write
           // too, as the row shows the board's answer.
           add_hex(report, "suspend_mode", "USB suspend mode", integer(outputs, 0));
           return add_hex(report, "previous_suspend_mode", "Previous suspend mode", integer(outputs, 1));
         }},
    {.path = "user-code",
     .description = "Show the stored 8-byte USB user code, or store a new one",
     .examples = "  tarvikctl user-code\n  tarvikctl user-code 0011223344556677",
     .arguments = {bytes_argument("BYTES", "USB user code", Presence::Optional)},
     .requests = {{"WD_GetSetNvUsbUserCode", get_set_bytes}},
     .report =
         [](const json& outputs, const Values&) {
           Report report;
           // Output 0 is a single element holding all eight bytes; bytes<8> would throw on a
           // shorter one. They are printed in the form the command accepts, so what is shown can
           // be given back as BYTES.
           return add_text(report, "user_code", "USB user code", format_hex_bytes(bytes<8>(outputs, 0)));
         }},

    {.path = "ether-allowed",
     .description = "Show the 8 Ethernet-allowed bytes, or store new ones",
     .examples = "  tarvikctl ether-allowed\n  tarvikctl ether-allowed 0001020304050607",
     .arguments = {bytes_argument("BYTES", "Ethernet allowed", Presence::Optional)},
     .requests = {{"WD_GetSetEtherAllowed", get_set_bytes}},
     .report =
         [](const json& outputs, const Values&) {
           Report report;
           // Works like user-code: get_set_bytes sends eight zeros with a read, and this row shows
           // the bytes the board answers, not the ones typed.
           return add_text(report, "ether_allowed", "Ethernet allowed", format_hex_bytes(bytes<8>(outputs, 0)));
         }},
    {.path = "ip",
     .description = "Read or set the board's three IPv4 addresses",
     .examples = "  tarvikctl ip get\n  tarvikctl ip set 192.168.1.20 255.255.255.0 192.168.1.1"},
    {.path = "ip get",
     .description = "Show the three addresses. Bit 0 of the selector picks which set the board's "
                    "answer gives: 1 the first, 0 the second",
     .examples = "  tarvikctl ip get\n  tarvikctl ip get --selector 0 --json",
     .arguments = {selector_argument()},
     // The last argument is reserved: the library never reads it.
     .requests = {{"WD_GetIpAddresses",
                   [](const Values& values) {
                     // arg() takes no null, so code that gets this report through reading() has to
                     // pass a selector itself. On the command line the default 1 fills it in.
                     return json::array({arg(values[0]), 0});
                   }}},
     .report = [](const json& outputs, const Values&) { return ip_addresses(outputs, 0); }},
    {.path = "ip set",
     .description = "Set the three addresses; the selector goes to the board unchanged: bit 0 picks the set "
                    "(1 or 0), bit 7 must be clear",
     .examples = "  tarvikctl ip set 192.168.1.20 255.255.255.0 192.168.1.1",
     .arguments = {ipv4_argument("ADDRESS1", "IP address 1", "IPv4 address 1, a.b.c.d"),
                   ipv4_argument("ADDRESS2", "IP address 2", "IPv4 address 2, a.b.c.d"),
                   ipv4_argument("ADDRESS3", "IP address 3", "IPv4 address 3, a.b.c.d"), selector_argument()},
     .requests = {{"WD_SetIpAddresses",
                   [](const Values& values) {
                     // The selector is typed last but sent first, so the values are reordered
                     // here. The addresses pass through as arrays of four bytes, without arg(),
                     // and the closing 0 is a constant that no argument sets.
                     return json::array({arg(values[3]), values[0], values[1], values[2], 0});
                   }}},
     .report =
         [](const json&, const Values& values) {
           // The selector is put before the addresses, as in the call, although it is value 3.
           Report written = Report().add("selector", "Selector", values[3].get<std::uint32_t>());
           // Values 0 to 2 are the addresses, laid out like the outputs of ip get, so the same
           // function gives them the same keys.
           return written.append(ip_addresses(values, 0));
         },
     .shown = Shown::Written,
     .refusal =
         [](std::string_view, const Values& values, const std::vector<std::string>& typed) {
           // Tests the selector alone, whatever the addresses are. 0x81 has bit 7 set (128 + 1)
           // and is refused, while 1 and 0 pass. The default 1 can never lead here.
           if (!board_model::ip_write_reads(values[3].get<std::uint32_t>())) return std::string();
           // typed[3] is the selector's own text, so the message shows 0x81 and not 129.
           return "ip set --selector " + typed[3] +
                  " would not write: the board takes a selector with bit 7 (0x80) set as a read, and "
                  "changes nothing. Use 1 or 0";
         }},
    {.path = "udp-port",
     .description = "Show the stored UDP port number, or store a new one",
     .examples = "  tarvikctl udp-port\n  tarvikctl udp-port 8000",
     .arguments = {setting_argument(fields::kUdpPort, "new port")},
     .requests = {{"WD_GetSetNvUdpPortNum", get_set_number}},
     .report = [](const json& outputs,
                  const Values&) { return Report().add("udp_port", "UDP port", integer(outputs, 0)); }},
    {.path = "ether-reset",
     .description = "Ask the board to reset or reboot its Ethernet side",
     .examples = "  tarvikctl ether-reset\n  tarvikctl ether-reset --action 2",
     .arguments = {number_argument("--action", fields::kEthernetAction, Presence::Defaulted, "action byte",
                                   " (default 1)", "1")},
     .requests = {{"WD_ResetRebootEthernet", values_as_they_are}},
     .report = [](const json&,
                  const Values& values) { return Report().add("action", "Action", values[0].get<std::uint32_t>()); },
     .shown = Shown::Written},
};

}  // namespace

// Rows can be held by reference for the whole run, as the vector is constant and never grows. It
// must not be called while another source file's static objects are being built: C++ sets no order
// between files, so the table might not exist yet.
const std::vector<Subcommand>& subcommands() {
  return kSubcommands;
}

}  // namespace tarvik::tarvikctl
