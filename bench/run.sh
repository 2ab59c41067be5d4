#!/usr/bin/env bash
# Runs the benchmarks of a build folder (default: build) under Wine and prints their reports:
# the persistence layer, and the media player against a bare DirectShow graph on the same files
# (on an Xvfb display of its own, sound to a null ALSA device, as scripts/test.sh does).
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$here/build}"
cmake --build "$build" --target base_persistence_bench conversion_bench player_bench zuvo_batchencoder_siblings >/dev/null
source "$here/scripts/wine-env.sh" "$build"
source "$here/scripts/wine-session.sh" "$build" xvfb-bench
wine "$build/bench/base_persistence_bench.exe"
echo
wine "$build/bench/conversion_bench.exe"
echo
wine "$build/bench/player_bench.exe"
