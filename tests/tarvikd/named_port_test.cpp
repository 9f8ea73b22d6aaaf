// A named port that is missing or is no serial port: the log says the path tried and what is
// wrong with it, not that no board of some description was found.
#include <gtest/gtest.h>

#include <filesystem>

#include "compressed_config.h"
#include "service_run.h"

namespace tarvik::tarvikd::test {
namespace {

TEST(TarvikdNamedPort, AMissingOrWrongPortIsNamedWithWhatIsWrong) {
  Scratch scratch;
  std::filesystem::create_directory(scratch / "folder");
  std::ofstream(scratch / "file") << "not a port\n";
  const struct {
    const char* name;
    const char* says;
  } rows[] = {
      {"missing", ": No such file or directory; trying again"},
      {"folder", " is a folder, not a serial port; trying again"},
      {"file", " is a regular file, not a serial port; trying again"},
  };
  for (const auto& row : rows) {
    const std::string port = (scratch / row.name).string();
    Tarvikd service(scratch, "port = " + port + "\ninterval = 0.5\nwatchdog-timeout = 2\nsocket = none\n",
                    std::string("tarvikd-") + row.name);
    EXPECT_TRUE(service.wait_for_log("cannot arm the board: port " + port + row.says, kPatience)) << service.log();
    EXPECT_EQ(service.log().find("description"), std::string::npos) << service.log();
  }
}

}  // namespace
}  // namespace tarvik::tarvikd::test
