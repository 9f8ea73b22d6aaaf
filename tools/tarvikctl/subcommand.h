// A subcommand as one row: its name, help, arguments, the board calls it makes and the report it
// prints. The command line, the help, --json, status and metrics all read these rows
// (subcommand_table.cpp), so a new subcommand is one row there.
#ifndef TARVIKCTL_SUBCOMMAND_H
#define TARVIKCTL_SUBCOMMAND_H

#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "command_context.h"
#include "report.h"
#include "value_fields.h"

namespace tarvik::tarvikctl {

/// The values of a subcommand's arguments in the row's order, checked against their fields: a
/// number, an array of bytes, a path as a string, or null for an optional value left out.
using Values = nlohmann::json;

enum class ArgumentKind { Number, SignedNumber, Ipv4, HexBytes, Path };

/// Required, optional (left out it is null: a stored setting is then read), or with a default.
enum class Presence { Required, Optional, Defaulted };

struct Argument {
  std::string name;  // "TIMEOUT" for a positional, "--flags" for an option
  ArgumentKind kind = ArgumentKind::Number;
  std::string field;  // the value's name in a refusal: "UDP port"
  std::int32_t min = 0;
  std::uint32_t max = 0;
  std::string help;
  Presence presence = Presence::Required;
  std::string default_text;
};

/// A number for its field on the line; the help gets the field's range after help_lead.
Argument number_argument(std::string name, const NumberField& field, Presence presence, const std::string& help_lead,
                         const std::string& help_tail = "", std::string default_text = "");
Argument signed_argument(std::string name, const SignedField& field, const std::string& help_lead,
                         const std::string& help_tail);
/// Eight bytes; field names them in a refusal.
Argument bytes_argument(std::string name, std::string field, Presence presence);
Argument ipv4_argument(std::string name, std::string field, std::string help);
/// A file to write; an empty name is refused.
Argument path_argument(std::string name, std::string help);

/// One board call of a subcommand, with the call's arguments made from the subcommand's values.
struct BoardRequest {
  std::string_view call;  // the export's name, "WD_GetSetNvUdpPortNum"
  nlohmann::json (*arguments)(const Values& values);
};

/// A subcommand's report is the board's answer, shown always; or what it sent, shown with --json
/// only, since a person asked for it already.
enum class Shown { Answer, Written };

struct Subcommand {
  std::string_view path;  // "udp-port", or "ip get" under its group "ip"
  std::string_view description = {};
  std::string_view examples = {};
  std::vector<Argument> arguments = {};
  /// Made in order; the report gets their outputs one after the other in one array.
  std::vector<BoardRequest> requests = {};
  Report (*report)(const nlohmann::json& outputs, const Values& values) = nullptr;
  Shown shown = Shown::Answer;
  /// The reason a request would not do what it asks (a set the board takes as a read), or empty.
  /// typed is the text of each argument as given.
  std::string (*refusal)(std::string_view path, const Values& values, const std::vector<std::string>& typed) = nullptr;
  /// Takes the place of requests and report, for what is more than one reading.
  void (*run)(CommandContext& context, const Values& values) = nullptr;

  /// A group only names its subcommands, such as watchdog for watchdog get.
  bool is_group() const { return requests.empty() && run == nullptr; }
};

/// Every subcommand, in the order of the help; a group before its subcommands.
const std::vector<Subcommand>& subcommands();

/// The row at path; a missing one is a fault of the tool (std::logic_error).
const Subcommand& subcommand(std::string_view path);

/// Parses each argument's text (typed, in the row's order; given says which were on the command
/// line), then the row's refusal: a UsageError for either.
Values parse_values(const Subcommand& row, const std::vector<std::string>& typed, const std::vector<bool>& given);

/// Makes the row's board calls with values and gives its report.
Report read_report(const Subcommand& row, BoardSession& board, const Values& values);

/// The report of the read-only subcommand at path; a value left out is null, so that a stored
/// setting is read.
Report reading(BoardSession& board, std::string_view path, const Values& values = Values::array({nullptr}));

/// Runs the subcommand and prints its report.
void run_subcommand(const Subcommand& row, CommandContext& context, const Values& values);

}  // namespace tarvik::tarvikctl

#endif
