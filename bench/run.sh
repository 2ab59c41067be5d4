#!/usr/bin/env bash
# Runs the benchmarks of a build folder (default: build) under Wine and prints their reports.
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$here/build}"
cmake --build "$build" --target base_persistence_bench conversion_bench zuvo_batchencoder_siblings >/dev/null
source "$here/scripts/wine-env.sh" "$build"
[ -f "$WINEPREFIX/system.reg" ] || wine wineboot -i </dev/null >/dev/null 2>&1 || true
wine "$build/bench/base_persistence_bench.exe"
echo
wine "$build/bench/conversion_bench.exe"
