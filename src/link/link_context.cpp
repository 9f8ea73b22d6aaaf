#include "link/link_context.h"

namespace tarvik::link_context {

constinit LinkContext theLink{};

}  // namespace tarvik::link_context
