/*
 * Adds one row to a report for one kind of value, giving a script the bare value and a person a
 * formatted text. The functions share no state. Each returns the report it was given, so a caller
 * can return or extend it at once.
 */
#include "report_values.h"

#include <utility>

#include "value_format.h"

namespace tarvik::tarvikctl {

Report& add_hex(Report& report, std::string key, std::string label, std::int32_t value) {
  return report.add(std::move(key), std::move(label), value, format_hex_byte(static_cast<std::uint32_t>(value)));
}

Report& add_text(Report& report, std::string key, std::string label, const std::string& text) {
  return report.add(std::move(key), std::move(label), text, text);
}

Report& add_yes_no(Report& report, std::string key, std::string label, bool value) {
  return report.add(std::move(key), std::move(label), value, value ? "yes" : "no");
}

// Key and label are copied out of the quantity, so the row does not depend on the table
// afterwards.
Report& add_quantity(Report& report, const board_model::Quantity& quantity, std::int32_t value) {
  return report.add(std::string(quantity.key), std::string(quantity.label), value,
                    std::to_string(value) + " " + std::string(quantity.unit));
}

Report& add_units(Report& report, std::string key, std::string label, std::int32_t count, int unit_ms) {
  // The product appears only in the text; JSON holds the count.
  return report.add(
      std::move(key), std::move(label), count,
      std::to_string(count) + " x " + std::to_string(unit_ms) + " ms (" + std::to_string(count * unit_ms) + " ms)");
}

}  // namespace tarvik::tarvikctl
