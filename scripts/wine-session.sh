# Sourced by the scripts after wine-env.sh, with the build folder ($1) and a name for the display's
# log ($2): an Xvfb display of our own, Wine's services started outside
# any pipe, and both ended when the script exits.
zuvo_xvfb_pid=""
zuvo_end_session() {
  wineserver -k >/dev/null 2>&1 || true
  [ -n "$zuvo_xvfb_pid" ] && kill "$zuvo_xvfb_pid" >/dev/null 2>&1 || true
}
trap zuvo_end_session EXIT

# Xvfb takes the first free display number itself and writes it once it accepts connections, so
# sessions started at the same time never share a display.
zuvo_display_file="$1/$2.display"
rm -f "$zuvo_display_file"
setsid Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$zuvo_display_file" </dev/null >"$1/$2.log" 2>&1 &
zuvo_xvfb_pid=$!
for _ in $(seq 1 100); do [ -s "$zuvo_display_file" ] && break; sleep 0.1; done
zuvo_display="$(tr -d '[:space:]' <"$zuvo_display_file")"
[ -n "$zuvo_display" ] || { echo "$2: Xvfb did not start" >&2; exit 1; }
export DISPLAY=":$zuvo_display"

setsid wineserver -p </dev/null >/dev/null 2>&1
wine wineboot -i </dev/null >/dev/null 2>&1 || true
