// The tool's exit statuses, as its help and man page list them.
#ifndef TARVIKCTL_EXIT_STATUS_H
#define TARVIKCTL_EXIT_STATUS_H

namespace tarvikctl {

enum class ExitStatus {
  success = 0,
  board_error = 1,   // a library call failed, or the simulator could not be started
  usage_error = 2,   // the command line, or a request the board would not take as asked
  output_error = 3,  // the tool's own output could not be written
};

}  // namespace tarvikctl

#endif
