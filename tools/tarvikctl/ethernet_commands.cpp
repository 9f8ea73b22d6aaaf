// ether-allowed, ip, udp-port and ether-reset: the settings of the board's Ethernet side.
#include <memory>

#include "board_model.h"
#include "command_line.h"
#include "reading_reports.h"
#include "setting_commands.h"
#include "value_fields.h"

namespace tarvikctl {
namespace {

// The default in this text is written by hand; it must match the "1" that get_selector and
// SetArgs::selector start with below.
std::string selector_help() {
  return "selector byte, " + range_of(fields::kIpSelector) + " (default 1)";
}

void add_ip(CLI::App& app, CommandAction& action) {
  CLI::App* ip = add_command(app, "ip", "Read or set the board's three IPv4 addresses",
                             "  tarvikctl ip get\n  tarvikctl ip set 192.168.1.20 255.255.255.0 192.168.1.1");

  // The option writes to this string during the parse, after add_ip() has returned; the callback's
  // copy of the pointer keeps it alive. Without --selector the callback parses the initial "1".
  auto get_selector = std::make_shared<std::string>("1");
  CLI::App* get = add_command(*ip, "get",
                              "Show the three addresses. Bit 0 of the selector picks which set the board's "
                              "answer gives: 1 the first, 0 the second",
                              "  tarvikctl ip get\n  tarvikctl ip get --selector 0 --json");
  add_value(*get, "--selector", *get_selector, selector_help());
  get->callback([&action, get_selector] {
    // Parsed in the callback, so an unusable selector is reported before there is an action to
    // run. The action then carries the number, not the text.
    const std::uint32_t selector = parse_field(fields::kIpSelector, *get_selector);
    action = [selector](CommandContext& context) {
      context.print(report_ip_addresses(read_ip_addresses(context.board(), selector)));
    };
  });

  // The text typed for ip set, held together so that one shared_ptr keeps the four strings in
  // place for their options.
  struct SetArgs {
    std::array<std::string, 3> addresses;
    std::string selector = "1";
  };
  auto args = std::make_shared<SetArgs>();
  CLI::App* set = add_command(*ip, "set",
                              "Set the three addresses; the selector goes to the board unchanged: bit 0 picks the set "
                              "(1 or 0), bit 7 must be clear",
                              "  tarvikctl ip set 192.168.1.20 255.255.255.0 192.168.1.1");
  // Positionals are filled in the order they are added, so ADDRESS1 to ADDRESS3 match indexes 0 to
  // 2. Each is required, so a partial set of addresses does not get past the parser.
  for (std::size_t i = 0; i < args->addresses.size(); ++i) {
    const std::string number = std::to_string(i + 1);
    add_value(*set, "ADDRESS" + number, args->addresses[i], "IPv4 address " + number + ", a.b.c.d")->required();
  }
  add_value(*set, "--selector", args->selector, selector_help());
  set->callback([&action, args] {
    IpAddresses addresses{};
    for (std::size_t i = 0; i < addresses.size(); ++i) {
      // Numbered from 1 like the positional, so an error about addresses[0] speaks of IP address
      // 1.
      addresses[i] = parse_ipv4(args->addresses[i], "IP address " + std::to_string(i + 1));
    }
    const std::uint32_t selector = parse_field(fields::kIpSelector, args->selector);
    // Stopped before action is set, because the board would answer such a request without storing
    // anything and the command would seem to have worked. For example, 1 (0x01) has bit 7 clear
    // and passes, while 129 (0x81) has it set.
    if (board_model::ip_write_reads(selector)) {
      throw UsageError("ip set --selector " + args->selector +
                       " would not write: the board takes a selector with bit 7 (0x80) set as a read, and "
                       "changes nothing. Use 1 or 0");
    }
    action = [selector, addresses](CommandContext& context) {
      // The write comes first, so if it throws, nothing is reported as written. The report repeats
      // the selector and addresses that were sent; they are not read back from the board.
      write_ip_addresses(context.board(), selector, addresses);
      Report written = Report().add("selector", "Selector", selector);
      context.print_written(written.append(report_ip_addresses(addresses)));
    };
  });
}

void add_ether_reset(CLI::App& app, CommandAction& action) {
  // Two things are called action here: action_byte holds the text of the byte for the board, while
  // the parameter action receives the closure to run.
  auto action_byte = std::make_shared<std::string>("1");
  CLI::App* command = add_command(app, "ether-reset", "Ask the board to reset or reboot its Ethernet side",
                                  "  tarvikctl ether-reset\n  tarvikctl ether-reset --action 2");
  add_value(*command, "--action", *action_byte, "action byte, " + range_of(fields::kEthernetAction) + " (default 1)");
  command->callback([&action, action_byte] {
    const std::uint32_t sent = parse_field(fields::kEthernetAction, *action_byte);
    action = [sent](CommandContext& context) {
      reset_ethernet(context.board(), sent);
      // Shows the byte that was sent, after reset_ethernet() has returned; it says nothing about
      // the state the Ethernet side is in afterwards.
      context.print_written(Report().add("action", "Action", sent));
    };
  });
}

}  // namespace

// Help lists the subcommands in the order they are added here. Their callbacks refer to action, so
// it must outlive the parse.
void add_ethernet_commands(CLI::App& app, CommandAction& action) {
  // The lambda passes the optional on as it receives it, so one function serves both showing the
  // bytes and storing new ones.
  add_bytes_setting(app, action,
                    {"ether-allowed", "Show the 8 Ethernet-allowed bytes, or store new ones",
                     "  tarvikctl ether-allowed\n  tarvikctl ether-allowed 0001020304050607", "Ethernet allowed",
                     [](BoardSession& board, const std::optional<EightBytes>& allowed) {
                       return report_ether_allowed(ether_allowed(board, allowed));
                     }});
  add_ip(app, action);
  // The same pattern for a single number, with fields::kUdpPort describing the field the typed
  // port belongs to.
  add_number_setting(app, action,
                     {"udp-port", "Show the stored UDP port number, or store a new one",
                      "  tarvikctl udp-port\n  tarvikctl udp-port 8000", "new port", fields::kUdpPort,
                      [](BoardSession& board, std::optional<std::uint32_t> value) {
                        return report_udp_port(udp_port(board, value));
                      }});
  add_ether_reset(app, action);
}

}  // namespace tarvikctl
