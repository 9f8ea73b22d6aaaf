// The tool's exit statuses, as its help and man page list them.
#ifndef TARVIKCTL_EXIT_STATUS_H
#define TARVIKCTL_EXIT_STATUS_H

namespace tarvik::tarvikctl {

enum class ExitStatus {
  Success = 0,
  Board = 1,   // a library call failed, or the simulator could not be started
  Usage = 2,   // the command line, or a request the board would not take as asked
  Output = 3,  // the tool's own output could not be written
};

}  // namespace tarvik::tarvikctl

#endif
