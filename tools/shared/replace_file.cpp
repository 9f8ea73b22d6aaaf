#include "replace_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "write_all.h"

namespace tarvik {
namespace {

std::string failure(const std::string& what, int error) {
  return what + ": " + std::strerror(error);
}

// Returns 0, or the errno: a rename is only on disk once its folder is.
int sync_folder(const std::string& folder) {
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return errno;
  const int error = ::fsync(fd) != 0 ? errno : 0;
  ::close(fd);
  return error;
}

}  // namespace

std::string replace_file(const std::string& path, std::string_view text) {
  const std::filesystem::path target(path);
  const std::string folder = target.has_parent_path() ? target.parent_path().string() : ".";
  // A name the node exporter's collector skips (it reads *.prom only), made unique by mkstemp,
  // which creates it with O_EXCL: nothing planted under that name is followed or reused.
  std::string temporary = (std::filesystem::path(folder) / ("." + target.filename().string() + ".XXXXXX")).string();
  const int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
  if (fd < 0) return failure("cannot create a temporary file in " + folder, errno);
  // mkstemp makes the file 0600; the file it replaces is for other readers too.
  const mode_t mask = ::umask(0);
  ::umask(mask);
  int error = ::fchmod(fd, 0666 & ~mask) != 0 ? errno : 0;
  if (error == 0) error = write_all(fd, text);
  if (error == 0 && ::fsync(fd) != 0) error = errno;
  if (::close(fd) != 0 && error == 0) error = errno;
  if (error == 0 && ::rename(temporary.c_str(), path.c_str()) != 0) error = errno;
  if (error != 0) {
    ::unlink(temporary.c_str());
    return failure("cannot write " + path, error);
  }
  if (const int sync_error = sync_folder(folder); sync_error != 0) {
    return failure(path + " is written, but its folder could not be flushed to disk", sync_error);
  }
  return "";
}

}  // namespace tarvik
