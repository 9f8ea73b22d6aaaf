#!/usr/bin/env bash
# Tarvik-Int.dll for 32- and 64-bit Windows: builds both mingw-w64 presets, checks each DLL's
# export table (exactly the names of src/Tarvik-Int.def, undecorated) and import table (system
# DLLs only: FTD2XX.dll is loaded by WD_Open, not by the loader), runs every test under wine in a
# temporary prefix, and packs the archive for Windows users into build/.
set -euo pipefail
cd "$(dirname "$0")/../.."
root_dir=$PWD

jobs=$(nproc)
prefixes=$(mktemp -d)
# Ends the wine processes of our own prefixes, and nothing else, then removes the prefixes.
cleanup() {
  for prefix in "$prefixes"/*/; do
    [ -d "$prefix" ] && WINEPREFIX=${prefix%/} /usr/lib/wine/wineserver -k 2>/dev/null || true
  done
  rm -rf "$prefixes"
}
trap cleanup EXIT

# System DLLs a mingw-w64 build may import; anything else (libgcc_s_*, libstdc++-6,
# libwinpthread-1, ...) would have to ship beside it.
system_dlls='^(kernel32|msvcrt|ucrtbase|ntdll|advapi32|user32|api-ms-win-[a-z0-9-]+)\.dll$'

names_of_def() {
  sed -n 's/^[[:space:]]\+\([A-Za-z_][A-Za-z0-9_]*\)[[:space:]]*$/\1/p' "$1" | sort
}

# The names of one DLL's export table, one a line.
exported_names() {
  "$objdump" -p "$1" | sed -n '/^\[Ordinal\/Name Pointer\] Table/,/^$/s/^[[:space:]]*\[ *[0-9]*\] //p' | sort
}

# The DLLs one DLL imports from.
imported_dlls() {
  "$objdump" -p "$1" | sed -n 's/^[[:space:]]*DLL Name: //p'
}

fail() {
  echo "FAILED: $*"
  exit 1
}

check_tables() {
  local dll=$1 format=$2
  "$objdump" -f "$dll" | grep -q "file format $format" || fail "$dll is not $format"

  local expected exports
  expected=$(names_of_def src/Tarvik-Int.def)
  exports=$(exported_names "$dll")
  if [ "$expected" != "$exports" ]; then
    diff <(echo "$expected") <(echo "$exports") || true
    fail "export table of $dll differs from src/Tarvik-Int.def"
  fi

  # A host must start on a PC without FTD2XX.dll, so the loader must not be asked for it.
  local imports dll_name
  imports=$(imported_dlls "$dll")
  while read -r dll_name; do
    echo "$dll_name" | tr 'A-Z' 'a-z' | grep -Eq "$system_dlls" || fail "$dll imports $dll_name"
  done <<<"$imports"
  echo "$dll: $(wc -l <<<"$exports") undecorated exports; imports $(tr '\n' ' ' <<<"$imports")"
}

for preset in mingw-i686 mingw-x86_64; do
  case $preset in
    mingw-i686) triple=i686-w64-mingw32 format=pei-i386 flavour=win32 ;;
    mingw-x86_64) triple=x86_64-w64-mingw32 format=pei-x86-64 flavour=win64 ;;
  esac
  objdump=$triple-objdump
  # The build prepares the wine prefix the tests then run in.
  export WINEPREFIX=$prefixes/$flavour
  echo "-- $preset: build"
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset" -j "$jobs"

  echo "-- $preset: export and import tables"
  check_tables "build/$preset/bin/Tarvik-Int.dll" "$format"

  # The programs of the archive need only system DLLs and the library beside them.
  for program in tarvikctl.exe tarvik-sample.exe; do
    while read -r dll_name; do
      [ "$dll_name" = Tarvik-Int.dll ] && continue
      echo "$dll_name" | tr 'A-Z' 'a-z' | grep -Eq "$system_dlls" || fail "$program imports $dll_name"
    done < <(imported_dlls "build/$preset/bin/$program")
    echo "$program: imports $(imported_dlls "build/$preset/bin/$program" | tr '\n' ' ')"
  done

  echo "-- $preset: tests under wine ($flavour)"
  # One wine server for the whole run, started before ctest lists the test programs' cases, so
  # that no program pays for starting it and none meets a server on its way out.
  /usr/lib/wine/wineserver -p
  windows/wine/run-under-wine "$flavour" cmd /c exit 0
  ctest --preset "$preset" -j "$jobs"
  /usr/lib/wine/wineserver -k || true

  echo "-- $preset: archive"
  archive=$(windows/make-archive.sh "build/$preset" "$flavour" build)
  listing=$(cmake -E tar tf "$archive")
  for file in bin/Tarvik-Int.dll bin/tarvikctl.exe bin/tarvik-sample.exe sample/host.c include/tarvik_int.h \
              lib/Tarvik-Int.lib lib/libTarvik-Int.dll.a lib/Tarvik-Int.def README.md LICENSE.txt; do
    grep -qx "[^/]*/$file" <<<"$listing" || fail "$(basename "$archive") lacks $file"
  done
  # The README's MinGW build line, in the unzipped archive, and the program it makes under wine.
  unzipped=$prefixes/unzipped-$flavour
  mkdir -p "$unzipped" && (cd "$unzipped" && cmake -E tar xf "$archive")
  kit=$(echo "$unzipped"/*/)
  (cd "$kit" && "$triple-gcc" -I include sample/host.c -L lib -lTarvik-Int -o host.exe \
     && cp bin/Tarvik-Int.dll "$root_dir/build/$preset/bin/FTD2XX.dll" .)
  out=$(windows/wine/run-under-wine "$flavour" "$kit/host.exe" 2>&1 || true)
  grep -q "WD_GetTempTickle failed with status 8" <<<"$out" || { echo "$out"; fail "the sample built from the archive did not run"; }
  echo "$archive: ok, and its sample builds with the README's MinGW line"
done
