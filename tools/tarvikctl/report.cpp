/*
 * Keeps rows in the order they were added and renders them as a nested JSON object or as aligned
 * text. A section is an entry with child entries, so both renderings recurse over the same tree.
 * Printing takes two passes: widest_label finds the column first, then print_entries pads to it.
 */
#include "report.h"

#include <algorithm>
#include <utility>

namespace tarvik::tarvikctl {

Report& Report::add(std::string key, std::string label, nlohmann::ordered_json value, std::string text) {
  entries_.push_back({std::move(key), std::move(label), std::move(value), std::move(text), {}, false});
  return *this;
}

Report& Report::add(std::string key, std::string label, std::int64_t value) {
  return add(std::move(key), std::move(label), value, std::to_string(value));
}

Report& Report::append(const Report& other) {
  entries_.insert(entries_.end(), other.entries_.begin(), other.entries_.end());
  return *this;
}

Report& Report::add_section(std::string key, std::string title, Report section) {
  entries_.push_back({std::move(key), std::move(title), nullptr, {}, std::move(section.entries_), true});
  return *this;
}

nlohmann::ordered_json Report::to_json() const {
  nlohmann::ordered_json object = nlohmann::ordered_json::object();
  for (const Entry& entry : entries_) {
    if (entry.is_section) {
      Report section;
      section.entries_ = entry.children;
      // A key used twice at one level keeps only its last value here, while print_text shows both
      // rows.
      object[entry.key] = section.to_json();
    } else {
      object[entry.key] = entry.value;
    }
  }
  return object;
}

std::size_t Report::widest_label(const std::vector<Entry>& entries, std::size_t indent) {
  std::size_t width = 0;
  for (const Entry& entry : entries) {
    // A section's own title is not measured, since no text follows it on its line. The step of 2
    // must match the one in print_entries.
    width = std::max(width, entry.is_section ? widest_label(entry.children, indent + 2) : indent + entry.label.size());
  }
  return width;
}

void Report::print_entries(const std::vector<Entry>& entries, std::ostream& out, std::size_t width,
                           std::size_t indent) {
  for (const Entry& entry : entries) {
    out << std::string(indent, ' ') << entry.label;
    if (entry.is_section) {
      out << '\n';
      print_entries(entry.children, out, width, indent + 2);
    } else {
      // With width 13, "Relay" at indent 2 gets 13 - 2 - 5 + 2 = 8 spaces, so its text starts
      // after 15 characters, as in every other row. width must be at least indent plus label
      // length, or the unsigned subtraction wraps.
      out << std::string(width - indent - entry.label.size() + 2, ' ') << entry.text << '\n';
    }
  }
}

void Report::print_text(std::ostream& out) const {
  print_entries(entries_, out, widest_label(entries_, 0), 0);
}

void print_report(const Report& report, bool json, std::ostream& out) {
  if (json) {
    out << report.to_json().dump(2) << '\n';
  } else {
    report.print_text(out);
  }
}

}  // namespace tarvik::tarvikctl
