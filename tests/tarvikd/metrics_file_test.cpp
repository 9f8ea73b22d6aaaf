// The metrics-file: replaced in one step through a name nobody can plant, never through a link,
// and its failures logged when they start and end rather than at every tick.
#include "metrics_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <utility>
#include <vector>

#include "replace_file.h"

namespace tarvik::tarvikd {
namespace {

namespace fs = std::filesystem;

// Follows a link, as any plain open does. A file that cannot be opened gives an empty string, so a
// missing page shows up as a failed comparison and not as an exception.
std::string read_text(const fs::path& path) {
  std::ifstream in(path);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

class MetricsFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp writes the name it chose over the six X's, so it needs a writable buffer, and
    // `pattern` is the real folder only after the call.
    std::string pattern = (fs::temp_directory_path() / "tarvikd-metrics-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    folder_ = pattern;
    // A file of someone else's that a link planted in the collector's folder points at.
    std::ofstream(secret_) << "root:secret\n";
    fs::permissions(secret_, fs::perms::owner_read | fs::perms::owner_write);
  }
  void TearDown() override {
    // remove_all deletes links without following them, so the secret outlives this line and needs
    // its own removal.
    fs::remove_all(folder_);
    fs::remove(secret_);
  }

  // Links are listed under their own names, whether or not their target exists. The set makes the
  // result independent of the order in which the directory is read.
  std::set<std::string> names() const {
    std::set<std::string> found;
    for (const auto& entry : fs::directory_iterator(folder_)) found.insert(entry.path().filename());
    return found;
  }

  fs::path folder_;
  // Kept outside `folder_`, so that names() never lists it. The PID keeps test processes that run
  // at the same time from sharing one.
  fs::path secret_ = fs::temp_directory_path() / ("tarvikd-secret-" + std::to_string(::getpid()));
  std::string path() const { return (folder_ / "tarvik.prom").string(); }
};

TEST_F(MetricsFileTest, ALinkPlantedUnderAnyNameTheWriterMightUseIsNeverWrittenThrough) {
  const std::string target = path();
  // The names an earlier writer used (PATH.tmp.<pid>), and others a guesser would try.
  const std::vector<std::string> planted{"tarvik.prom.tmp." + std::to_string(::getpid()),
                                         "tarvik.prom.tmp",
                                         ".tarvik.prom.tmp",
                                         ".tarvik.prom",
                                         "tarvik.prom~",
                                         ".tarvik.prom.XXXXXX"};
  for (const std::string& name : planted) fs::create_symlink(secret_, folder_ / name);
  // Two rounds, because the first creates the target and the second has to replace an existing
  // one. An empty string from replace_file means success; anything else is the reason for the
  // failure.
  for (const char* page : {"tarvik_up 1\n", "tarvik_up 0\n"}) ASSERT_EQ(tarvik::replace_file(target, page), "");
  EXPECT_EQ(read_text(secret_), "root:secret\n");
  EXPECT_EQ(read_text(target), "tarvik_up 0\n");
  // Six planted names and the target make seven. An eighth would be a leftover temporary file, and
  // a missing one a planted link that the writer removed.
  std::set<std::string> expected(planted.begin(), planted.end());
  expected.insert("tarvik.prom");
  EXPECT_EQ(names(), expected) << "a temporary file was left";
}

TEST_F(MetricsFileTest, ALinkAtThePathItselfIsReplacedNotFollowed) {
  const std::string target = path();
  fs::create_symlink(secret_, target);
  ASSERT_EQ(tarvik::replace_file(target, "tarvik_up 1\n"), "");
  EXPECT_EQ(read_text(secret_), "root:secret\n");
  // is_symlink looks at the name itself, while read_text would follow a link. Only both checks
  // together show a regular file with the new page.
  EXPECT_FALSE(fs::is_symlink(target));
  EXPECT_EQ(read_text(target), "tarvik_up 1\n");
}

TEST_F(MetricsFileTest, TheFileIsForOtherReadersTooAsTheUmaskAllows) {
  const std::string target = path();
  // The umask belongs to the whole process, so it is put back before the assertion, which returns
  // from the test when it fails. With 022, a mode of 0666 comes out as 0644.
  const mode_t old_mask = ::umask(022);
  const std::string why = tarvik::replace_file(target, "tarvik_up 1\n");
  ::umask(old_mask);
  ASSERT_EQ(why, "");
  EXPECT_EQ(fs::status(target).permissions(), fs::perms(0644));
}

TEST_F(MetricsFileTest, AFailureIsLoggedWhenItStartsAndChangesAndWhenWritingWorksAgain) {
  std::vector<std::pair<Priority, std::string>> logged;
  // The callback holds a reference to `logged`, which is therefore declared first and outlives
  // `file`.
  MetricsFile file([&](Priority priority, const std::string& text) { logged.emplace_back(priority, text); });
  const std::string good = path();
  const std::string missing = (folder_ / "missing" / "tarvik.prom").string();
  // This path runs through tarvik.prom as if it were a folder. It gives "Not a directory" only
  // once the first good write has made that a regular file; before that, the reason would be the
  // same as for `missing`.
  const std::string not_a_folder = (folder_ / "tarvik.prom" / "x.prom").string();
  file.write(good, "1\n");
  EXPECT_TRUE(logged.empty()) << "writing as it should needs no line";
  for (int tick = 0; tick < 5; ++tick) file.write(missing, "1\n");
  ASSERT_EQ(logged.size(), 1u);
  EXPECT_EQ(logged[0].first, Priority::Warning);
  EXPECT_EQ(logged[0].second, "metrics-file not written: cannot create a temporary file in " + folder_.string() +
                                  "/missing: No such file or directory; said again when this changes");
  for (int tick = 0; tick < 3; ++tick) file.write(not_a_folder, "1\n");
  ASSERT_EQ(logged.size(), 2u) << "a new reason is said once";
  EXPECT_NE(logged[1].second.find("Not a directory"), std::string::npos) << logged[1].second;
  // The first of these three writes ends the failure and gives the Notice; the other two are
  // silent, like the good write at the start, which had no failure before it.
  for (int tick = 0; tick < 3; ++tick) file.write(good, "1\n");
  ASSERT_EQ(logged.size(), 3u);
  EXPECT_EQ(logged[2], std::make_pair(Priority::Notice, "metrics-file " + good + " is written again"));
}

}  // namespace
}  // namespace tarvik::tarvikd
