// What --check-config finds that the values alone do not show, each with its exact message.
#include "config_probe.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

namespace tarvik::tarvikd {
namespace {

// Checks the probes that look at the file system for what would fail at a start: commands, socket
// paths and metrics files. Each test builds its files in a Scratch folder, whose name joins the
// process id and the test's name so that parallel runs stay apart, and which is removed with the
// object. A Scratch must be made inside a running test, since it asks GoogleTest for the current
// one. The last test passes whole configurations through load_config() and read_settings() to
// start_problems().
class Scratch {
 public:
  Scratch()
      : path_(std::filesystem::temp_directory_path() /
              ("tarvikd-probe-" + std::to_string(::getpid()) + "-" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name())) {
    std::filesystem::create_directories(path_);
  }
  ~Scratch() { std::filesystem::remove_all(path_); }
  std::string operator/(const std::string& name) const { return (path_ / name).string(); }
  std::string str() const { return path_.string(); }

 private:
  std::filesystem::path path_;
};

// The stream is closed before the permissions are set, and they replace the mode the umask left,
// so a case depends only on perms.
void write_file(const std::string& path, std::filesystem::perms perms) {
  std::ofstream(path) << "#!/bin/sh\nexit 0\n";
  std::filesystem::permissions(path, perms);
}

TEST(TarvikdProbe, FindsACommandAsTheShellWouldWithoutRunningIt) {
  Scratch scratch;
  const std::string bin = scratch / "bin";
  std::filesystem::create_directories(bin);
  write_file(bin + "/app-alive", std::filesystem::perms::owner_all);
  // No execute bit for anyone, so that even root cannot execute it.
  write_file(bin + "/plain", std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
  // The first folder is missing, so the search has to go on to the second. Neither holds true,
  // test or [, which must therefore be accepted as the shell's own.
  const std::string path_variable = "/nonexistent:" + bin;
  struct Case {
    std::string command;
    std::string problem;  // empty: found
  };
  const Case cases[] = {
      {"app-alive --quiet", ""},
      {"  app-alive", ""},
      {"LANG=C TZ=UTC app-alive", ""},
      {"'app-alive' x", ""},
      {"app\\-alive", ""},
      {bin + "/app-alive", ""},
      {"true", ""},
      {"test -e /run/app.pid", ""},
      {"[ -e /run/app.pid ]", ""},
      {"if app-alive; then exit 0; fi", ""},
      {"! app-alive", ""},
      {"exec app-alive", ""},
      {"(app-alive)", ""},         // a subshell: what it runs is for the shell to find
      {"$APP_CHECK --quiet", ""},  // expanded first: only running it would tell
      {"app-*", ""},               // a pattern, the same
      {"LANG=C", ""},              // only an assignment: nothing to find
      {"app-dead --quiet", "app-dead is not found in PATH (" + path_variable + ")"},
      {"LANG=C app-dead", "app-dead is not found in PATH (" + path_variable + ")"},
      {"\"app dead\"", "app dead is not found in PATH (" + path_variable + ")"},
      {"plain", bin + "/plain is not executable"},
      {bin + "/plain", bin + "/plain is not executable"},
      {bin + "/missing x", bin + "/missing does not exist"},
      {bin + " x", bin + " is a folder"},
  };
  for (const Case& c : cases) {
    // An empty optional becomes "", the mark for a command without a problem.
    EXPECT_EQ(command_problem(c.command, path_variable).value_or(""), c.problem) << c.command;
  }
}

TEST(TarvikdProbe, FindsASocketPathThatCannotBeBound) {
  Scratch scratch;
  const std::string file = scratch / "file";
  std::ofstream(file) << "x";
  // 120 letters alone exceed the limit, however short the temporary folder's path is. A Linux
  // socket address has 108 bytes for the path, one of them for the closing NUL.
  const std::string long_path = scratch.str() + "/" + std::string(120, 's') + ".sock";
  struct Case {
    std::string path;
    std::string problem;
  };
  const Case cases[] = {
      {scratch / "tarvikd.sock", ""},
      {scratch / "run/tarvik/tarvikd.sock", ""},  // folders that can be made
      {long_path, "is " + std::to_string(long_path.size()) + " bytes long, more than the 107 of a socket address"},
      {file + "/tarvikd.sock", "its folder " + file + " is not a folder"},
      {file + "/run/tarvikd.sock", "its folder " + file + "/run cannot be made: " + file + " is not a folder"},
  };
  for (const Case& c : cases) EXPECT_EQ(socket_problem(c.path).value_or(""), c.problem) << c.path;
}

TEST(TarvikdProbe, FindsAMetricsFileInAFolderThatIsNotThere) {
  Scratch scratch;
  const std::string file = scratch / "file";
  std::ofstream(file) << "x";
  EXPECT_EQ(metrics_file_problem(scratch / "tarvik.prom"), std::nullopt);
  // Unlike the socket's folder, a missing folder is a problem here, not one to be made.
  EXPECT_EQ(metrics_file_problem(scratch / "textfile/tarvik.prom"),
            "its folder " + (scratch / "textfile") + " does not exist");
  EXPECT_EQ(metrics_file_problem(file + "/tarvik.prom"), "its folder " + file + " is not a folder");
}

// Each problem with the file and line of its setting, or "default KEY" where none was given.
TEST(TarvikdProbe, NamesWhereEachProblemWasConfigured) {
  Scratch scratch;
  const std::string file = scratch / "file";
  std::ofstream(file) << "x";
  const std::string pidfile = scratch / "app.pid";
  const std::string conf = scratch / "tarvikd.conf";
  std::ofstream(conf) << "check-command = true\ncheck-command = app-dead\ncheck-pidfile = " << pidfile
                      << "\nrepair-command = app-repair\nmetrics-file = " << scratch.str() << "/none/tarvik.prom\n";
  ConfigSource source;
  source.path = conf;
  source.path_named = true;
  source.command_line = {{"socket", file + "/tarvikd.sock", "--socket"}};
  const std::vector<std::string> problems = start_problems(load_config(source), read_settings(source), "/nonexistent");
  const std::vector<std::string> expected{
      conf + ":2: check-command \"app-dead\": app-dead is not found in PATH (/nonexistent)",
      conf + ":3: check-pidfile \"" + pidfile + "\": " + pidfile + " cannot be read: No such file or directory",
      conf + ":4: repair-command \"app-repair\": app-repair is not found in PATH (/nonexistent)",
      "--socket: socket \"" + file + "/tarvikd.sock\": its folder " + file + " is not a folder",
      conf + ":5: metrics-file \"" + scratch.str() + "/none/tarvik.prom\": its folder " + scratch.str() +
          "/none does not exist",
  };
  EXPECT_EQ(problems, expected);

  // With the default file left unread, a tarvikd.conf installed on the machine cannot change the
  // result.
  ConfigSource defaults;
  defaults.read_default_file = false;
  defaults.defaults.socket = file + "/tarvikd.sock";
  EXPECT_EQ(start_problems(load_config(defaults), read_settings(defaults), "/nonexistent"),
            std::vector<std::string>{"default socket: socket \"" + file + "/tarvikd.sock\": its folder " + file +
                                     " is not a folder"});
}

}  // namespace
}  // namespace tarvik::tarvikd
