/*
 * Turns a row of the subcommand table into action. parse_values makes the typed text a JSON array
 * in the order of the row's arguments, and run_subcommand then either hands it to the row's own
 * run function or lets read_report make the board calls and build the report. Requests, reports
 * and refusals find their values by position, so the values must be parsed first and in that
 * order. The argument builders take the help's range and the parser's limits from the same field,
 * which keeps the two in step.
 */
#include "subcommand.h"

#include <stdexcept>
#include <utility>

#include "value_parsers.h"

namespace tarvik::tarvikctl {
namespace {

using nlohmann::json;

json bytes_value(std::span<const std::uint8_t> bytes) {
  return json(std::vector<int>(bytes.begin(), bytes.end()));
}

json parse_argument(const Argument& argument, const std::string& text) {
  switch (argument.kind) {
    case ArgumentKind::Number:
      return parse_unsigned(text, argument.field, argument.max);
    case ArgumentKind::SignedNumber:
      // signed_argument stored the upper bound as unsigned; the cast brings back its signed value.
      return parse_signed(text, argument.field, argument.min, static_cast<std::int32_t>(argument.max));
    case ArgumentKind::Ipv4:
      return bytes_value(parse_ipv4(text, argument.field));
    case ArgumentKind::HexBytes:
      return bytes_value(parse_eight_bytes(text, argument.field));
    case ArgumentKind::Path:
      return text;
  }
  throw std::logic_error("an argument of no kind");
}

}  // namespace

Argument number_argument(std::string name, const NumberField& field, Presence presence, const std::string& help_lead,
                         const std::string& help_tail, std::string default_text) {
  return {std::move(name),
          ArgumentKind::Number,
          std::string(field.name),
          0,
          field.max,
          help_lead + ", " + range_of(field) + help_tail,
          presence,
          std::move(default_text)};
}

Argument signed_argument(std::string name, const SignedField& field, const std::string& help_lead,
                         const std::string& help_tail) {
  return {std::move(name),
          ArgumentKind::SignedNumber,
          std::string(field.name),
          field.min,
          static_cast<std::uint32_t>(field.max),
          help_lead + ", " + range_of(field) + help_tail,
          Presence::Optional,
          {}};
}

Argument bytes_argument(std::string name, std::string field, Presence presence) {
  return {std::move(name),
          ArgumentKind::HexBytes,
          std::move(field),
          0,
          0,
          "8 bytes as 16 hex digits, byte 0 first",
          presence,
          {}};
}

Argument ipv4_argument(std::string name, std::string field, std::string help) {
  return {std::move(name), ArgumentKind::Ipv4, std::move(field), 0, 0, std::move(help), Presence::Required, {}};
}

Argument path_argument(std::string name, std::string help) {
  return {std::move(name), ArgumentKind::Path, {}, 0, 0, std::move(help), Presence::Optional, {}};
}

const Subcommand& subcommand(std::string_view path) {
  for (const Subcommand& row : subcommands()) {
    // The whole path must match: "ip get" finds its row, "get" does not.
    if (row.path == path) return row;
  }
  throw std::logic_error("no subcommand " + std::string(path));
}

Values parse_values(const Subcommand& row, const std::vector<std::string>& typed, const std::vector<bool>& given) {
  Values values = json::array();
  for (std::size_t i = 0; i < row.arguments.size(); ++i) {
    const Argument& argument = row.arguments[i];
    // A default is parsed from typed[i] like text from the command line, so the caller must have
    // put it there. An optional value left out becomes null.
    const bool present = given[i] || argument.presence == Presence::Defaulted;
    values.push_back(present ? parse_argument(argument, typed[i]) : json());
  }
  if (row.refusal) {
    // Runs after all values are parsed, so a refusal can index them.
    if (std::string reason = row.refusal(row.path, values, typed); !reason.empty()) throw UsageError(reason);
  }
  return values;
}

Report read_report(const Subcommand& row, BoardSession& board, const Values& values) {
  json outputs = json::array();
  for (const BoardRequest& request : row.requests) {
    // The outputs are joined without a border between calls, so a later call's outputs start where
    // the earlier ones end.
    for (json& output : board.call(request.call, request.arguments(values))) outputs.push_back(std::move(output));
  }
  return row.report(outputs, values);
}

Report reading(BoardSession& board, std::string_view path, const Values& values) {
  return read_report(subcommand(path), board, values);
}

void run_subcommand(const Subcommand& row, CommandContext& context, const Values& values) {
  // Checked first because a row with run may have no report function, and read_report would call a
  // null pointer.
  if (row.run) {
    row.run(context, values);
    return;
  }
  const Report report = read_report(row, context.board(), values);
  if (row.shown == Shown::Answer) {
    context.print(report);
  } else {
    context.print_written(report);
  }
}

}  // namespace tarvik::tarvikctl
