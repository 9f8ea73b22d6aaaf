/*
 * Reads one line of text into a board, service or reload request, or into an error message with no
 * request. The entry point settles that the line is a JSON object with exactly one of the two
 * leading keys, and that key picks the function that checks the rest. Nothing is carried out here.
 */
#include "request_parser.h"

namespace tarvik::tarvikd {
namespace {

using nlohmann::json;

ParsedRequest refused(std::string error) {
  return {std::nullopt, std::move(error)};
}

ParsedRequest parse_board_call(const json& object) {
  for (const auto& [key, value] : object.items()) {
    if (key != "call" && key != "args")
      return refused("a board request has the keys \"call\" and \"args\", not \"" + key + "\"");
  }
  const json& name = object.at("call");
  if (!name.is_string()) return refused("\"call\" is not a string");
  const tarvik::control::BoardCall* call = tarvik::control::find_board_call(name.get_ref<const std::string&>());
  if (call == nullptr) return refused("\"" + name.get<std::string>() + "\" is not a board call of the library");
  // Missing args count as an empty array, so they pass only where the check accepts no arguments.
  json args = object.contains("args") ? object.at("args") : json::array();
  const std::string wrong = tarvik::control::check_values(call->inputs, args, "argument");
  if (!wrong.empty()) return refused(std::string(call->name) + ": " + wrong);
  return {BoardRequest{call, std::move(args)}, {}};
}

ParsedRequest parse_operation(const json& object) {
  if (object.size() != 1) return refused("an \"op\" request has no other key");
  const json& op = object.at("op");
  // Comparing a JSON value that is no string with a text is simply false, so {"op":5} ends in the
  // refusal below.
  if (op == "service") return {ServiceRequest{}, {}};
  if (op == "reload") return {ReloadRequest{}, {}};
  return refused("an \"op\" is \"service\" or \"reload\"");
}

}  // namespace

ParsedRequest parse_request(std::string_view line) {
  const json object = json::parse(line.begin(), line.end(), nullptr, /*allow_exceptions=*/false);
  if (object.is_discarded()) return refused("the request is not JSON");
  if (!object.is_object()) return refused("a request is a JSON object");
  const bool has_call = object.contains("call");
  const bool has_op = object.contains("op");
  // Equal flags mean both keys or neither, and both cases are refused.
  if (has_call == has_op) return refused("a request has either \"call\" or \"op\"");
  return has_call ? parse_board_call(object) : parse_operation(object);
}

}  // namespace tarvik::tarvikd
