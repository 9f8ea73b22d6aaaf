#!/usr/bin/env bash
# The installed package as a host developer meets it: install the default build to a temporary
# prefix, build the C example against it with find_package and with pkg-config, run both, the
# Python example and the installed tarvikctl against the installed simulator. The Debian packages
# have a check of their own (55-debian-packages.sh).
set -euo pipefail
cd "$(dirname "$0")/../.."
root=$PWD
build=$root/build/default
work=$(mktemp -d)
sim_pid=""
cleanup() {
  if [ -n "$sim_pid" ]; then kill "$sim_pid" 2>/dev/null || true; wait "$sim_pid" 2>/dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT

prefix=$work/prefix
cmake --install "$build" --prefix "$prefix" >/dev/null
export PKG_CONFIG_PATH=$prefix/lib/pkgconfig
libdir=$(pkg-config --variable=libdir tarvik-int)

echo "example with find_package(TarvikInt)"
cmake -S examples/c -B "$work/cmake-example" -DCMAKE_PREFIX_PATH="$prefix" >/dev/null
cmake --build "$work/cmake-example" >/dev/null

echo "example with pkg-config"
cp -r examples/c "$work/pkg-config-example"
make -s -C "$work/pkg-config-example" >/dev/null

# The README's one-line build, as a reader types it: without its -rpath the program would not find
# the library in this prefix at run time.
echo "example with the README's pkg-config command"
cc examples/c/main.c $(pkg-config --cflags --libs tarvik-int) -Wl,-rpath,$(pkg-config --variable=libdir tarvik-int) \
  -o "$work/readme-example"

# The simulator prints its pseudo-terminal's path once it serves; reading it from a FIFO waits
# for exactly that.
mkfifo "$work/sim.out"
"$prefix/bin/tarvik-boardsim" >"$work/sim.out" &
sim_pid=$!
exec 3<"$work/sim.out"
read -r -t 10 port <&3 || { echo "tarvik-boardsim gave no pseudo-terminal path"; exit 1; }
export TARVIK_D2XX_PORT=$port

for example in "$work/cmake-example/tarvik-example" "$work/pkg-config-example/tarvik-example" "$work/readme-example"; do
  out=$("$example")
  grep -q '^temperature -\?[0-9]*, tickle [01]$' <<<"$out" || { echo "$example printed:"; echo "$out"; exit 1; }
done
echo "examples ran against the simulator"
out=$(PYTHONPATH=$root/python python3 examples/python/tarvik_status.py "$libdir/libtarvik-int.so.0")
grep -q '^MAC address [0-9a-f:]\{17\}$' <<<"$out" || { echo "Python example printed:"; echo "$out"; exit 1; }
echo "Python example ran against the simulator"
kill "$sim_pid"
wait "$sim_pid" || true
sim_pid=""
exec 3<&-
unset TARVIK_D2XX_PORT

# The installed tool finds the installed simulator beside itself and the provider beside the library.
"$prefix/bin/tarvikctl" --simulate status --json | python3 -c 'import json, sys; assert json.load(sys.stdin)["board"]["mac"]'
echo "installed tarvikctl --simulate status: ok"
# The installed service reads the commented configuration it ships with.
"$prefix/bin/tarvikd" --config "$prefix/etc/tarvik/tarvikd.conf" --check-config
[ -f "$prefix/lib/systemd/system/tarvikd.service" ] || { echo "tarvikd.service is not installed"; exit 1; }
