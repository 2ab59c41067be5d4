# Sourced by the scripts after wine-env.sh, with the build folder ($1) and a name for the display's
# log ($2): an Xvfb display of our own on the first free number, Wine's services started outside
# any pipe, and both ended when the script exits.
zuvo_xvfb_pid=""
# The prefix's server is ended and waited for, so that the next session never finds a server that
# is still going down (whose clients would wait for it for ever).
zuvo_end_server() {
  wineserver -k >/dev/null 2>&1 || true
  wineserver -w >/dev/null 2>&1 || true
}
zuvo_end_session() {
  zuvo_end_server
  [ -n "$zuvo_xvfb_pid" ] && kill "$zuvo_xvfb_pid" >/dev/null 2>&1 || true
}
trap zuvo_end_session EXIT
zuvo_end_server

zuvo_display=""
for n in $(seq 91 199); do
  if [ ! -e "/tmp/.X$n-lock" ] && [ ! -e "/tmp/.X11-unix/X$n" ]; then zuvo_display=$n; break; fi
done
[ -n "$zuvo_display" ] || { echo "$2: no free X display" >&2; exit 1; }
setsid Xvfb ":$zuvo_display" -screen 0 1024x768x24 -nolisten tcp </dev/null >"$1/$2.log" 2>&1 &
zuvo_xvfb_pid=$!
for _ in $(seq 1 50); do [ -e "/tmp/.X11-unix/X$zuvo_display" ] && break; sleep 0.1; done
export DISPLAY=":$zuvo_display"

setsid wineserver -p </dev/null >/dev/null 2>&1
wine wineboot -i </dev/null >/dev/null 2>&1 || true
