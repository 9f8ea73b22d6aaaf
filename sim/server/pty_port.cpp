/*
 * Opens a pseudo-terminal pair, sets it raw through its far end and keeps both ends open for the
 * object's life. A symbolic link can give the far end a fixed name. Failures of the system calls
 * in both constructors surface as exceptions built from errno.
 */
#include "server/pty_port.h"

#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdlib>
#include <system_error>

namespace tarvik::sim {
namespace {

[[noreturn]] void fail(const std::string& what) {
  throw std::system_error(errno, std::generic_category(), what);
}

// No echo, no line editing, no translation of bytes in either direction.
void make_raw(int fd) {
  termios tio{};
  if (::tcgetattr(fd, &tio) != 0) fail("tcgetattr on the pseudo-terminal");
  ::cfmakeraw(&tio);
  tio.c_cflag |= CLOCAL | CREAD;
  tio.c_cc[VMIN] = 1;
  tio.c_cc[VTIME] = 0;
  if (::tcsetattr(fd, TCSANOW, &tio) != 0) fail("tcsetattr on the pseudo-terminal");
}

}  // namespace

PtyPort::PtyPort() {
  master_ = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (master_ < 0) fail("posix_openpt");
  std::array<char, 128> name{};
  if (::grantpt(master_) != 0 || ::unlockpt(master_) != 0 || ::ptsname_r(master_, name.data(), name.size()) != 0) {
    // close() may overwrite errno, and fail() reads it, so the first error is put back.
    int saved = errno;
    ::close(master_);
    errno = saved;
    fail("preparing the pseudo-terminal");
  }
  path_ = name.data();
  far_end_keeper_ = ::open(path_.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (far_end_keeper_ < 0) {
    int saved = errno;
    ::close(master_);
    errno = saved;
    fail("opening " + path_);
  }
  // A constructor that throws gets no destructor call, so both descriptors are closed by hand
  // here.
  try {
    // The mode belongs to the terminal, not to this descriptor, so hosts that open it later find
    // it raw.
    make_raw(far_end_keeper_);
  } catch (...) {
    ::close(far_end_keeper_);
    ::close(master_);
    throw;
  }
  ::fcntl(master_, F_SETFL, ::fcntl(master_, F_GETFL) | O_NONBLOCK);
}

PtyPort::~PtyPort() {
  ::close(far_end_keeper_);
  ::close(master_);
}

void PtyPort::end_exclusive_use() const {
  // TIOCNXCL takes no argument; passing a null one keeps the third register defined.
  ::ioctl(far_end_keeper_, TIOCNXCL, nullptr);
}

FarEndLink::FarEndLink(const std::string& target, std::string link_path)
    : target_(target), link_path_(std::move(link_path)) {
  struct stat existing {};
  // lstat looks at the link itself, so a link whose target is gone is found and replaced too.
  if (::lstat(link_path_.c_str(), &existing) == 0) {
    if (!S_ISLNK(existing.st_mode)) {
      // No call has failed here, so errno is set for fail() to report.
      errno = EEXIST;
      fail(link_path_ + " exists and is not a symbolic link");
    }
    if (::unlink(link_path_.c_str()) != 0) fail("removing the old link " + link_path_);
  }
  if (::symlink(target_.c_str(), link_path_.c_str()) != 0) fail("creating the link " + link_path_);
}

FarEndLink::~FarEndLink() {
  std::array<char, 4096> current{};
  ssize_t n = ::readlink(link_path_.c_str(), current.data(), current.size() - 1);
  // readlink adds no terminating null, so the length comes from n; a negative n means there is no
  // link to remove.
  if (n >= 0 && std::string(current.data(), static_cast<std::size_t>(n)) == target_) ::unlink(link_path_.c_str());
}

}  // namespace tarvik::sim
