// inputs, relay, buzzer and the stored settings: temp-offset, relay-pulse, user-code, usb-suspend.
#include <memory>

#include "board_model.h"
#include "command_line.h"
#include "reading_reports.h"
#include "setting_commands.h"
#include "value_fields.h"

namespace tarvikctl {
namespace {

// Registers the commands for the inputs, relay, buzzer and stored settings, each in two stages.
// While the command line is parsed, a command's callback turns its argument texts into numbers and
// stores a lambda in action; main runs that lambda afterwards, and only there is the board used.
// The texts live in shared_ptrs that the callbacks capture, because the parser fills them after
// the add function has returned. The lambda for the board captures the converted numbers by value
// and so no longer depends on the texts.
void add_inputs(CLI::App& app, CommandAction& action) {
  // Without --select the text stays "0" and goes through the same conversion as a typed value.
  auto select = std::make_shared<std::string>("0");
  CLI::App* command = add_command(app, "inputs", "Show the analog and the digital input",
                                  "  tarvikctl inputs\n  tarvikctl inputs --select 1 --json");
  add_value(*command, "--select", *select, "input select byte, " + range_of(fields::kInputSelect) + " (default 0)");
  command->callback([&action, select] {
    const std::uint32_t sent = parse_field(fields::kInputSelect, *select);
    action = [sent](CommandContext& context) { context.print(report_inputs(read_inputs(context.board(), sent))); };
  });
}

// REQUEST is required, unlike --select: reading the relay also means sending a byte, so there is
// no default that could switch it unasked.
void add_relay(CLI::App& app, CommandAction& action) {
  auto request = std::make_shared<std::string>();
  CLI::App* command = add_command(app, "relay",
                                  "Send a request byte to the auxiliary relay and show whether it is energised: "
                                  "0 releases it, 1 energises it, 2 energises it for the stored relay pulse, any "
                                  "other value only reads",
                                  "  tarvikctl relay 1\n  tarvikctl relay 3 --json   (read only)");
  add_value(*command, "REQUEST", *request, "relay request byte, " + range_of(fields::kRelayRequest))->required();
  command->callback([&action, request] {
    const std::uint32_t sent = parse_field(fields::kRelayRequest, *request);
    action = [sent](CommandContext& context) { context.print(report_relay(drive_relay(context.board(), sent))); };
  });
}

// The parent gets no callback here; only get and set store an action. main treats an action left
// empty as a usage error.
void add_buzzer(CLI::App& app, CommandAction& action) {
  CLI::App* buzzer =
      add_command(app, "buzzer", "Read or drive the buzzer", "  tarvikctl buzzer get\n  tarvikctl buzzer set 1 0 0");
  add_command(*buzzer, "get", "Show the buzzer's mode and its stored on-time", "  tarvikctl buzzer get --json")
      ->callback([&action] {
        action = [](CommandContext& context) { context.print(report_buzzer(read_buzzer(context.board()))); };
      });

  // One index ties together the text, its name and its field: 0 is the mode, 1 the on-time, 2 the
  // off-time. The options refer to the array's elements, so the array has to outlive this
  // function.
  auto bytes = std::make_shared<std::array<std::string, 3>>();
  CLI::App* set =
      add_command(*buzzer, "set",
                  "Send the buzzer a mode (1 on, 2 off, 3 beep) and the beep's on-time and off-time in "
                  "10 ms units",
                  "  tarvikctl buzzer set 1 0 0\n  tarvikctl buzzer set 3 20 80   (beep 0.2 s every second)");
  const std::array<const char*, 3> names{"MODE", "ON_TIME", "OFF_TIME"};
  for (std::size_t i = 0; i < bytes->size(); ++i) {
    add_value(*set, names[i], (*bytes)[i],
              std::string(fields::kBuzzerBytes[i].name) + ", " + range_of(fields::kBuzzerBytes[i]))
        ->required();
  }
  set->callback([&action, bytes] {
    std::array<std::uint32_t, 3> sent{};
    for (std::size_t i = 0; i < sent.size(); ++i) {
      sent[i] = parse_field(fields::kBuzzerBytes[i], (*bytes)[i]);
    }
    // A mode can pass parse_field and still be one the board takes as a read. Thrown during
    // parsing, the error reaches main's usage handler before a simulator is started or the action
    // runs.
    if (board_model::buzzer_write_reads(sent[0])) {
      throw UsageError("buzzer set " + (*bytes)[0] +
                       " would not write: the board acts on the modes 1 (on), 2 (off) and 3 (beep) only and takes "
                       "any other as a read");
    }
    action = [sent](CommandContext& context) {
      write_buzzer(context.board(), sent[0], sent[1], sent[2]);
      // The report repeats the bytes sent. The times stay in 10 ms units: for "set 3 20 80" it
      // shows 20 and 80, meaning 200 ms on and 800 ms off.
      context.print_written(Report()
                                .add("buzzer_mode", "Buzzer mode", sent[0])
                                .add("buzzer_on_time_10ms", "Buzzer on-time", sent[1])
                                .add("buzzer_off_time_10ms", "Buzzer off-time", sent[2]));
    };
  });
}

// The offset goes in as degrees, -16 to 15, and travels as its 5-bit two's complement.
void add_temp_offset(CLI::App& app, CommandAction& action) {
  auto text = std::make_shared<std::string>();
  CLI::App* command = add_command(app, "temp-offset",
                                  "Show the stored temperature offset, or store a new one: degrees added to the "
                                  "sensor's reading, kept as a 5-bit two's complement number (-16 to 15)",
                                  "  tarvikctl temp-offset\n  tarvikctl temp-offset -3");
  CLI::Option* value = add_value(
      *command, "DEGREES", *text,
      "new offset in degrees C, " + range_of(fields::kTempOffset) + " (the board keeps its 5-bit two's complement)");
  command->callback([&action, text, value] {
    std::optional<std::uint32_t> bits;
    // Whether DEGREES was given is decided by the option's count, not by the text. Without it bits
    // stays empty and the offset is only shown; with -3 it holds 32 - 3 = 29, binary 11101.
    if (value->count() > 0) bits = board_model::temp_offset_bits(parse_field(fields::kTempOffset, *text));
    action = [bits](CommandContext& context) { context.print(report_temp_offset(temp_offset(context.board(), bits))); };
  });
}

}  // namespace

void add_io_commands(CLI::App& app, CommandAction& action) {
  add_inputs(app, action);
  add_relay(app, action);
  add_buzzer(app, action);
  add_temp_offset(app, action);
  // The settings below share their option handling through helpers. Each passes a lambda taking an
  // optional, so one command serves both to show and to store.
  add_number_setting(app, action,
                     {"relay-pulse", "Show the stored relay pulse length (in 100 ms), or store a new one",
                      "  tarvikctl relay-pulse\n  tarvikctl relay-pulse 10   (1 s)", "new pulse in 100 ms",
                      fields::kRelayPulse, [](BoardSession& board, std::optional<std::uint32_t> value) {
                        return report_relay_pulse(relay_pulse(board, value));
                      }});
  add_number_setting(app, action,
                     {"usb-suspend", "Show the USB suspend mode and the one before, or set a new one",
                      "  tarvikctl usb-suspend\n  tarvikctl usb-suspend 1", "new mode", fields::kUsbSuspendMode,
                      [](BoardSession& board, std::optional<std::uint32_t> value) {
                        return report_usb_suspend(usb_suspend(board, value));
                      }});
  add_bytes_setting(app, action,
                    {"user-code", "Show the stored 8-byte USB user code, or store a new one",
                     "  tarvikctl user-code\n  tarvikctl user-code 0011223344556677", "USB user code",
                     [](BoardSession& board, const std::optional<EightBytes>& code) {
                       return report_user_code(user_code(board, code));
                     }});
}

}  // namespace tarvikctl
