#!/usr/bin/env bash
# Configures and builds the DLL, its tests, samples and benchmarks in a build folder:
# bash scripts/build.sh [FOLDER] (or ZUVO_BUILD=FOLDER; default build/).
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
source "$here/scripts/build-folder.sh"
cmake -S "$here" -B "$build" -DCMAKE_TOOLCHAIN_FILE="$here/cmake/mingw-i686.cmake" \
      -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j"$(nproc)"
