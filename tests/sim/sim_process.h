// New code includes boardsim_process.h from tests/support; this name stays for the tests that use it.
#pragma once
#include "../support/boardsim_process.h"
namespace tarvik::sim::test {
using tarvik_test::SimProcess;
}
