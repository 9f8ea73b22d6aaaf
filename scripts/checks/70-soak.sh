#!/usr/bin/env bash
# The soak of tests/reliability/soak_test.cpp: some thousands of mixed commands through the
# library and the Linux provider to the simulator under random faults, from the default build.
# TARVIK_SOAK_SEED repeats a run (the seed is printed), TARVIK_SOAK_COMMANDS sets its size.
# Then tarvikd for 15 s against the simulator with faults on the line.
set -euo pipefail
cd "$(dirname "$0")/../.."
build=${TARVIK_SOAK_BUILD:-build/default}
soak=$build/tests/reliability/reliability_soak
[ -x "$soak" ] || cmake --build "$build" -j "$(nproc)" --target reliability_soak >/dev/null
# The Linux provider, whatever LD_LIBRARY_PATH the caller had.
LD_LIBRARY_PATH="$PWD/$build/providers/linux" timeout 300 "$soak" --gtest_brief=1

# Then tarvikd against the simulator with a bad reply checksum now and then: each one is a lost
# board, opened and armed again. Reloads come in between. The board must never fire, and the
# stop must disarm it.
tarvikd=$build/tools/tarvikd
boardsim=$build/sim/tarvik-boardsim
[ -x "$tarvikd" ] && [ -x "$boardsim" ] ||
  cmake --build "$build" -j "$(nproc)" --target tarvikd tarvik-boardsim >/dev/null
work=$(mktemp -d)
sim_pid=""
tarvikd_pid=""
cleanup() {
  [ -n "$tarvikd_pid" ] && kill -KILL "$tarvikd_pid" 2>/dev/null || true
  [ -n "$sim_pid" ] && kill "$sim_pid" 2>/dev/null || true
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
"$boardsim" --link "$work/board" --events "$work/events" --fault bad-checksum --fault-every 23 >/dev/null &
sim_pid=$!
for _ in $(seq 100); do [ -e "$work/board" ] && break; sleep 0.05; done
cat >"$work/tarvikd.conf" <<CONF
port = $work/board
interval = 0.2
watchdog-timeout = 2
rearm-time = 1
check-command = true
check-file = $work/tarvikd.conf
max-age = 3600
socket = none
metrics-file = $work/tarvik.prom
CONF
LD_LIBRARY_PATH="$PWD/$build/providers/linux" "$tarvikd" --config "$work/tarvikd.conf" 2>"$work/tarvikd.log" &
tarvikd_pid=$!
for _ in $(seq 15); do
  sleep 1
  kill -HUP "$tarvikd_pid"
done
kill -TERM "$tarvikd_pid"
status=0
wait "$tarvikd_pid" || status=$?
tarvikd_pid=""
requests=$(grep -c ' request ' "$work/events" || true)
arms=$(grep -c 'armed again' "$work/tarvikd.log" || true)
fired=$(grep -c ' fired ' "$work/events" || true)
last=$(tail -n 1 "$work/events" | cut -d' ' -f2)
echo "tarvikd soak: $requests requests, armed again $arms times, fired $fired times, exit status $status, last event $last"
if [ "$status" -ne 0 ] || [ "$fired" -ne 0 ] || [ "$last" != disarmed ] || [ "$arms" -lt 1 ]; then
  cat "$work/tarvikd.log"
  exit 1
fi
