#!/usr/bin/env bash
# Every test of the default build under valgrind memcheck: no memory error, no definite or
# indirect leak. valgrind exits 99 on any finding, which fails the test that ran it. Then the
# library's threaded tests under helgrind: no data race, no lock misuse.
#
# Tests that cannot run under valgrind carry the CTest label "no_valgrind", with the reason
# beside the label where the test is declared (for instance a test that checks a real time
# window, such as the 750 ms read time-out, which valgrind's slowdown pushes out of it).
# Only the test process itself is checked, not the programs it starts.
set -euo pipefail
cd "$(dirname "$0")/../.."
build=${TARVIK_VALGRIND_BUILD:-build/default}
[ -d "$build" ] || { echo "no build in $build: run scripts/test first"; exit 1; }

options="--error-exitcode=99 --leak-check=full --errors-for-leak-kinds=definite,indirect"
options+=" --show-leak-kinds=definite,indirect --track-origins=yes --num-callers=30"

rm -f "$build"/Testing/Temporary/MemoryChecker.*.log
status=0
ctest --test-dir "$build" -T memcheck -LE no_valgrind -j "$(nproc)" --timeout 900 --output-on-failure \
  --overwrite MemoryCheckCommand="$(command -v valgrind)" \
  --overwrite MemoryCheckCommandOptions="$options" \
  --overwrite MemoryCheckSuppressionFile="$PWD/scripts/valgrind.supp" >"$build/valgrind.out" 2>&1 || status=$?
grep -E 'tests passed|tests failed|Defects:|\*\*\*Failed|\(Failed\)|Memory checking results' "$build/valgrind.out" || true

# Belt and braces: a process whose log reports an error or a leak fails the check even if
# its test passed.
bad=$(grep -l -E 'ERROR SUMMARY: [1-9]|definitely lost: [1-9]|indirectly lost: [1-9]' \
  "$build"/Testing/Temporary/MemoryChecker.*.log 2>/dev/null || true)
for log in $bad; do
  echo "== $log"
  head -n 80 "$log"
  status=1
done
[ $status -eq 0 ] && echo "valgrind memcheck: every test clean"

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
  grep -E 'Possible data race|lock order|ERROR SUMMARY|FAILED' "$threads_log" | head -n 20
  echo "valgrind helgrind: findings in the threaded tests, see $threads_log"
  status=1
fi
exit $status
