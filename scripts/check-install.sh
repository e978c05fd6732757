#!/usr/bin/env bash
# Installs a build into a temporary folder, starts the installed program in an empty folder and
# checks that it found its driver files there: the menu shows the screen mode SVGA256; then the
# command line makes a picture from there.
set -euo pipefail
build=${1:?usage: check-install.sh BUILD_DIR}
stage=$(mktemp -d)
trap 'rm -rf "$stage"' EXIT
DESTDIR="$stage" cmake --install "$build" --prefix /opt/vorlax >/dev/null
mkdir "$stage/empty"
cd "$stage/empty"
screen=$(printf 'q' | ASAN_OPTIONS=detect_leaks=0 "$stage/opt/vorlax/bin/vorlax")
for file in bin/vorlax share/vorlax/SVGA256.BGI share/vorlax/SVGA16.BGI share/vorlax/TORUS.BMP \
            share/vorlax/PT1.BMP share/vorlax/VOR1.MAP share/doc/vorlax/VORLAX.DOC \
            share/man/man1/vorlax.1; do
  [ -e "$stage/opt/vorlax/$file" ] || { echo "not installed: $file" >&2; exit 1; }
done
if ! grep -q 'SVGA256' <<<"$screen" || grep -q 'requires the file' <<<"$screen"; then
  echo "the installed program did not find its drivers:" >&2
  echo "$screen" >&2
  exit 1
fi
# The command line needs no driver file in the current folder.
share="$stage/opt/vorlax/share/vorlax"
ASAN_OPTIONS=detect_leaks=0 "$stage/opt/vorlax/bin/vorlax" hide "$share/TORUS.BMP" "$share/PT1.BMP" \
  "$stage/torus.png" --quiet || { echo "the installed command line failed" >&2; exit 1; }
[ -s "$stage/torus.png" ] || { echo "the installed command line wrote no picture" >&2; exit 1; }
[ -z "$(ls -A "$stage/empty")" ] || { echo "the program left files behind" >&2; exit 1; }
# A build with the window has its desktop modules, which the installed program looks for in
# lib/vorlax beside its bin folder.
for module in vorlax-sdl.so vorlax-x11.so; do
  if [ -e "$build/$module" ] && ! ls "$stage"/opt/vorlax/lib*/vorlax/$module >/dev/null 2>&1; then
    echo "not installed: the desktop module $module" >&2
    exit 1
  fi
done
echo "installed program starts with SVGA256 from an empty folder; its command line hides there"
