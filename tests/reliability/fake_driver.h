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

namespace tarvik::test::reliability {

using tarvik::test::inject_received;
using tarvik::test::queue_reply;
using tarvik::test::reseal;
using tarvik::test::Texts;
using tarvik::test::texts;

// A valid reply of R + 3 bytes: bytes 0 and 1, status byte 0x00, every data byte `dataFill`,
// checksum.
tarvik::test::Bytes valid_reply(uint8_t reply_length, uint8_t data_fill = 0x01);

// Every failure status a driver can return: the D2XX codes 1 to 18, and values beyond them,
// one of which reads as negative when formatted signed.
std::vector<uint32_t> driver_failures();

// The calls in the fake's log, in order, and their names as one line.
std::vector<uint32_t> logged_calls();
std::string describe(const std::vector<uint32_t>& calls);

class FakeDriverTest : public tarvik::test::ClosedLibraryTest {
 protected:
  // Opens with a healthy driver and empties the log; fails the test if that does not work.
  WD_HANDLE open_healthy();
  // Lets the fake's bridge go whatever the library did, as unplugging the board would.
  void release_bridge();
  // A board command with a valid reply succeeds: the library has recovered.
  void expect_healthy_command(WD_HANDLE handle);
};

}  // namespace tarvik::test::reliability

#endif
