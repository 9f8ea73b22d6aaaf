// ether-allowed, ip, udp-port and ether-reset: the settings of the board's Ethernet side.
#include <memory>

#include "command_line.h"
#include "reading_reports.h"
#include "setting_commands.h"

namespace tarvikctl {
namespace {

constexpr const char* kSelectorHelp = "selector byte, 0 to 255 (default 1)";

void add_ip(CLI::App& app, CommandAction& action) {
  CLI::App* ip = add_command(app, "ip", "Read or set the board's three IPv4 addresses",
                             "  tarvikctl ip get\n  tarvikctl ip set 192.168.1.20 255.255.255.0 192.168.1.1");
  ip->require_subcommand(1);

  auto get_selector = std::make_shared<std::string>("1");
  CLI::App* get = add_command(*ip, "get",
                              "Show the three addresses. Bit 0 of the selector picks which set the board's "
                              "answer gives: 1 the first, 0 the second",
                              "  tarvikctl ip get\n  tarvikctl ip get --selector 0 --json");
  get->add_option("--selector", *get_selector, kSelectorHelp);
  get->callback([&action, get_selector] {
    const std::uint32_t selector = parse_unsigned(*get_selector, "IP selector", 0xFF);
    action = [selector](CommandContext& context) {
      context.print(report_ip_addresses(read_ip_addresses(context.board(), selector)));
    };
  });

  struct SetArgs {
    std::array<std::string, 3> addresses;
    std::string selector = "1";
  };
  auto args = std::make_shared<SetArgs>();
  CLI::App* set = add_command(*ip, "set", "Set the three addresses; the selector goes to the board unchanged",
                              "  tarvikctl ip set 192.168.1.20 255.255.255.0 192.168.1.1");
  for (std::size_t i = 0; i < args->addresses.size(); ++i) {
    const std::string number = std::to_string(i + 1);
    set->add_option("ADDRESS" + number, args->addresses[i], "IPv4 address " + number + ", a.b.c.d")->required();
  }
  set->add_option("--selector", args->selector, kSelectorHelp);
  set->callback([&action, args] {
    IpAddresses addresses{};
    for (std::size_t i = 0; i < addresses.size(); ++i) {
      addresses[i] = parse_ipv4(args->addresses[i], "IP address " + std::to_string(i + 1));
    }
    const std::uint32_t selector = parse_unsigned(args->selector, "IP selector", 0xFF);
    action = [selector, addresses](CommandContext& context) {
      write_ip_addresses(context.board(), selector, addresses);
    };
  });
}

void add_ether_reset(CLI::App& app, CommandAction& action) {
  auto action_byte = std::make_shared<std::string>("1");
  CLI::App* command = add_command(app, "ether-reset", "Ask the board to reset or reboot its Ethernet side",
                                  "  tarvikctl ether-reset\n  tarvikctl ether-reset --action 2");
  command->add_option("--action", *action_byte, "action byte, 0 to 255 (default 1)");
  command->callback([&action, action_byte] {
    const std::uint32_t sent = parse_unsigned(*action_byte, "Ethernet reset action", 0xFF);
    action = [sent](CommandContext& context) { reset_ethernet(context.board(), sent); };
  });
}

}  // namespace

void add_ethernet_commands(CLI::App& app, CommandAction& action) {
  add_bytes_setting(app, action,
                    {"ether-allowed", "Show the 8 Ethernet-allowed bytes, or store new ones",
                     "  tarvikctl ether-allowed\n  tarvikctl ether-allowed 0001020304050607", "Ethernet allowed",
                     [](BoardSession& board, const std::optional<EightBytes>& allowed) {
                       return report_ether_allowed(ether_allowed(board, allowed));
                     }});
  add_ip(app, action);
  add_number_setting(app, action,
                     {"udp-port", "Show the stored UDP port number, or store a new one",
                      "  tarvikctl udp-port\n  tarvikctl udp-port 8000", "new port, 0 to 65535", "UDP port", 0xFFFF,
                      [](BoardSession& board, std::optional<std::uint32_t> value) {
                        return report_udp_port(udp_port(board, value));
                      }});
  add_ether_reset(app, action);
}

}  // namespace tarvikctl
