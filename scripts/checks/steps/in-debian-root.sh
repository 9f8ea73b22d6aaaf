#!/usr/bin/env bash
# Run by 55-debian-packages.sh inside the clean root where apt has installed the packages: what a
# Debian user does with them. /check holds the packages and a copy of examples/.
set -euo pipefail
cd /check

getent group tarvik >/dev/null || { echo "postinst made no group tarvik"; exit 1; }
# configure runs again on a reinstall and must find the group there already.
dpkg -i tarvik-tools_*.deb >/dev/null
echo "group tarvik: ok, and again on a reinstall"
if [ -e /lib/systemd/system/tarvikd.service ]; then
  ! ls /etc/systemd/system/*.wants/tarvikd.service 2>/dev/null || { echo "tarvikd is enabled"; exit 1; }
  echo "tarvikd.service: installed, not enabled"
fi

tarvikctl --simulate status >status.txt || { cat status.txt; exit 1; }
grep -q 'MAC address *02:54:52:56:4b:01' status.txt || { cat status.txt; exit 1; }
echo "tarvikctl --simulate status with the installed tarvik-boardsim: ok"

cmake -S examples/c -B cmake-example >/dev/null && cmake --build cmake-example >/dev/null
cp -r examples/c pkg-config-example && make -s -C pkg-config-example >/dev/null
echo "C example built with find_package(TarvikInt) and with pkg-config"

tarvik-boardsim --link /tmp/tarvik-board >/dev/null &
sim=$!
# Waited for, so that no process of the root still holds its /dev/pts when the check unmounts it.
trap 'kill $sim 2>/dev/null; wait $sim 2>/dev/null || true' EXIT
for _ in $(seq 100); do [ -e /tmp/tarvik-board ] && break; sleep 0.1; done
export TARVIK_D2XX_PORT=/tmp/tarvik-board
for example in cmake-example/tarvik-example pkg-config-example/tarvik-example; do
  out=$("$example")
  grep -q '^temperature -\?[0-9]*, tickle [01]$' <<<"$out" || { echo "$example printed:"; echo "$out"; exit 1; }
done
echo "C examples ran against the simulator"
# The README's third line for a new Python user.
python3 -c 'import tarvik; print(tarvik.Board().open().status())' | grep -q "mac='02:54:52:56:4b:01'"
python3 examples/python/tarvik_status.py | grep -q '^MAC address [0-9a-f:]\{17\}$'
echo "Python module and example ran against the simulator"
