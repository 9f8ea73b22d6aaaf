// A fixture over the fake D2XX provider: a fresh fake for every test, the library's texts and
// the driver's call log at hand.
#ifndef TARVIK_TESTS_RELIABILITY_FAKE_DRIVER_H
#define TARVIK_TESTS_RELIABILITY_FAKE_DRIVER_H

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "fake_d2xx.h"
#include "tarvik_int.h"

namespace reliability {

// Every failure status a driver can return: the D2XX codes 1 to 18, and values beyond them,
// one of which reads as negative when formatted signed.
std::vector<uint32_t> driverFailures();

struct Texts {
  std::string error;
  std::string info;
};

std::vector<FakeD2xxCall> driverLog();
std::vector<uint32_t> callsIn(const std::vector<FakeD2xxCall>& log);
std::string describe(const std::vector<uint32_t>& calls);

class FakeDriverTest : public ::testing::Test {
 protected:
  void SetUp() override;

  // Opens with a healthy driver and empties the log; fails the test if that does not work.
  WD_HANDLE openHealthy();
  Texts texts();
  // Lets the fake's bridge go whatever the library did, as unplugging the board would.
  void releaseBridge();
  // A board command with a valid reply succeeds: the library has recovered.
  void expectHealthyCommand(WD_HANDLE handle);
};

}  // namespace reliability

#endif
