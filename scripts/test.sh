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

# Only a test executable that meets ctest's time-out is run again, three runs in all: under Wine 8
# the processes a run starts together at its beginning have now and then all stopped for good in
# the Wine server's wait. A test that fails is not run again, so that a fault of its own (a race,
# a deadlock, an order dependence) is seen at once; the run's last line names every test that
# needed another run, and why ("none" in a clean run). The exit status is ctest's.
cd "$build"
run_log="$build/Testing/Temporary/zuvo-test-run.log"
mkdir -p "$(dirname "$run_log")"
set +e
ctest --output-on-failure -j"$(nproc)" --repeat after-timeout:3 "$@" 2>&1 | tee "$run_log"
status=${PIPESTATUS[0]}
set -e

declare -A timeouts=()
while read -r name; do
  timeouts[$name]=$(( ${timeouts[$name]:-0} + 1 ))
done < <(sed -n 's/.*Test *#[0-9]*: \([^ ]*\) .*\*\*\*Timeout.*/\1/p' "$run_log")
declare -A failed=()
while read -r name reason; do
  failed[$name]=$reason
done < <(sed -n 's/^[[:space:]]*[0-9][0-9]* - \(.*\) (\([^()]*\))$/\1 \2/p' "$run_log")
reruns=""
while read -r name; do
  [ -n "$name" ] || continue
  count=${timeouts[$name]}
  case "${failed[$name]:-}" in
    "") what="$name (timed out $count of $(( count + 1 )) runs, then passed)" ;;
    Timeout) what="$name (timed out on all $count runs)" ;;
    *) what="$name (timed out $count times, then ${failed[$name]})" ;;
  esac
  reruns="${reruns:+$reruns; }$what"
done < <(printf '%s\n' "${!timeouts[@]}" | sort)
echo "Reruns after a time-out: ${reruns:-none}"
exit "$status"
