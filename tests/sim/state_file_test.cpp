// The state file keeps every non-volatile setting, and a bad file never stops the board.
#include "model/state_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "model/replaced_file.h"

namespace tarvik::sim {
namespace {

namespace fs = std::filesystem;

// Each test starts with an empty folder of its own and TearDown deletes all of it, so the tests
// that count directory entries count only what they made themselves.
class StateFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The PID keeps two test programs that run at the same time apart. Tests within one process
    // reuse the name, which works because TearDown has removed the folder before the next SetUp.
    dir_ = fs::temp_directory_path() / ("tarvik-sim-state-" + std::to_string(::getpid()));
    fs::create_directories(dir_);
    path_ = (dir_ / "board.json").string();
  }
  void TearDown() override { fs::remove_all(dir_); }
  // The temporary stream closes at the end of the statement, so the text is in the file before a
  // following load_settings opens it. Text from an earlier write is truncated away.
  void write(const std::string& text) { std::ofstream(path_) << text; }

  fs::path dir_;
  std::string path_;
};

// Values at the edges of their fields: 0x1F is 31, the largest 5-bit offset, and the user code
// starts and ends with a zero byte and holds 0xFF, so code that handled it as C text would lose
// bytes.
NvSettings changed_settings() {
  NvSettings nv;
  nv.temperature_offset = 0x1F;
  nv.relay_pulse = 0xFF;
  nv.usb_user_code = {0, 1, 2, 0xFF, 'a', 'b', 'c', 0};
  nv.udp_port = 0xFFFE;
  nv.ether_allowed = {0, 1, 2, 3, 4, 5, 6, 7};
  nv.ip_sets[0][2] = {10, 0, 0, 1};
  nv.ip_sets[1][0] = {255, 255, 255, 255};
  return nv;
}

TEST_F(StateFileTest, SavedSettingsLoadBackIdentically) {
  const NvSettings nv = changed_settings();
  ASSERT_EQ(save_settings(path_, nv), "");
  LoadedSettings loaded = load_settings(path_);
  EXPECT_EQ(loaded.problem, "");
  EXPECT_EQ(loaded.settings, nv);
  // Only the state file is left: the new file was renamed over it.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()), 1);
}

// The first save writes defaults, so a second save that changed nothing would load back as
// defaults and fail the comparison.
TEST_F(StateFileTest, SavingReplacesTheOldFile) {
  ASSERT_EQ(save_settings(path_, NvSettings{}), "");
  ASSERT_EQ(save_settings(path_, changed_settings()), "");
  EXPECT_EQ(load_settings(path_).settings, changed_settings());
}

TEST_F(StateFileTest, UnusableFilesGiveTheDefaultsAndSayWhy) {
  ASSERT_EQ(save_settings(path_, NvSettings{}), "");
  std::string good;
  // With NUL as the delimiter, getline takes the whole file, newlines included, instead of its
  // first line.
  std::getline(std::ifstream(path_), good, '\0');
  // When `from` is not in the file, find gives npos and replace throws std::out_of_range. A change
  // in the saved layout, even in its spacing, thus fails the test instead of quietly testing an
  // undamaged file.
  auto replaced = [&](const std::string& from, const std::string& to) {
    std::string text = good;
    text.replace(text.find(from), from.size(), to);
    return text;
  };
  // Apart from the first, second and fourth, the cases damage one spot of a valid file. The
  // numbers lie just or well outside their range: 32 needs a sixth bit, 70000 exceeds 65535, and
  // 500 is no octet. Renaming relayPulse makes the known key missing, which is an error, while an
  // unknown key alone is not.
  const std::pair<const char*, std::string> cases[] = {
      {"empty", ""},
      {"not JSON", "{\"format\": 1, \"udpPort\": "},
      {"truncated", good.substr(0, good.size() / 2)},
      {"an array", "[1, 2, 3]"},
      {"unknown format", replaced("\"format\": 1", "\"format\": 7")},
      {"port out of range", replaced("\"udpPort\": 5050", "\"udpPort\": 70000")},
      {"offset wider than 5 bits", replaced("\"temperatureOffset\": 0", "\"temperatureOffset\": 32")},
      {"port as text", replaced("\"udpPort\": 5050", "\"udpPort\": \"5050\"")},
      {"bad IP address", replaced("192.168.1.50", "192.168.1.500")},
      {"missing key", replaced("\"relayPulse\"", "\"relayPulses\"")},
  };
  for (const auto& [what, text] : cases) {
    SCOPED_TRACE(what);
    write(text);
    LoadedSettings loaded = load_settings(path_);
    EXPECT_NE(loaded.problem, "");
    EXPECT_EQ(loaded.settings, NvSettings{});
  }
}

// A missing file is a new board's first run: defaults, and nothing to complain about.
TEST_F(StateFileTest, MissingFileGivesTheDefaultsQuietly) {
  LoadedSettings loaded = load_settings((dir_ / "none.json").string());
  EXPECT_EQ(loaded.problem, "");
  EXPECT_EQ(loaded.settings, NvSettings{});
}

