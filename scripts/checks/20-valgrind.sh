#!/usr/bin/env bash
# Every test of the default build under valgrind memcheck: no memory error (an uninitialised
# value among them, which the sanitizer builds do not see), no definite or indirect leak. valgrind
# exits 99 on any finding, which fails the program that ran it. Then the library's threaded tests
# under helgrind: no data race, no lock misuse.
#
# Each test program runs once, with all of its cases (steps/valgrind_programs.py): a valgrind start
# for each of some 1200 cases cost a quarter of an hour on two cores; in one process a program the
# same cases take under a minute. Tests that cannot run under valgrind carry the CTest label
# "no_valgrind", with the reason beside the label where the test is declared (for instance a test
# that checks a real time window, such as the 750 ms read time-out, which valgrind's slowdown
# pushes out of it). Only the test process itself is checked, not the programs it starts.
set -euo pipefail
cd "$(dirname "$0")/../.."
build=${TARVIK_VALGRIND_BUILD:-build/default}
[ -d "$build" ] || { echo "no build in $build: run scripts/test first"; exit 1; }

status=0
if python3 scripts/checks/steps/valgrind_programs.py "$build" "$build/valgrind" "$(nproc)" no_valgrind -- \
  valgrind --error-exitcode=99 --leak-check=full --errors-for-leak-kinds=definite,indirect \
  --show-leak-kinds=definite,indirect --track-origins=yes --num-callers=30 \
  --suppressions="$PWD/scripts/valgrind.supp"; then
  echo "valgrind memcheck: every test clean"
else
  status=1
fi

# --fair-sched hands the one running thread round in turn, as a real scheduler would; without it
# a thread that keeps taking the link lock can hold off WD_Close for a very long time.
# The shipped lock's atomics say nothing to helgrind: it runs on a small build of the library and
# its threaded tests alone whose lock tells it what it orders (TARVIK_LOCK_ANNOTATIONS).
threads=build/helgrind
cmake --preset helgrind >/dev/null && cmake --build --preset helgrind -j "$(nproc)" >/dev/null
threads_log=$threads/helgrind.out
if LD_LIBRARY_PATH="$threads/providers/fake:$threads/src" valgrind --tool=helgrind --fair-sched=yes --error-exitcode=99 \
  "$threads/tests/library/tarvik_library_thread_tests" >"$threads_log" 2>&1; then
  echo "valgrind helgrind: the threaded tests clean"
else
  # -m, not a pipe into head: under pipefail, grep killed by the closed pipe would end the check here.
  grep -m 20 -E 'Possible data race|lock order|ERROR SUMMARY|FAILED' "$threads_log" || true
  echo "valgrind helgrind: findings in the threaded tests, see $threads_log"
  status=1
fi
exit $status
