// System calls that a signal can interrupt before they do anything (EINTR). A host that installs
// signal handlers without SA_RESTART must not see that as a failed D2XX call, so each is made again.
#ifndef TARVIK_PROVIDERS_LINUX_INTERRUPTED_H
#define TARVIK_PROVIDERS_LINUX_INTERRUPTED_H

#include <cerrno>

namespace tarvik::provider {

// call() returns what the system call returns: negative with errno set on failure.
template <typename Call>
int again_while_interrupted(Call call) {
  int result;
  do {
    result = call();
  } while (result < 0 && errno == EINTR);
  return result;
}

}  // namespace tarvik::provider

#endif
