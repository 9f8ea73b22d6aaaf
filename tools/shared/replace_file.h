// Replacing a file in one step, for whoever writes a file that others read while it changes:
// tarvikctl metrics --output and tarvikd's metrics-file.
#ifndef TARVIK_SHARED_REPLACE_FILE_H
#define TARVIK_SHARED_REPLACE_FILE_H

#include <string>
#include <string_view>

namespace tarvik {

/// Replaces path with a file holding text, so that a reader sees the old file or the new one,
/// never a part. The new file is made under a random name in path's folder, created
/// exclusively (a link or file planted under any name is never followed or reused), written,
/// flushed to disk and renamed over path, and the folder is flushed so that the rename lasts.
/// A link at path is replaced, not written through. Its mode is 0666 less the umask.
/// Empty on success; else why, naming the path, with path left as it was.
std::string replace_file(const std::string& path, std::string_view text);

}  // namespace tarvik

#endif
