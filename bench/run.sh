#!/usr/bin/env bash
# Runs the benchmarks of a build folder under Wine and prints their reports: the persistence
# layer, the conversion run against a bare unclocked graph, and the media player against a bare
# DirectShow graph on the same files (on an Xvfb display of its own, sound to a null ALSA device,
# as scripts/test.sh does). bash bench/run.sh [FOLDER] (or ZUVO_BUILD=FOLDER; default build/).
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
source "$here/scripts/build-folder.sh"
cmake --build "$build" --target base_persistence_bench conversion_bench player_bench zuvo_batchencoder_siblings >/dev/null
source "$here/scripts/wine-env.sh" "$build"
source "$here/scripts/wine-session.sh" "$build" xvfb-bench
wine "$build/bench/base_persistence_bench.exe"
echo
wine "$build/bench/conversion_bench.exe"
echo
wine "$build/bench/player_bench.exe"
