#!/usr/bin/env bash
# Prepares the demo folder: the driver files, our own sample pictures and colour map, and our
# own sample models.
set -euo pipefail
build=${1:-build}
demo=${2:-demo}
mkdir -p "$demo"
cp data/SVGA256.BGI data/SVGA16.BGI "$demo"/
cmake --build "$build" --target samples models -j "$(nproc 2>/dev/null || echo 2)" >/dev/null
cp "$build"/samples/TORUS.BMP "$build"/samples/PT1.BMP "$build"/samples/VOR1.MAP "$demo"/
cp "$build"/samples/torus.stl "$build"/samples/knot.stl "$demo"/
# Stereograms of the models, as the README shows them.
cmake --build "$build" --target vorlax -j "$(nproc 2>/dev/null || echo 2)" >/dev/null
vorlax=$(cd "$build" && pwd)/vorlax
(cd "$demo" && "$vorlax" hide knot.stl PT1.BMP knot.png --size 640x480 --guide-dots --seed 3 -q &&
  "$vorlax" animate torus.stl dots torus-turning.gif --frames 24 --size 320x240 --seed 5 \
    --guide-dots -q)
[ -f docs/VORLAX.DOC ] && cp docs/VORLAX.DOC "$demo"/ || true
