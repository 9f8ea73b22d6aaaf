// One write of a whole text to a descriptor, through short writes and interruptions.
#ifndef TARVIK_SHARED_WRITE_ALL_H
#define TARVIK_SHARED_WRITE_ALL_H

#include <string_view>

namespace tarvik {

/// Writes all of `text` to `fd`; 0, or the errno of the write that failed.
int write_all(int fd, std::string_view text);

}  // namespace tarvik

#endif
