#!/usr/bin/env bash
# Builds the fuzz targets (preset fuzz) and runs each one for a fixed time from its corpus.
#
#   fuzz/run.sh [SECONDS] [--parallel] [--keep] [TARGET...]
#
# SECONDS per target (default 20); TARGET is library, sim, sim_state_file, provider_sysfs or
# control_request
# (default: all, one after the other, or side by side with --parallel, one core each). New
# inputs go to $FUZZ_OUT/corpus/TARGET; fuzz/corpus/TARGET is only read, unless --keep merges
# the grown corpus back into it, minimised to the inputs that reach new edges. Logs, final stats
# and crashing inputs go to $FUZZ_OUT (default build/fuzz/run), which also holds a copy of the
# binaries, so a rebuild during a long run does not touch it. Fails if any target finds a
# crash, a leak, a time-out or a failed check.
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=20
parallel=0
keep=0
targets=()
for arg in "$@"; do
  case "$arg" in
    --parallel) parallel=1 ;;
    --keep) keep=1 ;;
    *[!0-9]*) targets+=("$arg") ;;
    *) seconds=$arg ;;
  esac
done
[ ${#targets[@]} -gt 0 ] || targets=(library sim sim_state_file provider_sysfs control_request)

cmake --preset fuzz >/dev/null
cmake --build --preset fuzz -j "$(nproc)" --target $(printf 'fuzz_%s ' "${targets[@]}") >build/fuzz-build.log 2>&1 ||
  { tail -n 40 build/fuzz-build.log; exit 1; }

out=${FUZZ_OUT:-build/fuzz/run}
mkdir -p "$out/bin" "$out/artifacts"
for target in "${targets[@]}"; do
  cp "$(find build/fuzz/fuzz -type f -executable -name "fuzz_$target" | head -n 1)" "$out/bin/"
done
binary() { echo "$out/bin/fuzz_$1"; }

# The provider fuzzer lays out a small sysfs tree for every input: in memory where there is some.
scratch=${TMPDIR:-/tmp}
[ -d /dev/shm ] && [ -w /dev/shm ] && scratch=/dev/shm
# A smaller quarantine keeps a long run's memory flat; leaks are still reported.
export ASAN_OPTIONS=${ASAN_OPTIONS:-quarantine_size_mb=64:detect_leaks=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1}

run() {
  local target=$1 work=$out/corpus/$1
  mkdir -p "$work"
  TMPDIR=$scratch "$(binary "$target")" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2560 \
    -print_final_stats=1 -artifact_prefix="$out/artifacts/$target-" "$work" "fuzz/corpus/$target" \
    >"$out/$target.log" 2>&1
}

report() {
  local target=$1 status=$2
  local runs
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$out/$target.log")
  if [ "$status" -eq 0 ]; then
    echo "fuzz $target: ${seconds}s, ${runs:-?} runs, nothing found"
  else
    echo "fuzz $target: FAILED (exit $status), see $out/$target.log"
    grep -E 'oracle:|ERROR:|SUMMARY:|runtime error|Test unit written' "$out/$target.log" | head -n 20
  fi
}

declare -A pids
if [ $parallel -eq 1 ]; then
  for target in "${targets[@]}"; do
    run "$target" &
    pids[$target]=$!
  done
fi
failed=0
for target in "${targets[@]}"; do
  status=0
  if [ $parallel -eq 1 ]; then
    wait "${pids[$target]}" || status=$?
  else
    run "$target" || status=$?
  fi
  report "$target" $status
  [ $status -eq 0 ] || failed=1
done

if [ $keep -eq 1 ] && [ $failed -eq 0 ]; then
  for target in "${targets[@]}"; do
    merged=$out/merged/$target
    rm -rf "$merged" && mkdir -p "$merged"
    # Edges only, not hit counts: the smallest set that still reaches every edge the run reached.
    TMPDIR=$scratch "$(binary "$target")" -merge=1 -use_counters=0 "$merged" "fuzz/corpus/$target" "$out/corpus/$target" \
      >"$out/$target-merge.log" 2>&1
    rm -rf "fuzz/corpus/$target" && cp -r "$merged" "fuzz/corpus/$target"
    echo "fuzz $target: corpus kept, $(ls "fuzz/corpus/$target" | wc -l) inputs"
  done
fi
exit $failed
