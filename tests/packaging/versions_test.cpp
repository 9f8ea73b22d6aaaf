// The project's version is typed once, in CMakeLists.txt; the build writes it into the library,
// the man pages and the Windows resource. Debian's changelog and the Python module must carry
// the same number in their own files, so this holds them to it.
#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <sstream>
#include <string>

namespace {

std::string first_match(const char* path, const std::regex& pattern) {
  std::ifstream file(path);
  std::stringstream text;
  text << file.rdbuf();
  const std::string content = text.str();
  std::smatch match;
  return std::regex_search(content, match, pattern) ? match[1].str() : "(none in " + std::string(path) + ")";
}

TEST(Versions, DebianAndPythonCarryTheProjectsVersion) {
  EXPECT_EQ(first_match(TARVIK_DEBIAN_CHANGELOG, std::regex(R"re(^tarvik-int \(([^)]+)\))re")), TARVIK_PROJECT_VERSION);
  EXPECT_EQ(first_match(TARVIK_PYTHON_INIT, std::regex(R"re(__version__ = "([^"]+)")re")), TARVIK_PROJECT_VERSION);
}

}  // namespace
