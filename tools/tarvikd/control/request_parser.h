// One request line of the control socket, read into what it asks for. Any text is taken:
// whatever is not a well-formed request gives an error message and no request.
#ifndef TARVIKD_CONTROL_REQUEST_PARSER_H
#define TARVIKD_CONTROL_REQUEST_PARSER_H

#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "board_calls.h"

namespace tarvik::tarvikd {

/// {"call":"WD_GetWdogTimes","args":[]}: args fit the call's inputs.
struct BoardRequest {
  const tarvik::control::BoardCall* call = nullptr;
  nlohmann::json args;
};

/// {"op":"service"}
struct ServiceRequest {};

/// {"op":"reload"}: read the configuration again, as SIGHUP does, and answer with the verdict.
struct ReloadRequest {};

using Request = std::variant<BoardRequest, ServiceRequest, ReloadRequest>;

struct ParsedRequest {
  std::optional<Request> request;
  std::string error;  // why there is no request
};

/// line is one request without its line feed.
ParsedRequest parse_request(std::string_view line);

}  // namespace tarvik::tarvikd

#endif
