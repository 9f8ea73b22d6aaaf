#include "metrics.h"

#include <cstdint>
#include <iomanip>
#include <ostream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "board_model.h"
#include "board_operations.h"
#include "output.h"
#include "status_names.h"
#include "value_format.h"
#include "versions.h"

namespace tarvikctl {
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

// Every reading is taken before anything is printed, so a failure halfway prints no half set. The
// temperature comes first: its reply describes the request before it, which is then not this
// tool's own.
std::string readings_page(BoardSession& board) {
  const TempTickle temp = read_temp_tickle(board);
  const DeviceInfo info = read_device_info(board);
  const WatchdogTimes watchdog = read_watchdog_times(board);
  const PowerOnDelays delays = read_power_on_delays(board);
  const std::int32_t resets = read_reset_count(board, WD_RESET_COUNT_READ);
  const Inputs inputs = read_inputs(board, 0);

  std::ostringstream page;
  MetricsWriter writer(page);
  writer.gauge("tarvik_up", kUpHelp, 1);
  write_info(writer, format_mac(info.mac), board.driver_version_line());
  writer.gauge("tarvik_temperature_celsius", "Temperature as the board reports it, offset included.", temp.temperature);
  writer.gauge("tarvik_previous_request_age_seconds",
               "Time between the last valid request of any host before this reading and the reading; the board "
               "counts up to 65.535 s.",
               temp.extra / 1000.0);
  writer.gauge("tarvik_watchdog_enabled", "1 while the watchdog is enabled.",
               (info.flags_b & WD_FLAGS_B_WATCHDOG_ON) != 0 ? 1 : 0);
  writer.gauge("tarvik_pc_reset_enabled", "1 while the board's reset of the PC is enabled.",
               (info.flags_b & WD_FLAGS_B_PC_RESET_ON) != 0 ? 1 : 0);
  for (std::size_t i = 0; i < watchdog.size(); ++i) {
    const board_model::Quantity& time = board_model::kWatchdogTimes[i];
    writer.gauge(std::string(time.metric), std::string(time.help), watchdog[i]);
  }
  const board_model::Quantity& delay = board_model::kPowerOnDelays[0];
  writer.family(std::string(delay.metric), std::string(delay.help));
  for (std::size_t i = 0; i < delays.size(); ++i) {
    writer.sample(std::string(board_model::kPowerOnDelays[i].metric), delays[i], {{"delay", std::to_string(i + 1)}});
  }
  writer.gauge("tarvik_pc_resets", "How many times the board has reset the PC since the count was cleared.", resets);
  writer.gauge("tarvik_analog_input", "The board's analog input, 0 to 255.", inputs.analog);
  writer.gauge("tarvik_digital_input", "The board's digital input byte, 0 to 255.", inputs.digital);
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
    replace_file(output_file, page);
  }
}

}  // namespace tarvikctl
