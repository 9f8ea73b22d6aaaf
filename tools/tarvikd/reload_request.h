// `tarvikd --reload`: asks the tarvikd that runs to read its configuration again, over its
// control socket, and waits for the verdict, so that `systemctl reload` fails when the reload
// is refused.
#ifndef TARVIKD_RELOAD_REQUEST_H
#define TARVIKD_RELOAD_REQUEST_H

#include <string>

namespace tarvik::tarvikd {

/// Sends {"op":"reload"} on the socket at `path` and waits for the reply; empty when the
/// reload was taken, else why not (the refusal, or why no tarvikd could be asked).
std::string request_reload(const std::string& path);

}  // namespace tarvik::tarvikd

#endif
