#!/usr/bin/env bash
# Runs the sample host under Wine (in the test environment of the build folder) and shows what it prints.
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
ZUVO_BUILD="${ZUVO_BUILD:-$here/build}" bash "$here/scripts/test.sh" -R '^sample_host$' -V 2>&1 \
  | sed -n 's/^[0-9]*: //p' | grep -v -E '^(Test command|Working Directory|Test timeout|Environment variables)'
