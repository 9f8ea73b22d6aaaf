// Requests on the line, one per call with its arguments, with the reply length each expects.
#ifndef TARVIK_TESTS_LIBRARY_SUPPORT_REQUEST_VECTORS_H
#define TARVIK_TESTS_LIBRARY_SUPPORT_REQUEST_VECTORS_H

#include <functional>
#include <ostream>
#include <vector>

#include "frames.h"
#include "tarvik_int.h"

namespace tarvik::test {

struct RequestVector {
  const char* name;
  std::function<WD_STATUS(WD_HANDLE)> call;
  Bytes wire;  // the whole request frame
  uint32_t reply_length;
  // A known-answer frame, written out byte for byte with its checksum; the others are built
  // with request_frame() from the parameter bytes the call must send.
  bool known_answer;
};

const std::vector<RequestVector>& request_vectors();
std::ostream& operator<<(std::ostream& out, const RequestVector& vector);

}  // namespace tarvik::test

#endif
