# Sourced (without arguments, so that it sees the caller's) by the scripts that work on a build
# folder: scripts/build.sh, scripts/test.sh, scripts/run-sample.sh and bench/run.sh. One form for
# all of them: an optional first argument that names the folder (any argument that does not start
# with "-"), else the folder in ZUVO_BUILD, else build/ of the repository. Sets $build (absolute)
# and takes the folder argument off the caller's arguments, so that the rest go on (to ctest, for
# scripts/test.sh).
zuvo_root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
if [ $# -gt 0 ] && [ -n "$1" ] && [ "${1#-}" = "$1" ]; then
  build="$1"
  shift
else
  build="${ZUVO_BUILD:-$zuvo_root/build}"
fi
mkdir -p "$build"
build="$(cd "$build" && pwd)"
