/*
 * Looks for what would keep a configuration from working once tarvikd starts, and gives each
 * finding as a sentence. start_problems() walks the settings and the finished Config, hands values
 * to the checker for their kind and puts origin, key and value before the answer.
 * command_problem() splits a command line far enough to find the program's name and looks that up
 * without running it; the socket and metrics file are judged by their folders. An empty optional
 * means nothing wrong was found, which includes what only the shell could tell.
 */
#include "config_probe.h"

#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string_view>

#include "health_checks.h"

namespace tarvik::tarvikd {
namespace {

// dash's builtins and the shell's reserved words: found without a file.
constexpr std::array<std::string_view, 56> kShellOwn{
    ".",    ":",     "[",     "alias",  "bg",     "break",   "cd",       "chdir",   "command", "continue",
    "echo", "eval",  "exec",  "exit",   "export", "false",   "fc",       "fg",      "getopts", "hash",
    "jobs", "kill",  "local", "printf", "pwd",    "read",    "readonly", "return",  "set",     "shift",
    "test", "times", "trap",  "true",   "type",   "ulimit",  "umask",    "unalias", "unset",   "wait",
    "if",   "then",  "else",  "elif",   "fi",     "case",    "esac",     "for",     "while",   "until",
    "do",   "done",  "{",     "}",      "!",      "function"};

bool is_blank(char c) {
  return c == ' ' || c == '\t' || c == '\n';
}

bool is_operator(char c) {
  return std::string_view(";&|<>()").find(c) != std::string_view::npos;
}

// One word of a command line with its quotes taken off; `expands` when an unquoted part would
// be expanded first, so that only running the shell could tell what it names.
struct Word {
  std::string text;
  bool expands = false;
  bool assignment = false;  // NAME=value before the command
};

// Reads one word from `at` and leaves `at` behind it. Gives nothing at the end of the line, at an
// operator or for a quote that is never closed; command_problem() then makes no claim.
std::optional<Word> next_word(std::string_view line, std::size_t& at) {
  while (at < line.size() && is_blank(line[at])) ++at;
  if (at >= line.size() || is_operator(line[at])) return std::nullopt;
  Word word;
  bool quoted_any = false;
  std::size_t unquoted_name_end = std::string::npos;
  while (at < line.size() && !is_blank(line[at]) && !is_operator(line[at])) {
    const char c = line[at];
    if (c == '\'') {
      const std::size_t close = line.find('\'', at + 1);
      if (close == std::string_view::npos) return std::nullopt;
      word.text.append(line.substr(at + 1, close - at - 1));
      at = close + 1;
      quoted_any = true;
    } else if (c == '"') {
      ++at;
      while (at < line.size() && line[at] != '"') {
        // An escaped \$ is not taken for an expansion: the loop sees the backslash here, steps
        // over it below and adds the $ as plain text.
        if (line[at] == '$' || line[at] == '`') word.expands = true;
        if (line[at] == '\\' && at + 1 < line.size()) ++at;
        word.text += line[at++];
      }
      if (at >= line.size()) return std::nullopt;
      ++at;
      quoted_any = true;
    } else if (c == '\\') {
      if (at + 1 < line.size()) word.text += line[at + 1];
      // Can step one past the end when the backslash is last, which is why the tests on `at` use <
      // and >= rather than equality.
      at += 2;
      quoted_any = true;
    } else {
      if (std::string_view("$`*?[~").find(c) != std::string_view::npos) word.expands = true;
      // Marks the first = that has no quoted part before it; the length so far is the name's, 3
      // for FOO=1.
      if (c == '=' && !quoted_any && unquoted_name_end == std::string::npos) unquoted_name_end = word.text.size();
      word.text += c;
      ++at;
    }
  }
  // An = at the front names nothing, so "=x" stays a command word; so does "1A=2", since a name
  // may not start with a digit.
  if (unquoted_name_end != std::string::npos && unquoted_name_end > 0) {
    const std::string_view name(word.text.data(), unquoted_name_end);
    word.assignment = !std::isdigit(static_cast<unsigned char>(name[0])) && std::ranges::all_of(name, [](char n) {
      return std::isalnum(static_cast<unsigned char>(n)) || n == '_';
    });
  }
  return word;
}

// Where a permission is the question, only root's answer is the one a started tarvikd gets.
bool refused(const std::filesystem::path& path, int mode) {
  if (::access(path.c_str(), mode) == 0) return false;
  // EROFS holds for root as well, so it counts whoever asks; another failure counts only when root
  // asks.
  return errno == EROFS || ::geteuid() == 0;
}

std::optional<std::string> folder_problem(const std::filesystem::path& folder, bool may_make) {
  std::error_code error;
  std::filesystem::path existing = folder;
  // Climbs to the nearest part that exists. symlink_status() does not follow a link, so a dangling
  // one ends the climb and is then reported as not a folder.
  while (!existing.empty() &&
         std::filesystem::symlink_status(existing, error).type() == std::filesystem::file_type::not_found) {
    if (!may_make) return folder.string() + " does not exist";
    existing = existing.parent_path();
  }
  if (existing.empty()) existing = ".";
  const std::string subject =
      existing == folder ? folder.string() : folder.string() + " cannot be made: " + existing.string();
  if (!std::filesystem::is_directory(existing, error)) return subject + " is not a folder";
  if (refused(existing, W_OK | X_OK)) return subject + " is not writable";
  return std::nullopt;
}

std::filesystem::path folder_of(const std::string& path) {
  const std::filesystem::path folder = std::filesystem::path(path).parent_path();
  return folder.empty() ? std::filesystem::path(".") : folder;
}

}  // namespace

std::optional<std::string> command_problem(const std::string& command, const std::string& path_variable) {
  std::size_t at = 0;
  std::optional<Word> word;
  do {
    // Skips assignments: in "A=1 B=$X run -v" the word judged is run. The expansion in B=$X does
    // not matter, since `expands` is looked at only for the word the loop ends on.
    word = next_word(command, at);
  } while (word && word->assignment);
  if (!word || word->expands || word->text.empty()) return std::nullopt;
  const std::string& name = word->text;
  if (std::ranges::find(kShellOwn, name) != kShellOwn.end()) return std::nullopt;
  std::error_code error;
  if (name.find('/') != std::string::npos) {
    const auto type = std::filesystem::status(name, error).type();
    if (type == std::filesystem::file_type::not_found) return name + " does not exist";
    if (type == std::filesystem::file_type::directory) return name + " is a folder";
    if (::access(name.c_str(), X_OK) != 0) return name + " is not executable";
    return std::nullopt;
  }
  // Kept rather than returned at once: the search goes on, and an executable file of that name in
  // a later folder makes the command good.
  std::optional<std::string> not_executable;
  std::size_t start = 0;
  for (;;) {
    const std::size_t colon = path_variable.find(':', start);
    const std::string folder = path_variable.substr(start, colon - start);
    // An empty entry is the working folder, which for a started tarvikd is /.
    const std::filesystem::path candidate = std::filesystem::path(folder.empty() ? "/" : folder) / name;
    if (std::filesystem::is_regular_file(candidate, error)) {
      if (::access(candidate.c_str(), X_OK) == 0) return std::nullopt;
      if (!not_executable) not_executable = candidate.string() + " is not executable";
    }
    if (colon == std::string::npos) break;
    start = colon + 1;
  }
  if (not_executable) return not_executable;
  return name + " is not found in PATH (" + path_variable + ")";
}

std::optional<std::string> socket_problem(const std::string& path) {
  // One byte of sun_path is kept for the ending null: on Linux it has 108, so a path of 107 fits.
  constexpr std::size_t kMaxLength = sizeof(sockaddr_un::sun_path) - 1;
  if (path.size() > kMaxLength) {
    return "is " + std::to_string(path.size()) + " bytes long, more than the " + std::to_string(kMaxLength) +
           " of a socket address";
  }
  if (std::optional<std::string> why = folder_problem(folder_of(path), true)) return "its folder " + *why;
  return std::nullopt;
}

std::optional<std::string> metrics_file_problem(const std::string& path) {
  // Unlike the socket's folder, which may be missing if it could be made, this one must exist.
  if (std::optional<std::string> why = folder_problem(folder_of(path), false)) return "its folder " + *why;
  return std::nullopt;
}

// `settings` must be in the order they were applied, the file's before the command line's, with
// `config` built from them; last_origin() relies on it.
std::vector<std::string> start_problems(const Config& config, const std::vector<Setting>& settings,
                                        const std::string& path_variable) {
  std::vector<std::string> problems;
  const auto note = [&](const std::string& origin, const std::string& key, const std::string& value,
                        const std::optional<std::string>& why) {
    if (why) problems.push_back(origin + ": " + key + " \"" + value + "\": " + *why);
  };
  // A key given twice keeps its last value (the command line's), which is the one that counts.
  const auto last_origin = [&](const std::string& key) {
    std::string origin = "default " + key;
    for (const Setting& setting : settings) {
      if (setting.key == key) origin = setting.origin;
    }
    return origin;
  };
  for (const Setting& setting : settings) {
    if (setting.key == "check-command") {
      note(setting.origin, setting.key, setting.value, command_problem(setting.value, path_variable));
    } else if (setting.key == "check-pidfile") {
      note(setting.origin, setting.key, setting.value, pidfile_problem(setting.value));
    } else if (setting.key == "check-file" && config.max_age) {
      note(setting.origin, setting.key, setting.value, file_age_problem(setting.value, *config.max_age));
    }
  }
  // From here on the finished values are judged rather than the settings, so a default is checked
  // too, with an origin such as "default socket". An empty value means the feature is off and is
  // skipped.
  if (!config.repair_command.empty()) {
    note(last_origin("repair-command"), "repair-command", config.repair_command,
         command_problem(config.repair_command, path_variable));
  }
  if (!config.socket.empty()) note(last_origin("socket"), "socket", config.socket, socket_problem(config.socket));
  if (!config.metrics_file.empty()) {
    note(last_origin("metrics-file"), "metrics-file", config.metrics_file, metrics_file_problem(config.metrics_file));
  }
  return problems;
}

}  // namespace tarvik::tarvikd
