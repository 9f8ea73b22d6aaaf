#include "metrics.h"

#include <cstdint>
#include <ostream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "board_operations.h"
#include "value_format.h"
#include "versions.h"

namespace tarvikctl {
namespace {

constexpr const char* kUpHelp = "1 if the board answered every reading, 0 if not.";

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

// Writes one metric family at a time: its HELP and TYPE lines, then its samples.
class MetricsWriter {
 public:
  using Labels = std::vector<std::pair<std::string, std::string>>;

  explicit MetricsWriter(std::ostream& out) : out_(out) {}
  void family(const std::string& name, const std::string& help);
  void sample(const std::string& name, std::int64_t value, const Labels& labels = {});

 private:
  std::ostream& out_;
};

void MetricsWriter::family(const std::string& name, const std::string& help) {
  out_ << "# HELP " << name << ' ' << help << "\n# TYPE " << name << " gauge\n";
}

void MetricsWriter::sample(const std::string& name, std::int64_t value, const Labels& labels) {
  out_ << name;
  if (!labels.empty()) {
    out_ << '{';
    for (std::size_t i = 0; i < labels.size(); ++i) {
      out_ << (i ? "," : "") << labels[i].first << "=\"" << escape_label_value(labels[i].second) << '"';
    }
    out_ << '}';
  }
  out_ << ' ' << value << '\n';
}

void write_numbered(MetricsWriter& writer, const std::string& name, const std::string& help, const std::string& label,
                    const auto& values) {
  writer.family(name, help);
  for (std::size_t i = 0; i < values.size(); ++i) writer.sample(name, values[i], {{label, std::to_string(i + 1)}});
}

// Every reading is taken before anything is printed, so a failure halfway prints no half set.
void write_readings(BoardSession& board, MetricsWriter& writer) {
  const DeviceInfo info = read_device_info(board);
  const TempTickle temp = read_temp_tickle(board);
  const WatchdogTimes watchdog = read_watchdog_times(board);
  const PowerOnDelays delays = read_power_on_delays(board);
  const std::int32_t resets = read_reset_count(board, 0);
  const Inputs inputs = read_inputs(board, 0);
  const std::optional<std::uint32_t> d2xx = d2xx_version_from(board.driver_version_line());

  writer.family("tarvik_up", kUpHelp);
  writer.sample("tarvik_up", 1);
  writer.family("tarvik_info", "The board's MAC address and the library versions, as labels; always 1.");
  writer.sample("tarvik_info", 1,
                {{"mac", format_mac(info.mac)},
                 {"library_version", format_version(library_version())},
                 {"d2xx_version", d2xx ? format_version(*d2xx) : "unknown"}});
  writer.family("tarvik_temperature", "Temperature as the board reports it.");
  writer.sample("tarvik_temperature", temp.temperature);
  writer.family("tarvik_tickle", "1 while the board reports its tickle flag.");
  writer.sample("tarvik_tickle", temp.tickle ? 1 : 0);
  write_numbered(writer, "tarvik_watchdog_time", "The board's watchdog times.", "timer", watchdog);
  write_numbered(writer, "tarvik_power_on_delay", "The board's power-on delay times.", "delay", delays);
  writer.family("tarvik_reset_count", "How many times the board has reset the PC.");
  writer.sample("tarvik_reset_count", resets);
  writer.family("tarvik_analog_input", "The board's analog input, 0 to 255.");
  writer.sample("tarvik_analog_input", inputs.analog);
  writer.family("tarvik_digital_input", "The board's digital input byte, 0 to 255.");
  writer.sample("tarvik_digital_input", inputs.digital);
}

}  // namespace

void print_metrics(CommandContext& context) {
  std::ostringstream text;
  MetricsWriter writer(text);
  try {
    write_readings(context.board(), writer);
  } catch (const BoardError&) {
    MetricsWriter failed(context.out());
    failed.family("tarvik_up", kUpHelp);
    failed.sample("tarvik_up", 0);
    throw;
  }
  context.out() << text.str();
}

}  // namespace tarvikctl
