// The udev rule gives the board's port to a group of its own, never to the seat or a broad group,
// and each board a link of its own. Debian 12's udev has no rule checker, so the rule is read here:
// every line must be well formed, and the lines that match the board must say what they should.
#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <string>
#include <vector>

namespace {

struct Assignment {
  std::string key;  // "ATTRS{product}"
  std::string op;   // "==", "=", "+=", ...
  std::string value;
};

using Rule = std::vector<Assignment>;

// A rule line is KEY[{attribute}] OPERATOR "value", separated by commas; comments and blank lines
// carry no rule. Returns no items for a line that is not well formed.
Rule parse_rule(const std::string& line) {
  static const std::regex item(R"re(\s*([A-Z_]+(?:\{[^}]+\})?)\s*(==|!=|\+=|-=|:=|=)\s*"([^"]*)"\s*(,|$))re");
  Rule rule;
  auto at = line.cbegin();
  std::smatch match;
  while (at != line.cend() && std::regex_search(at, line.cend(), match, item, std::regex_constants::match_continuous)) {
    rule.push_back({match[1], match[2], match[3]});
    at = match[0].second;
    if (match[4].length() == 0) break;
  }
  if (at != line.cend()) return {};
  return rule;
}

std::vector<Rule> read_rules() {
  std::ifstream file(TARVIK_UDEV_RULE);
  std::vector<Rule> rules;
  for (std::string line; std::getline(file, line);) {
    if (line.find_first_not_of(" \t") == std::string::npos || line[line.find_first_not_of(" \t")] == '#') continue;
    Rule rule = parse_rule(line);
    EXPECT_FALSE(rule.empty()) << "not a well-formed rule: " << line;
    rules.push_back(rule);
  }
  return rules;
}

const Assignment* find(const Rule& rule, const std::string& key, const std::string& op) {
  for (const Assignment& a : rule) {
    if (a.key == key && a.op == op) return &a;
  }
  return nullptr;
}

bool matches_the_board(const Rule& rule) {
  const Assignment* subsystem = find(rule, "SUBSYSTEM", "==");
  const Assignment* vendor = find(rule, "ATTRS{idVendor}", "==");
  const Assignment* product = find(rule, "ATTRS{product}", "==");
  return subsystem && subsystem->value == "tty" && vendor && vendor->value == "0403" && product &&
         product->value == "TarvikDevice";
}

TEST(UdevRule, LinesAreWellFormedAndEachMatchesTheBoardAlone) {
  const std::vector<Rule> rules = read_rules();
  ASSERT_FALSE(rules.empty());
  for (const Rule& rule : rules) EXPECT_TRUE(matches_the_board(rule)) << "a rule that reaches other devices";
}

TEST(UdevRule, GivesThePortToTheGroupTarvikWithMode0660) {
  bool grouped = false;
  for (const Rule& rule : read_rules()) {
    const Assignment* group = find(rule, "GROUP", "=");
    const Assignment* mode = find(rule, "MODE", "=");
    if (group) {
      EXPECT_EQ(group->value, "tarvik");
    }
    if (mode) {
      EXPECT_EQ(mode->value, "0660");
    }
    grouped = grouped || (group && mode);
  }
  EXPECT_TRUE(grouped);
}

// Port access is the power to reset the machine: never to whoever sits at the seat, never to a
// group that exists for other devices, never to everyone.
TEST(UdevRule, GivesThePortToNoSeatAndNoSharedGroup) {
  for (const Rule& rule : read_rules()) {
    for (const Assignment& a : rule) {
      EXPECT_EQ(a.value.find("uaccess"), std::string::npos) << a.key;
      EXPECT_EQ(a.value.find("plugdev"), std::string::npos) << a.key;
      EXPECT_NE(a.key, "OWNER");
    }
  }
}

// Two boards must not share a link: each gets one named by its serial number, and only a board
// that has one.
TEST(UdevRule, LinksEachBoardByItsSerialNumber) {
  int links = 0;
  for (const Rule& rule : read_rules()) {
    for (const Assignment& a : rule) {
      if (a.key != "SYMLINK") continue;
      ++links;
      EXPECT_EQ(a.op, "+=");
      EXPECT_EQ(a.value, "tarvik-$attr{serial}");
      const Assignment* serial = find(rule, "ATTRS{serial}", "==");
      EXPECT_TRUE(serial && serial->value == "?*") << "a board without a serial number would get /dev/tarvik-";
    }
  }
  EXPECT_EQ(links, 1);
}

}  // namespace
