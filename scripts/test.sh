#!/usr/bin/env bash
# Runs every test under Wine: a prefix of the build folder, an Xvfb display of its own,
# Wine's services started outside ctest's pipes, the crash debugger off. Extra arguments go to ctest.
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
build="${ZUVO_BUILD:-$here/build}"
[ -f "$build/CTestTestfile.cmake" ] || bash "$here/scripts/build.sh" "$build"
source "$here/scripts/wine-env.sh" "$build"

xvfb_pid=""
cleanup() {
  wineserver -k >/dev/null 2>&1 || true
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" >/dev/null 2>&1 || true
}
trap cleanup EXIT

# An Xvfb display of our own, on the first free number.
display_no=""
for n in $(seq 91 199); do
  if [ ! -e "/tmp/.X$n-lock" ] && [ ! -e "/tmp/.X11-unix/X$n" ]; then display_no=$n; break; fi
done
[ -n "$display_no" ] || { echo "test: no free X display" >&2; exit 1; }
setsid Xvfb ":$display_no" -screen 0 1024x768x24 -nolisten tcp </dev/null >"$build/xvfb.log" 2>&1 &
xvfb_pid=$!
for _ in $(seq 1 50); do [ -e "/tmp/.X11-unix/X$display_no" ] && break; sleep 0.1; done
export DISPLAY=":$display_no"

setsid wineserver -p </dev/null >/dev/null 2>&1
wine wineboot -i </dev/null >/dev/null 2>&1 || true
wine reg add 'HKLM\Software\Microsoft\Windows NT\CurrentVersion\AeDebug' /v Debugger /t REG_SZ /d "" /f \
  </dev/null >/dev/null 2>&1
wine reg add 'HKLM\Software\Microsoft\Windows NT\CurrentVersion\AeDebug' /v Auto /t REG_SZ /d 1 /f \
  </dev/null >/dev/null 2>&1

cd "$build"
ctest --output-on-failure -j"$(nproc)" "$@"
