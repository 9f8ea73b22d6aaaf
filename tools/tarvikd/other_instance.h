// Another process in tarvikd's place: a tarvikd that answers on the control socket, or a
// process that holds the board's port. A second tarvikd exits at once rather than wait for the
// board, which it could only take over once the first one let it go.
#ifndef TARVIKD_OTHER_INSTANCE_H
#define TARVIKD_OTHER_INSTANCE_H

#include <string>

#include "config.h"

namespace tarvik::tarvikd {

/// Who answers on the control socket at `path` ("process 1234 (tarvikd)"); empty when nothing
/// answers.
std::string socket_answered_by(const std::string& path);

/// Why this tarvikd must not run: the holder of its socket or of its port, with its PID; empty
/// when neither is held.
std::string other_instance(const Config& config);

}  // namespace tarvik::tarvikd

#endif
