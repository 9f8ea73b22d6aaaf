#include "metrics.h"

#include <cstdint>
#include <iomanip>
#include <ostream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "board_model.h"
#include "output.h"
#include "replace_file.h"
#include "status_names.h"
#include "subcommand.h"
#include "value_format.h"
#include "versions.h"

namespace tarvik::tarvikctl {
namespace {

// Label values escape backslash, double quote and line feed.
std::string escape_label_value(const std::string& value) {
  std::string escaped;
  for (char c : value) {
    if (c == '\\' || c == '"') {
      escaped += '\\';
      escaped += c;
    } else if (c == '\n') {
      escaped += "\\n";
    } else {
      escaped += c;
    }
  }
  return escaped;
}

// Writes one metric family at a time: its HELP and TYPE lines, then its samples. Every family is
// a gauge: the board's reset count can be cleared, so even it may go down.
class MetricsWriter {
 public:
  using Labels = std::vector<std::pair<std::string, std::string>>;

  explicit MetricsWriter(std::ostream& out) : out_(out) {}
  void family(const std::string& name, const std::string& help);
  void sample(const std::string& name, double value, const Labels& labels = {});
  /// A family with one sample.
  void gauge(const std::string& name, const std::string& help, double value, const Labels& labels = {});

 private:
  std::ostream& out_;
};

void MetricsWriter::family(const std::string& name, const std::string& help) {
  out_ << "# HELP " << name << ' ' << help << "\n# TYPE " << name << " gauge\n";
}

void MetricsWriter::sample(const std::string& name, double value, const Labels& labels) {
  out_ << name;
  if (!labels.empty()) {
    out_ << '{';
    for (std::size_t i = 0; i < labels.size(); ++i) {
      out_ << (i ? "," : "") << labels[i].first << "=\"" << escape_label_value(labels[i].second) << '"';
    }
    out_ << '}';
  }
  out_ << ' ' << std::setprecision(15) << value << '\n';
}

void MetricsWriter::gauge(const std::string& name, const std::string& help, double value, const Labels& labels) {
  family(name, help);
  sample(name, value, labels);
}

constexpr const char* kUpHelp = "1 if the board answered every reading, 0 if not (the readings are then left out).";

void write_info(MetricsWriter& writer, const std::string& mac, const std::string& d2xx_line) {
  const std::optional<std::uint32_t> d2xx = d2xx_version_from(d2xx_line);
  MetricsWriter::Labels labels;
  if (!mac.empty()) labels.emplace_back("mac", mac);
  labels.emplace_back("library_version", format_version(library_version()));
  labels.emplace_back("d2xx_version", d2xx ? format_version(*d2xx) : "unknown");
  writer.gauge("tarvik_info", "The board's MAC address and the library versions, as labels; always 1.", 1, labels);
}

// A reported value as a sample: yes and no are 1 and 0.
double sample_value(const nlohmann::ordered_json& report, std::string_view key) {
  const nlohmann::ordered_json& value = report.at(std::string(key));
  return value.is_boolean() ? (value.get<bool>() ? 1 : 0) : value.get<double>();
}

// Every reading is taken before anything is printed, so a failure halfway prints no half set. The
// temperature comes first: its reply describes the request before it, which is then not this
// tool's own.
std::string readings_page(BoardSession& board) {
  const nlohmann::ordered_json temp = reading(board, "temp").to_json();
  const nlohmann::ordered_json info = reading(board, "info").to_json();
  const nlohmann::ordered_json watchdog = reading(board, "watchdog get").to_json();
  const nlohmann::ordered_json delays = reading(board, "power-on-delay get").to_json();
  const nlohmann::ordered_json resets = reading(board, "reset-count", Values::array({WD_RESET_COUNT_READ})).to_json();
  const nlohmann::ordered_json inputs = reading(board, "inputs", Values::array({0})).to_json();

  std::ostringstream page;
  MetricsWriter writer(page);
  writer.gauge("tarvik_up", kUpHelp, 1);
  write_info(writer, info.at("mac").get<std::string>(), board.driver_version_line());
  writer.gauge("tarvik_temperature_celsius", "Temperature as the board reports it, offset included.",
               sample_value(temp, "temperature_celsius"));
  writer.gauge("tarvik_previous_request_age_seconds",
               "Time between the last valid request of any host before this reading and the reading; the board "
               "counts up to 65.535 s.",
               sample_value(temp, "previous_request_ms") / 1000.0);
  writer.gauge("tarvik_watchdog_enabled", "1 while the watchdog is enabled.", sample_value(info, "watchdog_enabled"));
  writer.gauge("tarvik_pc_reset_enabled", "1 while the board's reset of the PC is enabled.",
               sample_value(info, "pc_reset_enabled"));
  for (const board_model::Quantity& time : board_model::kWatchdogTimes) {
    writer.gauge(std::string(time.metric), std::string(time.help), sample_value(watchdog, time.key));
  }
  const board_model::Quantity& delay = board_model::kPowerOnDelays[0];
  writer.family(std::string(delay.metric), std::string(delay.help));
  for (std::size_t i = 0; i < board_model::kPowerOnDelays.size(); ++i) {
    const board_model::Quantity& each = board_model::kPowerOnDelays[i];
    writer.sample(std::string(each.metric), sample_value(delays, each.key), {{"delay", std::to_string(i + 1)}});
  }
  writer.gauge("tarvik_pc_resets", "How many times the board has reset the PC since the count was cleared.",
               sample_value(resets, "reset_count"));
  writer.gauge("tarvik_analog_input", "The board's analog input, 0 to 255.", sample_value(inputs, "analog"));
  writer.gauge("tarvik_digital_input", "The board's digital input byte, 0 to 255.", sample_value(inputs, "digital"));
  return page.str();
}

// A failure is a page too, as exporters give: the collector then shows the board as down
// instead of keeping the last readings.
std::string failure_page(const BoardError& error, const std::string& d2xx_line) {
  std::ostringstream page;
  MetricsWriter writer(page);
  writer.gauge("tarvik_up", kUpHelp, 0);
  write_info(writer, "", d2xx_line);
  writer.gauge("tarvik_failure_info", "The library call that failed and its status, as labels; always 1.", 1,
               {{"function", error.function()}, {"status", std::string(status_name(error.status()))}});
  return page.str();
}

}  // namespace

void print_metrics(CommandContext& context, const std::string& output_file) {
  std::string page;
  try {
    page = readings_page(context.board());
  } catch (const BoardError& error) {
    // A failed open leaves the D2XX version line in its info text; after it, the session has it.
    page =
        failure_page(error, error.function() == "WD_Open" ? error.texts().info : context.board().driver_version_line());
    context.record_failure(error);
  }
  if (output_file.empty()) {
    context.out() << page;
  } else {
    if (const std::string why = tarvik::replace_file(output_file, page); !why.empty()) throw OutputError(why);
  }
}

}  // namespace tarvik::tarvikctl
