// What a read command found, shown to a person as aligned rows or to a script as JSON.
#ifndef TARVIKCTL_REPORT_H
#define TARVIKCTL_REPORT_H

#include <cstdint>
#include <nlohmann/json.hpp>
#include <ostream>
#include <string>
#include <vector>

namespace tarvik::tarvikctl {

class Report {
 public:
  /// A value whose JSON form and text differ, such as a MAC address or flag bits.
  Report& add(std::string key, std::string label, nlohmann::ordered_json value, std::string text);
  /// A plain number, shown in decimal.
  Report& add(std::string key, std::string label, std::int64_t value);
  /// The rows of another report, after these.
  Report& append(const Report& other);
  /// A group of rows under a title, a nested object in JSON.
  Report& add_section(std::string key, std::string title, Report section);

  nlohmann::ordered_json to_json() const;
  void print_text(std::ostream& out) const;

 private:
  struct Entry {
    std::string key;
    std::string label;
    nlohmann::ordered_json value;
    std::string text;
    std::vector<Entry> children;
    bool is_section = false;
  };
  static std::size_t widest_label(const std::vector<Entry>& entries, std::size_t indent);
  static void print_entries(const std::vector<Entry>& entries, std::ostream& out, std::size_t width,
                            std::size_t indent);

  std::vector<Entry> entries_;
};

/// Prints the report as the user asked: JSON for --json, aligned text otherwise.
void print_report(const Report& report, bool json, std::ostream& out);

}  // namespace tarvik::tarvikctl

#endif
