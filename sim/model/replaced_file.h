// A file replaced as a whole: the new contents go to a file of their own beside it, which is then
// renamed over it, so that a crash at any moment leaves either the old contents or the new.
#ifndef TARVIK_SIM_MODEL_REPLACED_FILE_H
#define TARVIK_SIM_MODEL_REPLACED_FILE_H

#include <string>

namespace tarvik::sim {

struct ResolvedPath {
  std::string path;     // the file itself
  std::string problem;  // empty, or why no file can be named
};

// The file `path` names, settled once: a symbolic link, or a chain of them, is followed to the
// file it points at, so that replace_file renames into the target's folder and the link stays
// as it was. A link to a file not there yet names that file, in the target's folder. Any other
// path is taken as it is. Links in a loop are refused.
ResolvedPath resolve_links(const std::string& path);

// Whether replace_file can work on `path`: it is a regular file or does not exist yet, and a new
// file can be made in its folder. Returns an empty string or the reason it cannot.
std::string check_replaceable(const std::string& path);

// The new file is created exclusively under a name of its own (PATH.new-XXXXXX), so that nothing
// planted beside `path`, a symbolic link least of all, is ever written through. It takes the mode
// of the file it replaces (0644 less the umask for a first file), is flushed to disk before the
// rename, and the folder after it. Returns an empty string or the reason it failed; on failure
// the old file is as it was and no new file is left behind.
std::string replace_file(const std::string& path, const std::string& contents);

}  // namespace tarvik::sim

#endif
