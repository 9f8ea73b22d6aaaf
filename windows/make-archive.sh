#!/usr/bin/env bash
# Packs what a Windows developer needs from one mingw build into a zip:
#   make-archive.sh BUILD_DIR win32|win64 OUTPUT_DIR
# writes OUTPUT_DIR/Tarvik-Int-<version>-<win32|win64>.zip with bin/Tarvik-Int.dll,
# bin/tarvikctl.exe, bin/tarvik-sample.exe, include/tarvik_int.h, lib/Tarvik-Int.lib,
# lib/libTarvik-Int.dll.a, lib/Tarvik-Int.def, sample/host.c (the sample's source), README.md
# and LICENSE.txt, all under one folder of the same name.
set -euo pipefail
build=$(cd "${1:?build directory}" && pwd)
flavour=${2:?win32 or win64}
output=$(mkdir -p "${3:?output directory}" && cd "$3" && pwd)
source_dir=$(cd "$(dirname "$0")/.." && pwd)

# The file version the build wrote from the project's version in CMakeLists.txt.
version=$(cat "$build/tarvik-version.txt")
name=Tarvik-Int-$version-$flavour
staging=$(mktemp -d)
trap 'rm -rf "$staging"' EXIT
root=$staging/$name
mkdir -p "$root/bin" "$root/include" "$root/lib" "$root/sample"

cp "$build/bin/Tarvik-Int.dll" "$build/bin/tarvikctl.exe" "$build/bin/tarvik-sample.exe" "$root/bin/"
cp "$source_dir/examples/c/main.c" "$root/sample/host.c"
cp "$source_dir/LICENSE" "$root/LICENSE.txt"
cp "$build/src/Tarvik-Int.lib" "$build/src/libTarvik-Int.dll.a" "$root/lib/"
cp "$source_dir/src/Tarvik-Int.def" "$root/lib/"
cp "$source_dir/include/tarvik_int.h" "$root/include/"
cp "$source_dir/windows/README.md" "$root/"

rm -f "$output/$name.zip"
(cd "$staging" && cmake -E tar cf "$output/$name.zip" --format=zip "$name")
echo "$output/$name.zip"
