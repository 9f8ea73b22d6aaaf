// The far end of a pseudo-terminal, standing in for the board, and the provider opened on its near end.
#ifndef TARVIK_TESTS_PROVIDER_PTY_PEER_H
#define TARVIK_TESTS_PROVIDER_PTY_PEER_H

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "d2xx_api.h"

namespace tarvik::test {

// Sets or clears an environment variable for the life of the object, then puts it back.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const std::optional<std::string>& value);
  ~ScopedEnv();
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  std::string name_;
  std::optional<std::string> saved_;
};

class PtyPeer {
 public:
  PtyPeer();  // fails the current test (ADD_FAILURE) if no pseudo-terminal can be had
  ~PtyPeer();
  PtyPeer(const PtyPeer&) = delete;
  PtyPeer& operator=(const PtyPeer&) = delete;

  int master() const { return master_; }
  const std::string& port_path() const { return port_path_; }

  void send(const std::vector<uint8_t>& bytes) const;
  // Waits up to timeout_ms for the master to become readable; the bytes read, empty if none came.
  std::vector<uint8_t> receive(int timeout_ms) const;
  // The board unplugged: the near end is hung up.
  void vanish();

 private:
  int master_ = -1;
  std::string port_path_;
};

// FT_OpenEx by description with TARVIK_D2XX_PORT naming the peer's port; FT_Close on destruction.
class OpenedPort {
 public:
  explicit OpenedPort(const PtyPeer& peer);
  ~OpenedPort();
  OpenedPort(const OpenedPort&) = delete;
  OpenedPort& operator=(const OpenedPort&) = delete;

  FT_HANDLE handle() const { return handle_; }
  FT_STATUS status() const { return status_; }
  FT_STATUS close();

 private:
  FT_HANDLE handle_ = nullptr;
  FT_STATUS status_ = FT_OTHER_ERROR;
  bool open_ = false;
};

// Milliseconds between two points of the monotonic clock, for time-out windows.
int64_t elapsed_ms_since(int64_t start_ns);
int64_t now_ns();

}  // namespace tarvik::test

#endif
