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
[ -f docs/VORLAX.DOC ] && cp docs/VORLAX.DOC "$demo"/ || true
