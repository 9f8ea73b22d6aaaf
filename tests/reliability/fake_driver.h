// A fixture over the fake D2XX provider: the library's own test fixture (a fresh fake and no
// connection for every test) with the texts and the driver's call log at hand.
#ifndef TARVIK_TESTS_RELIABILITY_FAKE_DRIVER_H
#define TARVIK_TESTS_RELIABILITY_FAKE_DRIVER_H

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "fake_d2xx.h"
#include "frames.h"
#include "support/driver_log.h"
#include "support/library_fixture.h"
#include "tarvik_int.h"

namespace reliability {

using tarvik_test::injectReceived;
using tarvik_test::queueReply;
using tarvik_test::reseal;
using tarvik_test::Texts;
using tarvik_test::texts;

// A valid reply of R + 3 bytes: bytes 0 and 1, status byte 0x00, every data byte `dataFill`,
// checksum.
tarvik_test::Bytes validReply(uint8_t replyLength, uint8_t dataFill = 0x01);

// Every failure status a driver can return: the D2XX codes 1 to 18, and values beyond them,
// one of which reads as negative when formatted signed.
std::vector<uint32_t> driverFailures();

// The calls in the fake's log, in order, and their names as one line.
std::vector<uint32_t> loggedCalls();
std::string describe(const std::vector<uint32_t>& calls);

class FakeDriverTest : public tarvik_test::ClosedLibraryTest {
 protected:
  // Opens with a healthy driver and empties the log; fails the test if that does not work.
  WD_HANDLE openHealthy();
  // Lets the fake's bridge go whatever the library did, as unplugging the board would.
  void releaseBridge();
  // A board command with a valid reply succeeds: the library has recovered.
  void expectHealthyCommand(WD_HANDLE handle);
};

}  // namespace reliability

#endif
