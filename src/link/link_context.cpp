/*
 * Defines the process's single link object, zero-initialised before any code runs.
 */
#include "link/link_context.h"

namespace tarvik::link_context {

constinit LinkContext the_link{};

}  // namespace tarvik::link_context