// The path exists, so this must not pass for the quiet first run of a missing file.
TEST_F(StateFileTest, UnreadableFileGivesTheDefaultsWithAReason) {
  LoadedSettings loaded = load_settings(dir_.string());  // a folder, not a file
  EXPECT_NE(loaded.problem, "");
  EXPECT_EQ(loaded.settings, NvSettings{});
}

// An empty string means success, so this also shows that a save does not create the missing
// folder.
TEST_F(StateFileTest, SavingIntoAMissingFolderFailsWithAReason) {
  EXPECT_NE(save_settings((dir_ / "no" / "board.json").string(), NvSettings{}), "");
}

// Another user may plant a link where a predictable new file would go; a root-owned simulator
// must not write through it.
TEST_F(StateFileTest, SavingNeverWritesThroughALinkPlantedBesideTheFile) {
  const fs::path victim = dir_ / "victim";
  std::ofstream(victim) << "precious";
  fs::create_symlink(victim, path_ + ".new");
  ASSERT_EQ(save_settings(path_, changed_settings()), "");
  std::string kept;
  std::getline(std::ifstream(victim), kept);
  EXPECT_EQ(kept, "precious");
  EXPECT_EQ(load_settings(path_).settings, changed_settings());
  // The link is still there as a link: the save neither followed it nor replaced it. The count
  // below adds that no temporary file stayed behind.
  EXPECT_TRUE(fs::is_symlink(path_ + ".new"));
  EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()), 3);  // file, victim, link
}

TEST_F(StateFileTest, SavingKeepsTheModeOfTheFileItReplaces) {
  ASSERT_EQ(save_settings(path_, NvSettings{}), "");
  ASSERT_EQ(::chmod(path_.c_str(), 0600), 0);
  ASSERT_EQ(save_settings(path_, changed_settings()), "");
  struct stat info {};
  ASSERT_EQ(::stat(path_.c_str(), &info), 0);
  // The mask drops the file type bits of st_mode, leaving the permissions and the set-ID and
  // sticky bits.
  EXPECT_EQ(info.st_mode & 07777, 0600u);
}

// Parsing takes memory many times a file's size: a file much larger than a state file is refused
// unread, even when it would parse.
TEST_F(StateFileTest, FileOverOneMebibyteIsRefused) {
  ASSERT_EQ(save_settings(path_, changed_settings()), "");
  std::string good;
  std::getline(std::ifstream(path_), good, '\0');
  // Trailing spaces are valid JSON, so only the size decides. This file has exactly
  // kMostStateFileBytes bytes and loads; the next one has a single byte more and is refused.
  write(good + std::string(kMostStateFileBytes - good.size(), ' '));
  EXPECT_EQ(load_settings(path_).problem, "");
  write(good + std::string(kMostStateFileBytes - good.size() + 1, ' '));
  LoadedSettings loaded = load_settings(path_);
  EXPECT_NE(loaded.problem.find("1 MiB"), std::string::npos) << loaded.problem;
  EXPECT_EQ(loaded.settings, NvSettings{});
}

TEST_F(StateFileTest, UnknownKeysAreNamedAndTheKnownOnesUsed) {
  ASSERT_EQ(save_settings(path_, changed_settings()), "");
  std::string text;
  std::getline(std::ifstream(path_), text, '\0');
  // Only the opening brace is replaced, so the saved keys follow the two added ones. They go in as
  // udpPorts, comment but are expected back as comment, udpPorts: the report does not follow the
  // order in the file.
  text.replace(text.find('{'), 1, "{\"udpPorts\": 1, \"comment\": \"lab board\",");
  write(text);
  LoadedSettings loaded = load_settings(path_);
  EXPECT_EQ(loaded.problem, "");
  EXPECT_EQ(loaded.settings, changed_settings());
  EXPECT_EQ(loaded.unknown_keys, (std::vector<std::string>{"comment", "udpPorts"}));
}

// An existing file and a new name in an existing folder both pass; a folder, a name under a
// missing folder and a device do not. An empty result means accepted.
TEST_F(StateFileTest, OnlyAPathASaveCanReplaceIsAccepted) {
  ASSERT_EQ(save_settings(path_, NvSettings{}), "");
  const std::pair<std::string, bool> cases[] = {
      {path_, true},          {(dir_ / "new.json").string(), true},
      {dir_.string(), false}, {(dir_ / "no" / "board.json").string(), false},
      {"/dev/null", false},
  };
  for (const auto& [candidate, accepted] : cases) {
    SCOPED_TRACE(candidate);
    EXPECT_EQ(check_replaceable(candidate).empty(), accepted) << check_replaceable(candidate);
  }
  // The accepted new.json must not exist afterwards either, so checking a path leaves nothing
  // behind.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()), 1);  // the probes are gone
}

}  // namespace
}  // namespace tarvik::sim
