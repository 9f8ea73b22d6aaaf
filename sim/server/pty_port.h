// The pseudo-terminal the simulated board sits behind, and an optional link to its far end.
#ifndef TARVIK_SIM_SERVER_PTY_PORT_H
#define TARVIK_SIM_SERVER_PTY_PORT_H

#include <string>

namespace tarvik::sim {

class PtyPort {
 public:
  // Opens a pseudo-terminal in raw mode; throws std::system_error on failure.
  PtyPort();
  ~PtyPort();
  PtyPort(const PtyPort&) = delete;
  PtyPort& operator=(const PtyPort&) = delete;

  int board_fd() const { return master_; }              // non-blocking; the board reads and writes here
  const std::string& far_end() const { return path_; }  // what a host opens

  // Lifts the exclusive mode (TIOCEXCL) a host may have left set on the far end.
  void end_exclusive_use() const;

 private:
  int master_ = -1;
  // Held open so that the board's side sees no hang-up while no host has the far end open.
  int far_end_keeper_ = -1;
  std::string path_;
};

// A symbolic link to the far end, removed again on destruction if it still points there.
class FarEndLink {
 public:
  // Replaces an existing symbolic link at `linkPath`, never another kind of file; throws
  // std::system_error on failure.
  FarEndLink(const std::string& target, std::string link_path);
  ~FarEndLink();
  FarEndLink(const FarEndLink&) = delete;
  FarEndLink& operator=(const FarEndLink&) = delete;

 private:
  std::string target_;
  std::string link_path_;
};

}  // namespace tarvik::sim

#endif
