#!/usr/bin/env bash
# Layout: every C and C++ source of the project as .clang-format lays it out, and every header
# guarded as scripts/header_guards.py says. Build trees are left out. Fix a finding with:
# clang-format -i FILE, or scripts/header_guards.py . --fix
set -euo pipefail
cd "$(dirname "$0")/../.."
mapfile -d '' files < <(find . \( -path './build' -o -path './.git' \) -prune -o \
  -type f \( -name '*.c' -o -name '*.cpp' -o -name '*.h' \) -print0 | sort -z)
echo "checking the layout of ${#files[@]} files"
clang-format --dry-run --Werror "${files[@]}"
python3 scripts/header_guards.py .
