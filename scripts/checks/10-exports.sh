#!/usr/bin/env bash
# The Linux library exports exactly the names of the module definition and is not linked against
# libftd2xx.so: it loads the provider itself when WD_Open first needs it.
set -euo pipefail
cd "$(dirname "$0")/../.."
lib=$(ls build/default/src/libtarvik-int.so.* | head -n 1)

expected=$(sed -n 's/^ *\(WD_[A-Za-z]*\) *$/\1/p' src/Tarvik-Int.def | sort)
actual=$(nm -D --defined-only "$lib" | awk '{print $3}' | sed 's/@.*//' | sort)
if [ "$expected" != "$actual" ]; then
  echo "export table of $lib differs from src/Tarvik-Int.def:"
  diff <(echo "$expected") <(echo "$actual") || true
  exit 1
fi
if readelf -d "$lib" | grep -q 'NEEDED.*\[libftd2xx\.so\]'; then
  echo "$lib is linked against libftd2xx.so: a host without a provider could not even start"
  exit 1
fi
echo "$(echo "$actual" | wc -l) exports, no NEEDED libftd2xx.so: ok"
