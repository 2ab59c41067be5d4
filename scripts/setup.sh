#!/usr/bin/env bash
# Installs the cross toolchain, Wine and the test runtime on Debian 12 (as root),
# then fetches TinyXML's source package into the build folder.
# Idempotent: when everything is present it only checks and returns.
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
deps="$here/.deps"

# gstreamer1.0-libav lets Wine's GStreamer parsers decode what people have (H.264, AAC, Motion JPEG,
# MP3, MS Video 1, MS ADPCM); ffmpeg makes the tests' compressed media at run time.
pkgs_native=(g++-mingw-w64-i686-posix mingw-w64-i686-dev mingw-w64-tools libwine-dev
             wine xvfb xauth cmake make dpkg-dev googletest ca-certificates ffmpeg)
pkgs_i386=(wine32:i386 gstreamer1.0-plugins-base:i386 gstreamer1.0-plugins-good:i386
           gstreamer1.0-libav:i386 libgl1:i386 libgl1-mesa-dri:i386 libglx-mesa0:i386)

missing=()
for p in "${pkgs_native[@]}" "${pkgs_i386[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done

need_update=0
if ! dpkg --print-foreign-architectures | grep -qx i386; then
  dpkg --add-architecture i386
  need_update=1
fi
src_list=/etc/apt/sources.list.d/zuvo-deb-src.sources
if [ ! -f "$src_list" ]; then
  # A deb-src twin of the system's own entries, so the source package can be fetched.
  sed 's/^Types: deb$/Types: deb-src/' /etc/apt/sources.list.d/debian.sources > "$src_list"
  need_update=1
fi

export DEBIAN_FRONTEND=noninteractive
if [ ${#missing[@]} -gt 0 ] || [ $need_update -eq 1 ]; then
  apt-get update -qq
fi
if [ ${#missing[@]} -gt 0 ]; then
  echo "setup: installing ${missing[*]}"
  apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi

mkdir -p "$deps"
if [ ! -f "$deps/tinyxml/tinyxml.cpp" ]; then
  tmp="$(mktemp -d)"
  (cd "$tmp" && apt-get source -qq tinyxml >/dev/null 2>&1 || { apt-get update -qq && apt-get source -qq tinyxml; })
  rm -rf "$deps/tinyxml"
  mv "$tmp"/tinyxml-2.6.2 "$deps/tinyxml"
  rm -rf "$tmp"
fi
echo "setup: toolchain ready"
