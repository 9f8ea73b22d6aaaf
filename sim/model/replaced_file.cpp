#include "model/replaced_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>

namespace tarvik::sim {
namespace {

std::string errno_text(const std::string& what, int error = errno) {
  return what + ": " + std::strerror(error);
}

std::string folder_of(const std::string& path) {
  const std::string folder = std::filesystem::path(path).parent_path().string();
  return folder.empty() ? "." : folder;
}

// What a file created by open(..., 0644) would get: the umask can only be read by setting it.
mode_t new_file_mode() {
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return 0644 & ~mask;
}

struct Temporary {
  int fd = -1;
  std::string path;
  std::string problem;
};

Temporary create_beside(const std::string& path) {
  Temporary temporary;
  temporary.path = path + ".new-XXXXXX";
  temporary.fd = ::mkostemp(temporary.path.data(), O_CLOEXEC);
  if (temporary.fd < 0) temporary.problem = errno_text("cannot create a new file in " + folder_of(path));
  return temporary;
}

std::string write_all(int fd, const std::string& contents) {
  std::size_t written = 0;
  while (written < contents.size()) {
    const ssize_t n = ::write(fd, contents.data() + written, contents.size() - written);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return std::strerror(errno);
    if (n == 0) return "nothing written";
    written += static_cast<std::size_t>(n);
  }
  return "";
}

// The rename itself is only on disk once the folder is.
std::string sync_folder(const std::string& path) {
  const std::string folder = folder_of(path);
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return errno_text("cannot open the folder " + folder);
  const bool synced = ::fsync(fd) == 0;
  const int error = errno;
  ::close(fd);
  return synced ? "" : errno_text("cannot flush the folder " + folder, error);
}

}  // namespace

ResolvedPath resolve_links(const std::string& path) {
  // As many links as the kernel follows in one path before it says ELOOP.
  constexpr int kMostLinks = 40;
  std::filesystem::path current(path);
  for (int followed = 0; followed <= kMostLinks; ++followed) {
    struct stat entry {};
    if (::lstat(current.c_str(), &entry) != 0 || !S_ISLNK(entry.st_mode)) return {current.string(), ""};
    std::error_code error;
    const std::filesystem::path target = std::filesystem::read_symlink(current, error);
    if (error) return {path, errno_text("cannot read the link " + current.string(), error.value())};
    // A target not there yet is the first run's file, made at the first change.
    current = target.is_absolute() ? target : current.parent_path() / target;
  }
  return {path, path + " is a symbolic link in a loop"};
}

std::string check_replaceable(const std::string& path) {
  struct stat existing {};
  if (::stat(path.c_str(), &existing) == 0) {
    if (S_ISDIR(existing.st_mode)) return path + " is a folder";
    if (!S_ISREG(existing.st_mode)) return path + " is not a regular file";
  } else if (errno != ENOENT) {
    return errno_text("cannot look at " + path);
  }
  // Making the file a save makes, and removing it again, is the one test that asks everything:
  // the folder exists, is a folder, and may be written.
  Temporary probe = create_beside(path);
  if (probe.fd < 0) return probe.problem;
  ::close(probe.fd);
  ::unlink(probe.path.c_str());
  return "";
}

std::string replace_file(const std::string& path, const std::string& contents) {
  struct stat existing {};
  const mode_t mode = ::stat(path.c_str(), &existing) == 0 ? existing.st_mode & 07777 : new_file_mode();
  Temporary temporary = create_beside(path);
  if (temporary.fd < 0) return temporary.problem;
  std::string problem;
  if (std::string failed = write_all(temporary.fd, contents); !failed.empty()) {
    problem = "cannot write " + temporary.path + ": " + failed;
  } else if (::fchmod(temporary.fd, mode) != 0) {
    problem = errno_text("cannot set the mode of " + temporary.path);
  } else if (::fsync(temporary.fd) != 0) {
    // The data must be on disk before the rename makes it the file.
    problem = errno_text("cannot flush " + temporary.path);
  }
  if (::close(temporary.fd) != 0 && problem.empty()) problem = errno_text("cannot flush " + temporary.path);
  if (problem.empty() && ::rename(temporary.path.c_str(), path.c_str()) != 0) {
    problem = errno_text("cannot rename " + temporary.path + " to " + path);
  }
  if (!problem.empty()) {
    ::unlink(temporary.path.c_str());
    return problem;
  }
  return sync_folder(path);
}

}  // namespace tarvik::sim
