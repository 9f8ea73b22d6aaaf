/*
 * Looks up a status's name and replaces a null result with fixed text.
 */
#include "status_names.h"

#include "status_texts.h"

namespace tarvik::tarvikctl {

std::string_view status_name(WD_STATUS status) {
  const char* name = tarvik::status::status_name(status);
  return name != nullptr ? name : "unknown status";
}

}  // namespace tarvik::tarvikctl
