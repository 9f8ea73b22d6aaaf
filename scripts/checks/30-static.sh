#!/usr/bin/env bash
# Static analysis of the library (src/), the Linux provider (providers/linux/) and the simulator
# (sim/): clang-tidy with the checks of .clang-tidy, cppcheck with the suppressions of
# scripts/cppcheck-suppressions.txt. Any finding of either fails the check.
#
# Both read the compile commands of the default build (set TARVIK_STATIC_BUILD for another).
set -euo pipefail
cd "$(dirname "$0")/../.."
root=$PWD
build=${TARVIK_STATIC_BUILD:-build/default}
[ -f "$build/compile_commands.json" ] || cmake --preset default >/dev/null

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Only the translation units of the three analysed folders; tests and fakes are left out.
python3 - "$build/compile_commands.json" "$work/compile_commands.json" "$root" <<'PY'
import json, sys
source, target, root = sys.argv[1:]
folders = [root + "/src/", root + "/providers/linux/", root + "/sim/"]
entries = [e for e in json.load(open(source)) if any(e["file"].startswith(f) for f in folders)]
# Code generation flags that only gcc knows; clang-tidy's clang would stop at them.
gcc_only = ["-mtls-dialect=gnu2"]
for e in entries:
    for flag in gcc_only:
        e["command"] = e["command"].replace(" " + flag, "")
json.dump(entries, open(target, "w"), indent=1)
PY
mapfile -t files < <(python3 -c 'import json,sys; [print(e["file"]) for e in json.load(open(sys.argv[1]))]' \
  "$work/compile_commands.json" | sort -u)
if [ ${#files[@]} -eq 0 ]; then
  echo "no sources to analyse in $build/compile_commands.json"
  exit 1
fi
echo "analysing ${#files[@]} files"

status=0
echo "-- clang-tidy"
if ! printf '%s\0' "${files[@]}" |
  xargs -0 -n 4 -P "$(nproc)" clang-tidy --quiet -p "$work" --warnings-as-errors='*' >"$work/tidy.log" 2>&1; then
  grep -E 'warning:|error:' "$work/tidy.log" | sort -u || cat "$work/tidy.log"
  status=1
fi

echo "-- cppcheck"
mkdir -p "$work/cppcheck"
if ! cppcheck --project="$work/compile_commands.json" --cppcheck-build-dir="$work/cppcheck" \
  --enable=warning,style,performance,portability --std=c++20 --library=posix --inline-suppr \
  --suppressions-list=scripts/cppcheck-suppressions.txt --quiet --error-exitcode=1 \
  --template='{file}:{line}: {severity} [{id}] {message}' -j "$(nproc)"; then
  status=1
fi

[ $status -eq 0 ] && echo "clang-tidy and cppcheck: no findings"
exit $status
