// Requests on the line, one per call with its arguments, with the reply length each expects.
#ifndef TARVIK_TEST_REQUEST_VECTORS_H
#define TARVIK_TEST_REQUEST_VECTORS_H

#include <functional>
#include <ostream>
#include <vector>

#include "frames.h"
#include "tarvik_int.h"

namespace tarvik_test {

struct RequestVector {
  const char* name;
  std::function<WD_STATUS(WD_HANDLE)> call;
  Bytes wire;  // the whole request frame
  uint32_t replyLength;
  // A known-answer frame, written out byte for byte with its checksum; the others are built
  // with requestFrame() from the parameter bytes the call must send.
  bool knownAnswer;
};

const std::vector<RequestVector>& requestVectors();
std::ostream& operator<<(std::ostream& out, const RequestVector& vector);

}  // namespace tarvik_test

#endif
