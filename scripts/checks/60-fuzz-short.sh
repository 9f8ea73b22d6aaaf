#!/usr/bin/env bash
# A short run of every fuzz target from its corpus, 15 seconds each (a minute and a quarter in all): fails on
# any finding.
# Longer runs: fuzz/README.md.
set -euo pipefail
cd "$(dirname "$0")/../.."
exec fuzz/run.sh 15
