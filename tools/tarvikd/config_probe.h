// What --check-config finds beyond the values: the commands, folders and files a configuration
// names that would fail once tarvikd starts, found without running anything.
#ifndef TARVIKD_CONFIG_PROBE_H
#define TARVIKD_CONFIG_PROBE_H

#include <optional>
#include <string>
#include <vector>

#include "config.h"

namespace tarvik::tarvikd {

/// Why /bin/sh could not run `command`, looked up as the shell would: its first word past any
/// NAME=value, a builtin or keyword, a path, or a name searched in `path_variable`. Nothing
/// when it is found, and nothing for a first word the shell would expand first.
std::optional<std::string> command_problem(const std::string& command, const std::string& path_variable);

/// Why a control socket cannot be made at `path`: too long for a socket address, or a folder
/// that is not there and cannot be made.
std::optional<std::string> socket_problem(const std::string& path);

/// Why a metrics page cannot be written at `path`: its folder is missing or not a folder.
std::optional<std::string> metrics_file_problem(const std::string& path);

/// Every such problem of the configuration in force, each "ORIGIN: KEY ...: why", in the order of
/// the settings. `settings` are the file's and the command line's, as read_settings() gives them.
std::vector<std::string> start_problems(const Config& config, const std::vector<Setting>& settings,
                                        const std::string& path_variable);

}  // namespace tarvik::tarvikd

#endif
