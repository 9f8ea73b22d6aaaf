// The simulator's state file: the board's non-volatile settings as JSON.
#pragma once

#include <string>

#include "model/board_state.h"

namespace tarvik::sim {

struct LoadedSettings {
  NvSettings settings;  // the defaults when the file is missing or unusable
  std::string problem;  // empty when the file was read as it is
};

// Never throws: a missing, unreadable or malformed file gives the defaults and says why.
LoadedSettings loadSettings(const std::string& path);

// Writes a new file beside the old one and renames it over it, so that a crash at any moment
// leaves either the old settings or the new ones. Returns an empty string or the reason it failed.
std::string saveSettings(const std::string& path, const NvSettings& settings);

}  // namespace tarvik::sim
