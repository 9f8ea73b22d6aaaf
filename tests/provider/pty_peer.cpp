/*
 * Gives the tests a pseudo-terminal whose master end plays the board, and opens the provider on
 * the other end. PtyPeer supplies the path, and OpenedPort hands it to FT_OpenEx through an
 * environment variable that ScopedEnv sets and puts back. A peer has to outlive the ports opened
 * on it, unless a test hangs it up on purpose with vanish.
 */
#include "pty_peer.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <stdlib.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>

namespace tarvik::test {

ScopedEnv::ScopedEnv(const char* name, const std::optional<std::string>& value) : name_(name) {
  // Copied into a string before the change, because setenv and unsetenv may invalidate the pointer
  // that getenv returned.
  if (const char* old = getenv(name)) saved_ = old;
  if (value) {
    setenv(name, value->c_str(), 1);
  } else {
    unsetenv(name);
  }
}

ScopedEnv::~ScopedEnv() {
  if (saved_) {
    setenv(name_.c_str(), saved_->c_str(), 1);
  } else {
    unsetenv(name_.c_str());
  }
}

PtyPeer::PtyPeer() {
  master_ = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  // The near end cannot be opened until it has been granted and unlocked. On failure port_path_
  // stays empty.
  if (master_ < 0 || grantpt(master_) != 0 || unlockpt(master_) != 0) {
    ADD_FAILURE() << "no pseudo-terminal: " << strerror(errno);
    return;
  }
  char name[128] = {};
  if (ptsname_r(master_, name, sizeof name) != 0) ADD_FAILURE() << "ptsname_r: " << strerror(errno);
  port_path_ = name;
}

PtyPeer::~PtyPeer() {
  vanish();
}

void PtyPeer::send(const std::vector<uint8_t>& bytes) const {
  ASSERT_EQ(write(master_, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
}

std::vector<uint8_t> PtyPeer::receive(int timeout_ms) const {
  pollfd entry{master_, POLLIN, 0};
  // poll returns 0 on time-out and -1 on error; both give an empty result.
  if (poll(&entry, 1, timeout_ms) != 1) return {};
  std::vector<uint8_t> bytes(4096);
  const ssize_t n = read(master_, bytes.data(), bytes.size());
  bytes.resize(n > 0 ? static_cast<size_t>(n) : 0);
  return bytes;
}

void PtyPeer::vanish() {
  if (master_ >= 0) close(master_);
  // Makes a second call harmless, such as the destructor's after a test has called vanish itself.
  master_ = -1;
}

OpenedPort::OpenedPort(const PtyPeer& peer) {
  // Set only while the port is being opened, so several ports can be opened one after another on
  // different peers.
  ScopedEnv port("TARVIK_D2XX_PORT", peer.port_path());
  char description[] = "TarvikDevice";
  status_ = FT_OpenEx(description, FT_OPEN_BY_DESCRIPTION, &handle_);
  open_ = status_ == FT_OK;
  EXPECT_EQ(status_, FT_OK) << "opening " << peer.port_path();
}

OpenedPort::~OpenedPort() {
  if (open_) close();
}

FT_STATUS OpenedPort::close() {
  // Cleared first so that the destructor does not close again. handle_ keeps its value, which lets
  // tests use it as a stale handle.
  open_ = false;
  return FT_Close(handle_);
}

int64_t now_ns() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return int64_t{now.tv_sec} * 1'000'000'000 + now.tv_nsec;
}

int64_t elapsed_ms_since(int64_t start_ns) {
  // Rounds down: 1,999,999 ns counts as 1 ms.
  return (now_ns() - start_ns) / 1'000'000;
}

}  // namespace tarvik::test
