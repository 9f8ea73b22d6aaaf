/*
 * Fetches the service's state once as JSON and prints it, either unchanged or as an aligned
 * report. For the report, report_of walks each object in the order keys_in_order gives and makes
 * sections of nested objects and of arrays of objects. Other values go to text_of, which formats
 * by type and, for times, by key name. Fields that kFieldOrder does not list still show, after the
 * listed ones.
 */
#include "service_command.h"

#include <sys/time.h>

#include <algorithm>
#include <cmath>
#include <ctime>
#include <iomanip>
#include <sstream>

namespace tarvik::tarvikctl {
namespace {

using nlohmann::json;

// The order a reader takes tarvikd's fields in; any other field follows, by name.
const std::vector<std::string> kFieldOrder{"state",         "healthy",      "failing_check",   "failing_reason",
                                           "failing_since", "armed",        "board_connected", "last_tickle",
                                           "next_tickle",   "tickles_sent", "failures",        "checks"};

// "last_tickle" reads "Last tickle".
std::string label_of(const std::string& key) {
  std::string label = key;
  std::replace(label.begin(), label.end(), '_', ' ');
  if (!label.empty() && label[0] >= 'a' && label[0] <= 'z') label[0] = static_cast<char>(label[0] - 'a' + 'A');
  return label;
}

// tarvikd gives a time as seconds since 1970 under a name like these.
bool is_time(const std::string& key, const json& value) {
  // The name decides, not the size of the number: any number under a last_ key is shown as a clock
  // time. Null and strings fail the first test and keep their own form.
  return value.is_number() &&
         (key == "since" || key.ends_with("_since") || key.starts_with("last_") || key.starts_with("next_"));
}

std::string seconds_text(double seconds) {
  std::ostringstream text;
  text << std::fixed << std::setprecision(1) << seconds << " s";
  return text.str();
}

// The C library's thread-safe local time: localtime_r on POSIX, localtime_s (arguments swapped) on
// Windows.
std::tm local_time_of(std::time_t whole) {
  std::tm local{};
#ifdef _WIN32
  ::localtime_s(&local, &whole);
#else
  ::localtime_r(&whole, &local);
#endif
  return local;
}

// "2026-12-23 18:33:13 (2.1 s ago)" in local time.
std::string time_text(double unix_seconds) {
  timeval now{};
  ::gettimeofday(&now, nullptr);
  // Negative means past. The fraction of a second counts here, while the clock time is cut to
  // whole seconds; floor, unlike a plain cast, also rounds down for times before 1970.
  const double offset = unix_seconds - (static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_usec) / 1e6);
  const std::time_t whole = static_cast<std::time_t>(std::floor(unix_seconds));
  const std::tm local = local_time_of(whole);
  std::ostringstream text;
  text << std::put_time(&local, "%Y-%m-%d %H:%M:%S")
       << (offset < 0 ? " (" + seconds_text(-offset) + " ago)" : " (in " + seconds_text(offset) + ")");
  return text.str();
}

std::string text_of(const std::string& key, const json& value) {
  if (value.is_null()) return "-";
  if (value.is_boolean()) return value.get<bool>() ? "yes" : "no";
  if (value.is_string()) return value.get<std::string>();
  if (is_time(key, value)) return time_text(value.get<double>());
  if (value.is_array()) {
    std::string text;
    // Elements are formatted under the array's key, so numbers in an array named last_ are shown
    // as times too.
    for (const json& element : value) text += (text.empty() ? "" : ", ") + text_of(key, element);
    return text.empty() ? "-" : text;
  }
  return value.dump();
}

std::vector<std::string> keys_in_order(const json& object) {
  std::vector<std::string> keys;
  for (const std::string& key : kFieldOrder) {
    if (object.contains(key)) keys.push_back(key);
  }
  for (const auto& [key, value] : object.items()) {
    // json keeps its keys sorted, so the rest follow by name: an object with zeta, checks, alpha
    // and armed gives armed, checks, alpha, zeta. The search keeps listed fields from appearing
    // twice.
    if (std::find(keys.begin(), keys.end(), key) == keys.end()) keys.push_back(key);
  }
  return keys;
}

bool holds_objects(const json& value) {
  // all_of is true for an empty array, so that case is ruled out first and ends as "-" through
  // text_of.
  return value.is_array() && !value.empty() &&
         std::all_of(value.begin(), value.end(), [](const json& element) { return element.is_object(); });
}

Report report_of(const json& object) {
  Report report;
  for (const std::string& key : keys_in_order(object)) {
    const json& value = object[key];
    if (value.is_object()) {
      report.add_section(key, label_of(key), report_of(value));
    } else if (holds_objects(value)) {
      // Such as the checks: one group each, under its name.
      Report items;
      for (const json& element : value) {
        // The name becomes the title, so it is removed from a copy to avoid a second row; an
        // element without one is titled "-".
        json rest = element;
        const std::string title = rest.contains("name") ? text_of("name", rest["name"]) : "-";
        rest.erase("name");
        // The groups of one array share its key, and to_json would keep only the last of them.
        // This report is for print_text; --json prints the state itself.
        items.add_section(key, title, report_of(rest));
      }
      report.add_section(key, label_of(key), items);
    } else {
      report.add(key, label_of(key), value, text_of(key, value));
    }
  }
  return report;
}

}  // namespace

void print_service_state(CommandContext& context) {
  const json state = context.control().service_state();
  if (context.json()) {
    context.out() << state.dump(2) << '\n';
  } else {
    report_of(state).print_text(context.out());
  }
}

}  // namespace tarvik::tarvikctl
