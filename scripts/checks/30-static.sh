#!/usr/bin/env bash
# Static analysis of every C and C++ source of the tree: clang-tidy with the checks of .clang-tidy
# (tests/.clang-tidy relaxes a few for test code), cppcheck with the suppressions of
# scripts/cppcheck-suppressions.txt. Any finding of either fails the check.
#
# The translation units are those of three builds' compile commands, each configured here if need
# be, not built: the default build (everything but the fuzz targets and the Windows-only sources),
# the fuzz preset's (fuzz/ alone) and the 64-bit mingw-w64 cross build's (windows/ and
# src/dllmain.cpp alone; clang reads them as that target, with the cross compiler's own header
# folders). Set TARVIK_STATIC_BUILD, TARVIK_STATIC_FUZZ_BUILD or TARVIK_STATIC_WINDOWS_BUILD for
# other build folders. clang-tidy runs one process a file on every core; on two cores the whole
# takes about 10 minutes (some 170 files, nearly all of it clang-tidy; cppcheck takes seconds).
set -euo pipefail
cd "$(dirname "$0")/../.."
root=$PWD
build=${TARVIK_STATIC_BUILD:-build/default}
fuzz_build=${TARVIK_STATIC_FUZZ_BUILD:-build/fuzz}
windows_build=${TARVIK_STATIC_WINDOWS_BUILD:-build/mingw-x86_64}
[ -f "$build/compile_commands.json" ] || cmake --preset default >/dev/null
[ -f "$fuzz_build/compile_commands.json" ] || cmake --preset fuzz >/dev/null
[ -f "$windows_build/compile_commands.json" ] || cmake --preset mingw-x86_64 >/dev/null

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Each source of the tree once, with the first of its compile commands (a few test sources are
# compiled into more than one program). Generated sources in the build folders are left out.
python3 - "$root" "$work/compile_commands.json" "$build/compile_commands.json" \
  "$fuzz_build/compile_commands.json" "$windows_build/compile_commands.json" <<'PY'
import functools, json, os, re, subprocess, sys
root, target, default_commands, fuzz_commands, windows_commands = sys.argv[1:]
windows_only = ["windows/", "src/dllmain.cpp"]
def ours(entry, folders):
    path = entry["file"]
    return path.startswith(root + "/") and not path.startswith(root + "/build") \
        and (folders is None or any(path.startswith(root + "/" + f) for f in folders)) \
        and (folders == windows_only or not any(path.startswith(root + "/" + f) for f in windows_only))
@functools.cache
def cross_flags(compiler):
    """The target of a mingw-w64 cross compiler and its header folders, which clang does not find."""
    name = os.path.basename(compiler)
    language = "c++" if "++" in name else "c"
    listing = subprocess.run([compiler, "-x", language, "-E", "-v", "-"], input="", capture_output=True,
                             text=True).stderr
    folders = listing.split("#include <...> search starts here:")[1].split("End of search list.")[0].split()
    # gcc's own include folders hold its intrinsics; clang has its own.
    folders = [f for f in folders if not re.search(r"/gcc/.*/include(-fixed)?$", f)]
    return " --target=" + name.split("-g")[0] + "".join(" -isystem " + os.path.realpath(f) for f in folders)
entries, seen = [], set()
for commands, folders in ((default_commands, None), (fuzz_commands, ["fuzz/"]), (windows_commands, windows_only)):
    for entry in json.load(open(commands)):
        if ours(entry, folders) and entry["file"] not in seen:
            seen.add(entry["file"])
            if folders == windows_only:
                compiler, _, rest = entry["command"].partition(" ")
                entry["command"] = compiler + cross_flags(compiler) + " " + rest
            entries.append(entry)
# Code generation and warning flags that only gcc knows; clang-tidy's clang would stop at them.
gcc_only = ["-mtls-dialect=gnu2", "-Wno-restrict", "-Wno-stringop-overread", "-Wno-stringop-overflow"]
for entry in entries:
    for flag in gcc_only:
        entry["command"] = entry["command"].replace(" " + flag, "")
json.dump(entries, open(target, "w"), indent=1)
PY
mapfile -t files < <(python3 -c 'import json,sys; [print(e["file"]) for e in json.load(open(sys.argv[1]))]' \
  "$work/compile_commands.json" | sort)
if [ ${#files[@]} -eq 0 ]; then
  echo "no sources to analyse in $build/compile_commands.json"
  exit 1
fi
echo "analysing ${#files[@]} files"

status=0
echo "-- clang-tidy"
# One file a process, as many processes as cores; a file's findings are printed together.
start=$SECONDS
if ! printf '%s\0' "${files[@]}" | xargs -0 -n 1 -P "$(nproc)" sh -c \
  'out=$(clang-tidy --quiet -p "$1" --warnings-as-errors="*" "$2" 2>&1) || { printf "%s\n" "$out"; exit 1; }' \
  tidy "$work" >"$work/tidy.log"; then
  grep -vE '^[0-9]+ warnings? (and [0-9]+ errors? )?generated\.$|^Suppressed [0-9]+ warnings|^Use -header-filter|^Error while processing' \
    "$work/tidy.log" || true
  status=1
fi
echo "   $((SECONDS - start)) s"

echo "-- cppcheck"
start=$SECONDS
mkdir -p "$work/cppcheck"
if ! cppcheck --project="$work/compile_commands.json" --cppcheck-build-dir="$work/cppcheck" \
  --enable=warning,style,performance,portability --std=c++20 --library=posix --library=googletest --inline-suppr \
  --suppressions-list=scripts/cppcheck-suppressions.txt --quiet --error-exitcode=1 \
  --template='{file}:{line}: {severity} [{id}] {message}' -j "$(nproc)"; then
  status=1
fi
echo "   $((SECONDS - start)) s"

[ $status -eq 0 ] && echo "clang-tidy and cppcheck: no findings"
exit $status
