#!/usr/bin/env bash
# The Linux library exports exactly the names of the module definition and needs libftd2xx.so.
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
readelf -d "$lib" | grep -q 'NEEDED.*\[libftd2xx\.so\]' || { echo "$lib has no NEEDED entry for libftd2xx.so"; exit 1; }
echo "$(echo "$actual" | wc -l) exports, NEEDED libftd2xx.so: ok"
