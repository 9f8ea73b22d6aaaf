// How the rows of subcommand_table.cpp read a board call's outputs and show the board's values:
// each in the form the parsers take back, with the unit the board gives it.
#ifndef TARVIKCTL_REPORT_VALUES_H
#define TARVIKCTL_REPORT_VALUES_H

#include <array>
#include <cstddef>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>

#include "board_model.h"
#include "report.h"

namespace tarvik::tarvikctl {

/// Outputs and values have the kinds of their table entries, checked by whichever backend or
/// parser gave them.
inline std::int32_t integer(const nlohmann::json& values, std::size_t index) {
  return values.at(index).get<std::int32_t>();
}

template <std::size_t N>
std::array<std::uint8_t, N> bytes(const nlohmann::json& values, std::size_t index) {
  std::array<std::uint8_t, N> buffer{};
  for (std::size_t i = 0; i < N; ++i) buffer[i] = values.at(index).at(i).get<std::uint8_t>();
  return buffer;
}

/// "0x25".
Report& add_hex(Report& report, std::string key, std::string label, std::int32_t value);
/// A value shown as it is in both forms, such as a MAC address.
Report& add_text(Report& report, std::string key, std::string label, const std::string& text);
Report& add_yes_no(Report& report, std::string key, std::string label, bool value);
/// "60 s": the number in the board's unit, which the key names as well.
Report& add_quantity(Report& report, const board_model::Quantity& quantity, std::int32_t value);
/// "5 x 100 ms (500 ms)": a count of the board's time units, and what it comes to.
Report& add_units(Report& report, std::string key, std::string label, std::int32_t count, int unit_ms);

/// The first Count integers of outputs, each as its quantity.
template <std::size_t Count>
Report quantities(const std::array<board_model::Quantity, Count>& names, const nlohmann::json& outputs) {
  Report report;
  for (std::size_t i = 0; i < Count; ++i) add_quantity(report, names[i], integer(outputs, i));
  return report;
}

}  // namespace tarvik::tarvikctl

#endif
