// tarvikd.service as systemd reads it: what tarvikd needs is there, what it does not need is
// walled off, and each example drop-in still makes a unit systemd accepts. systemd-analyze
// judges the syntax and the exposure; the rest is read from the unit's own lines.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "child_process.h"
#include "tarvikd/config.h"

namespace {

namespace fs = std::filesystem;

std::string read_text(const fs::path& path) {
  std::ifstream file(path);
  std::stringstream text;
  text << file.rdbuf();
  return text.str();
}

// Every value given to a key of the [Service] section, in order; comments and other sections
// left out.
std::multimap<std::string, std::string> service_settings(const std::string& unit) {
  std::multimap<std::string, std::string> settings;
  std::istringstream lines(unit);
  std::string section;
  for (std::string line; std::getline(lines, line);) {
    if (line.empty() || line[0] == '#') continue;
    if (line[0] == '[') {
      section = line;
      continue;
    }
    const std::string::size_type equals = line.find('=');
    if (section == "[Service]" && equals != std::string::npos) {
      settings.emplace(line.substr(0, equals), line.substr(equals + 1));
    }
  }
  return settings;
}

std::vector<std::string> values_of(const std::multimap<std::string, std::string>& settings, const std::string& key) {
  std::vector<std::string> values;
  for (auto [at, end] = settings.equal_range(key); at != end; ++at) values.push_back(at->second);
  return values;
}

std::string last_value(const std::multimap<std::string, std::string>& settings, const std::string& key) {
  const std::vector<std::string> values = values_of(settings, key);
  return values.empty() ? "" : values.back();
}

// A folder holding the installed unit with its commands pointed at the built tarvikd (systemd
// checks that they can be run) and, if named, one example drop-in in tarvikd.service.d/.
class UnitFolder {
 public:
  explicit UnitFolder(const std::string& drop_in) {
    std::string pattern = (fs::temp_directory_path() / "tarvik-unit-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
    const std::string unit_text =
        std::regex_replace(read_text(TARVIK_SERVICE_UNIT), std::regex(R"re(=\S*/tarvikd\b)re"), "=" TARVIK_TARVIKD);
    std::ofstream(path_ / "tarvikd.service") << unit_text;
    if (!drop_in.empty()) {
      fs::create_directory(path_ / "tarvikd.service.d");
      fs::copy_file(fs::path(TARVIK_SYSTEMD_EXAMPLES) / drop_in, path_ / "tarvikd.service.d" / drop_in);
    }
  }
  ~UnitFolder() {
    std::error_code ignored;
    fs::remove_all(path_, ignored);
  }
  UnitFolder(const UnitFolder&) = delete;
  UnitFolder& operator=(const UnitFolder&) = delete;

  fs::path unit() const { return path_ / "tarvikd.service"; }

 private:
  fs::path path_;
};

tarvik::test::ChildRun analyze(const std::vector<std::string>& arguments) {
  std::vector<std::string> argv{TARVIK_SYSTEMD_ANALYZE};
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  return tarvik::test::run_to_end(argv, tarvik::test::inherited_environment());
}

struct DropInCase {
  const char* drop_in;  // "" for the unit as installed
  double most_exposure;
};

void PrintTo(const DropInCase& c, std::ostream* out) {
  *out << (c.drop_in[0] == '\0' ? "the unit" : c.drop_in);
}

// systemd-analyze's overall exposure, 0 (walled off) to 10 (root, nothing restricted). The
// unit measured 9.6 before it was given its walls; a drop-in opens only what it names.
constexpr DropInCase kDropInCases[] = {
    {"", 1.0},
    {"network-checks.conf", 2.0},
    {"repair-as-root.conf", 1.4},
};

class ServiceUnitAnalyzed : public ::testing::TestWithParam<DropInCase> {
 protected:
  void SetUp() override {
    if (std::string(TARVIK_SYSTEMD_ANALYZE).empty()) GTEST_SKIP() << "systemd-analyze is not installed";
  }
};

TEST_P(ServiceUnitAnalyzed, SystemdAcceptsItWithoutAWord) {
  const UnitFolder folder(GetParam().drop_in);
  const tarvik::test::ChildRun run = analyze({"verify", "--man=no", folder.unit().string()});
  EXPECT_EQ(run.exit_code, 0) << run.out << run.err;
  EXPECT_EQ(run.out + run.err, "");
}

TEST_P(ServiceUnitAnalyzed, ExposureStaysAtOrBelowItsMark) {
  const UnitFolder folder(GetParam().drop_in);
  const tarvik::test::ChildRun run = analyze({"security", "--offline=yes", folder.unit().string()});
  std::smatch score;
  const std::string out = run.out + run.err;
  ASSERT_TRUE(
      std::regex_search(out, score, std::regex(R"re(Overall exposure level for tarvikd\.service: ([0-9.]+))re")))
      << out;
  EXPECT_LE(std::stod(score[1].str()), GetParam().most_exposure) << out;
}

INSTANTIATE_TEST_SUITE_P(DropIns, ServiceUnitAnalyzed, ::testing::ValuesIn(kDropInCases),
                         [](const ::testing::TestParamInfo<DropInCase>& param_info) {
                           std::string name =
                               param_info.param.drop_in[0] == '\0' ? "AsInstalled" : param_info.param.drop_in;
                           for (char& c : name) {
                             if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                           }
                           return name;
                         });

class ServiceUnitText : public ::testing::Test {
 protected:
  std::multimap<std::string, std::string> settings_ = service_settings(read_text(TARVIK_SERVICE_UNIT));
};

// systemctl reload returns what ExecReload returns: a signal would report success for a reload
// that tarvikd refuses.
TEST_F(ServiceUnitText, ReloadWaitsForTarvikdsVerdict) {
  const std::string reload = last_value(settings_, "ExecReload");
  EXPECT_TRUE(std::regex_match(reload, std::regex(R"re(\S*/tarvikd --reload)re"))) << reload;
}

// The control socket's default path lies in the runtime folder, which only the group may enter.
TEST_F(ServiceUnitText, RuntimeFolderHoldsTheSocketForTheGroupAlone) {
  const fs::path socket_folder = fs::path(tarvik::tarvikd::kDefaultSocketPath).parent_path();
  EXPECT_EQ("/run/" + last_value(settings_, "RuntimeDirectory"), socket_folder.string());
  EXPECT_EQ(last_value(settings_, "RuntimeDirectoryMode"), "0750");
  EXPECT_EQ(last_value(settings_, "Group"), "tarvik");
  EXPECT_EQ(last_value(settings_, "StateDirectory"), "tarvik");
}

TEST_F(ServiceUnitText, RunsAsItsOwnUserWithoutCapabilities) {
  const std::string user = last_value(settings_, "User");
  EXPECT_NE(user, "");
  EXPECT_NE(user, "root");
  EXPECT_EQ(values_of(settings_, "CapabilityBoundingSet"), std::vector<std::string>{""});
  EXPECT_EQ(last_value(settings_, "AmbientCapabilities"), "");
}

// The port's device is reachable and nothing else is; realtime = yes keeps what it needs.
TEST_F(ServiceUnitText, LeavesThePortAndRealtimeOpen) {
  EXPECT_EQ(last_value(settings_, "DevicePolicy"), "closed");
  EXPECT_EQ(values_of(settings_, "DeviceAllow"), std::vector<std::string>{"char-ttyUSB rw"});
  EXPECT_NE(last_value(settings_, "PrivateDevices"), "yes");
  EXPECT_NE(last_value(settings_, "RestrictRealtime"), "yes");
  EXPECT_EQ(last_value(settings_, "LimitMEMLOCK"), "infinity");
  EXPECT_NE(last_value(settings_, "LimitRTPRIO"), "");
  EXPECT_EQ(last_value(settings_, "RestrictAddressFamilies"), "AF_UNIX");
}

}  // namespace
