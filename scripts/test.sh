#!/usr/bin/env bash
# Runs every test under Wine: a prefix of the build folder, an Xvfb display of its own,
# Wine's services started outside ctest's pipes, the crash debugger off.
# bash scripts/test.sh [FOLDER] [CTEST ARGUMENTS...] (or ZUVO_BUILD=FOLDER; default build/): the
# arguments after the folder go to ctest. A folder that holds no build yet is built first.
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
source "$here/scripts/build-folder.sh"
if [ ! -f "$build/CTestTestfile.cmake" ]; then
  echo "test: $build holds no build yet; building it first (scripts/build.sh, a few minutes)"
  bash "$here/scripts/build.sh" "$build"
fi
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
