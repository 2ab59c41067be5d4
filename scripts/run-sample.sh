#!/usr/bin/env bash
# Runs the sample host of a build folder under Wine on a display of its own (an Xvfb server, sound
# to a null ALSA device, as scripts/test.sh does), with two files it makes with ffmpeg: a second
# and a half of video with sound, and a second and a half of sound.
# bash scripts/run-sample.sh [FOLDER] (or ZUVO_BUILD=FOLDER; default build/).
# The sample needs the DLL registered: when it is not, it is registered for this run and
# unregistered afterwards; a registration found in place stays as it is.
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
source "$here/scripts/build-folder.sh"
sample="$build/samples/sample_host.exe"
dll="$build/module/ZUVOMediaPlayer2.dll"
if [ ! -f "$sample" ] || [ ! -f "$dll" ]; then
  echo "run-sample: $build holds no built sample host; build it first (bash scripts/build.sh)" >&2
  exit 1
fi
source "$here/scripts/wine-env.sh" "$build"
source "$here/scripts/wine-session.sh" "$build" xvfb-sample

media="$build/sample-media"
mkdir -p "$media"
ffmpeg -y -loglevel error -f lavfi -i testsrc=duration=1.5:size=160x120:rate=25 \
       -f lavfi -i sine=duration=1.5:sample_rate=44100 -ac 2 -c:v rawvideo -pix_fmt bgr24 -c:a pcm_s16le \
       "$media/clip.avi" </dev/null
ffmpeg -y -loglevel error -f lavfi -i sine=duration=1.5:sample_rate=44100 -c:a pcm_s16le "$media/sound.wav" </dev/null

registered_here=0
if ! wine reg query 'HKCR\ZUVOMediaPlayer2Impl.object\CLSID' </dev/null >/dev/null 2>&1; then
  wine regsvr32 /s "$(winepath -w "$dll")" </dev/null >/dev/null 2>&1
  registered_here=1
fi
# Wine's own diagnostics (ALSA, GStreamer) are left out of what the sample prints.
set +e
wine "$sample" "$(winepath -w "$media/clip.avi")" "$(winepath -w "$media/sound.wav")" </dev/null 2>&1 \
  | grep -v -E '^ALSA lib|GStreamer'
status=${PIPESTATUS[0]}
set -e
if [ $registered_here -eq 1 ]; then
  wine regsvr32 /u /s "$(winepath -w "$dll")" </dev/null >/dev/null 2>&1
fi
exit "$status"
