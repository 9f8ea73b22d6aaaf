/*
 * Turns one snapshot into a text page of metrics: every family gets its HELP and TYPE lines, then
 * its samples. metrics_page() fills a local PageWriter from top to bottom and returns the
 * collected text, so nothing is kept between calls. A value the snapshot does not have leaves its
 * whole family out, and no number is made up for it.
 */
#include "metrics_page.h"

#include <cstdio>
#include <sstream>

namespace tarvik::tarvikd {
namespace {

// Inside the quotes of a label value a backslash, a quote and a line break need escaping, or they
// would end the value or the line early: a"b becomes a\"b, and a line break becomes a backslash
// and an n.
std::string escape_label_value(const std::string& value) {
  std::string escaped;
  for (char c : value) {
    if (c == '\\' || c == '"') escaped += '\\';
    if (c == '\n') {
      escaped += "\\n";
    } else {
      escaped += c;
    }
  }
  return escaped;
}

class PageWriter {
 public:
  // Call this before the samples of the same name, and once for each name, however many samples
  // follow.
  void family(const char* name, const char* type, const char* help) {
    out_ << "# HELP " << name << ' ' << help << "\n# TYPE " << name << ' ' << type << '\n';
  }
  template <typename Value>
  void sample(const char* name, Value value, const std::string& labels = "") {
    // The labels come ready with their braces and already escaped; without labels the value
    // follows the name after one space.
    out_ << name << labels << ' ' << value << '\n';
  }
  std::string text() const { return out_.str(); }

 private:
  std::ostringstream out_;
};

}  // namespace

std::string metrics_page(const MetricsSnapshot& s) {
  PageWriter page;
  page.family("tarvik_up", "gauge",
              "1 while tarvikd has the board open and it answered the last tickle, 0 when it is lost.");
  page.sample("tarvik_up", s.board_up ? 1 : 0);
  page.family("tarvikd_healthy", "gauge", "1 while every health check passes.");
  page.sample("tarvikd_healthy", s.healthy ? 1 : 0);
  page.family("tarvikd_armed", "gauge", "1 while tarvikd has the board's watchdog armed.");
  page.sample("tarvikd_armed", s.armed ? 1 : 0);
  page.family("tarvikd_watchdog_timeout_seconds", "gauge", "The watchdog time-out tarvikd arms the board with.");
  page.sample("tarvikd_watchdog_timeout_seconds", s.watchdog_timeout_seconds);
  page.family("tarvikd_tickles_total", "counter", "Tickles the board answered since tarvikd started.");
  page.sample("tarvikd_tickles_total", s.tickles);
  page.family("tarvikd_check_failures_total", "counter", "Times a health check started failing since tarvikd started.");
  page.sample("tarvikd_check_failures_total", s.failures);
  if (s.last_tickle_unix_seconds) {
    page.family("tarvikd_last_tickle_timestamp_seconds", "gauge",
                "When the board answered the last tickle, Unix time.");
    // Formatted by hand because the stream's default of six significant digits would turn
    // 1700000000.123 into 1.7e+09.
    char stamp[32];
    std::snprintf(stamp, sizeof stamp, "%.3f", *s.last_tickle_unix_seconds);
    page.sample("tarvikd_last_tickle_timestamp_seconds", stamp);
  }
  if (s.temperature_celsius) {
    page.family("tarvik_temperature_celsius", "gauge", "The board's temperature at the last tickle.");
    page.sample("tarvik_temperature_celsius", *s.temperature_celsius);
  }
  if (s.checks != nullptr && !s.checks->empty()) {
    page.family("tarvikd_check_passing", "gauge",
                "1 while the health check passes, 0 while it fails or has no result yet.");
    for (const CheckState& check : *s.checks) {
      // Comparing the optional with true makes a check without a result count as 0, like a failing
      // one.
      page.sample("tarvikd_check_passing", check.passing == true ? 1 : 0,
                  "{check=\"" + escape_label_value(check.name) + "\"}");
    }
  }
  return page.text();
}

}  // namespace tarvik::tarvikd
