#!/usr/bin/env bash
# The soak of tests/reliability/soak_test.cpp: some thousands of mixed commands through the
# library and the Linux provider to the simulator under random faults, from the default build.
# TARVIK_SOAK_SEED repeats a run (the seed is printed), TARVIK_SOAK_COMMANDS sets its size.
set -euo pipefail
cd "$(dirname "$0")/../.."
build=${TARVIK_SOAK_BUILD:-build/default}
soak=$build/tests/reliability/reliability_soak
[ -x "$soak" ] || cmake --build "$build" -j "$(nproc)" --target reliability_soak >/dev/null
# The Linux provider, whatever LD_LIBRARY_PATH the caller had.
LD_LIBRARY_PATH="$PWD/$build/providers/linux" timeout 300 "$soak" --gtest_brief=1
