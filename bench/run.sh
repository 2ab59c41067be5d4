#!/usr/bin/env bash
# Runs the benchmarks of a build folder (default: build) under Wine and prints their reports:
# the persistence layer, and the media player against a bare DirectShow graph on the same files
# (on an Xvfb display of its own, sound to a null ALSA device, as scripts/test.sh does).
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$here/build}"
cmake --build "$build" --target base_persistence_bench conversion_bench player_bench zuvo_batchencoder_siblings >/dev/null
source "$here/scripts/wine-env.sh" "$build"

xvfb_pid=""
cleanup() {
  wineserver -k >/dev/null 2>&1 || true
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" >/dev/null 2>&1 || true
}
trap cleanup EXIT

display_no=""
for n in $(seq 91 199); do
  if [ ! -e "/tmp/.X$n-lock" ] && [ ! -e "/tmp/.X11-unix/X$n" ]; then display_no=$n; break; fi
done
[ -n "$display_no" ] || { echo "bench: no free X display" >&2; exit 1; }
setsid Xvfb ":$display_no" -screen 0 1024x768x24 -nolisten tcp </dev/null >"$build/xvfb-bench.log" 2>&1 &
xvfb_pid=$!
for _ in $(seq 1 50); do [ -e "/tmp/.X11-unix/X$display_no" ] && break; sleep 0.1; done
export DISPLAY=":$display_no"

setsid wineserver -p </dev/null >/dev/null 2>&1
wine wineboot -i </dev/null >/dev/null 2>&1 || true
wine "$build/bench/base_persistence_bench.exe"
echo
wine "$build/bench/conversion_bench.exe"
echo
wine "$build/bench/player_bench.exe"
