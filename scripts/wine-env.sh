# Sourced by the scripts: the Wine environment of one build folder ($1).
# A prefix of the project's own, a null ALSA device, no Mono or Gecko installers, no debug noise.
mkdir -p "$1"
zuvo_build="$(cd "$1" && pwd)"
export WINEARCH=win32
export WINEPREFIX="$zuvo_build/wineprefix"
export WINEDEBUG="${WINEDEBUG:--all}"
export WINEDLLOVERRIDES="mscoree,mshtml="
mkdir -p "$WINEPREFIX"
printf 'pcm.!default { type null }\n' > "$zuvo_build/asound-null.conf"
export ALSA_CONFIG_PATH="/usr/share/alsa/alsa.conf:$zuvo_build/asound-null.conf"
