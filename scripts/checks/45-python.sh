#!/usr/bin/env bash
# The Python module tarvik (python/): strict typing and style, its tests against the simulator
# through our Linux provider and against the fake provider for the failure paths, and an install
# with pip from the tree into a virtual environment, used from there. Debian's own Python runs
# it all, whatever else is first on PATH; no package index is needed. The project's other Python
# files (the example, bench/ and the fuzz seed writer) get the same typing and style checks, set in
# mypy.ini and .flake8.
set -euo pipefail
cd "$(dirname "$0")/../.."
root=$PWD
build=$root/build/default
python=/usr/bin/python3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export TARVIK_BUILD_DIR=$build PYTHONPATH=$root/python PYTHONDONTWRITEBYTECODE=1

echo "-- mypy --strict, flake8"
# Two runs, as each test folder has a conftest.py of its own.
(cd python && MYPYPATH=tests "$python" -m mypy --strict tarvik tests/sim && MYPYPATH=tests:tests/fake "$python" -m mypy --strict tests/fake)
"$python" -m mypy examples/python bench/*.py fuzz/*.py scripts/checks/steps/*.py
"$python" -m flake8 python examples/python bench fuzz scripts/checks/steps
echo "-- tests of the benchmarks' own measuring code"
"$python" -m pytest -q -p no:cacheprovider bench/test_tickle_lateness.py

echo "-- tests against the simulator"
"$python" -m pytest -q -p no:cacheprovider python/tests/sim
echo "-- tests against the fake provider"
LD_LIBRARY_PATH=$build/providers/fake:$build/src "$python" -m pytest -q -p no:cacheprovider python/tests/fake

echo "-- pip install from the tree into a virtual environment"
# The build backend, setuptools and wheel, comes from Debian (python3-setuptools, python3-wheel).
"$python" -m venv --system-site-packages "$work/venv"
cp -r python "$work/source"
"$work/venv/bin/pip" install --quiet --no-index --no-build-isolation "$work/source"
# From outside the tree, so only the installed module can be imported.
"$build/sim/tarvik-boardsim" --link "$work/board" >/dev/null &
sim=$!
for _ in $(seq 100); do [ -e "$work/board" ] && break; sleep 0.1; done
(cd "$work" && TARVIK_D2XX_PORT=$work/board PYTHONPATH= "$work/venv/bin/python" -c \
  "import tarvik; assert tarvik.__file__.startswith('$work/venv'); print(tarvik.Board('$build/src/libtarvik-int.so.0').open().info().mac)")
kill "$sim"; wait "$sim" || true
echo "Python module: ok"
