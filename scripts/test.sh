#!/usr/bin/env bash
# Runs every test under Wine: a prefix of the build folder, an Xvfb display of its own,
# Wine's services started outside ctest's pipes, the crash debugger off. Extra arguments go to ctest.
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
build="${ZUVO_BUILD:-$here/build}"
[ -f "$build/CTestTestfile.cmake" ] || bash "$here/scripts/build.sh" "$build"
source "$here/scripts/wine-env.sh" "$build"
source "$here/scripts/wine-session.sh" "$build" xvfb
wine reg add 'HKLM\Software\Microsoft\Windows NT\CurrentVersion\AeDebug' /v Debugger /t REG_SZ /d "" /f \
  </dev/null >/dev/null 2>&1
wine reg add 'HKLM\Software\Microsoft\Windows NT\CurrentVersion\AeDebug' /v Auto /t REG_SZ /d 1 /f \
  </dev/null >/dev/null 2>&1

# A test executable that fails is run again, twice at most: under Wine 8 the processes of a run
# started together at its beginning now and then all stop for good in the Wine server's wait
# (suites that share nothing but the prefix, the text helpers' among them) and meet ctest's
# time-out; a real fault fails every run.
cd "$build"
ctest --output-on-failure -j"$(nproc)" --repeat until-pass:3 "$@"
