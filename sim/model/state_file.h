// The simulator's state file: the board's non-volatile settings as JSON.
#ifndef TARVIK_SIM_MODEL_STATE_FILE_H
#define TARVIK_SIM_MODEL_STATE_FILE_H

#include <cstdint>
#include <string>
#include <vector>

#include "model/board_state.h"

namespace tarvik::sim {

// A state file is a few hundred bytes; anything much larger is not one, and is not read.
inline constexpr std::uintmax_t kMostStateFileBytes = std::uintmax_t{1024} * 1024;

struct LoadedSettings {
  NvSettings settings;  // the defaults when the file is missing or unusable
  std::string problem;  // empty when the file was used; else why it was refused
  // Keys of a file that was used which mean nothing to this simulator; the next write drops them.
  std::vector<std::string> unknown_keys;
};

// Never throws: a missing file gives the defaults quietly (a new board's first run); an
// unreadable, oversized or malformed one says why (and the caller must not serve from it).
LoadedSettings load_settings(const std::string& path);

// Replaces the file as a whole (see replaced_file.h): a crash at any moment leaves either the old
// settings or the new ones. Returns an empty string or the reason it failed.
std::string save_settings(const std::string& path, const NvSettings& settings);

}  // namespace tarvik::sim

#endif
