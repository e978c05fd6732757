#!/usr/bin/env bash
# Times 3D models: vorlax depth of a 1,000,000-triangle binary STL to a 1920 x 1080 depth map
# against the model library's own loading of the file (bench/floor/model_load), which must be at
# least two thirds of it (the reading process, the z-buffer and the PNG at most half the load);
# and vorlax hide of the model against the load plus vorlax hide of its depth map, which it must
# not exceed. The triangles a second of the drawing are printed (the z-buffer alone:
# build-bench/bench_model_bench).
#
#   scripts/bench-model.sh [build dir, default build-bench]   RUNS=n sets the number of runs (5)
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-build-bench}" && pwd)
runs=${RUNS:-5}
source "$root/scripts/bench-folder.sh"
bench_folder bench-model "$build" vorlax make_samples make_bench_input make_bench_model model_load
trap 'rm -rf "$work"' EXIT
cd "$work"
"$build/make_bench_model" KNOT.stl
triangles=1000000


size=(--size 1920x1080)
"$build/vorlax" depth KNOT.stl KNOT.png "${size[@]}" -q
loads=() depths=() hides=() maps=()
for ((i = 0; i < runs; i++)); do
  loads+=("$(timed "$build/model_load" KNOT.stl)")
  depths+=("$(timed "$build/vorlax" depth KNOT.stl OUT.png "${size[@]}" -q)")
  maps+=("$(timed "$build/vorlax" hide KNOT.png dots MAP.png --seed 1 -q)")
  hides+=("$(timed "$build/vorlax" hide KNOT.stl dots MODEL.png "${size[@]}" --seed 1 -q)")
done
cmp -s MAP.png MODEL.png || { echo "bench-model: hide of the model differs from hide of its map" >&2; exit 1; }
l=$(median "${loads[@]}")
d=$(median "${depths[@]}")
m=$(median "${maps[@]}")
h=$(median "${hides[@]}")
echo "3D models: a knot of $triangles triangles (50 MB binary STL) at 1920 x 1080, median of $runs runs:"
awk -v l="$l" -v d="$d" -v m="$m" -v h="$h" -v t="$triangles" 'BEGIN {
  printf "  the model library loading it (floor): %8.1f ms\n", l / 1e6
  printf "  vorlax depth:                         %8.1f ms (%.0f M triangles/s beyond the load)\n",
         d / 1e6, (d > l) ? t / ((d - l) / 1e9) / 1e6 : 0
  printf "  depth / load: %.2f (target at most 1.50) %s\n", d / l, (d / l <= 1.5) ? "met" : "NOT MET"
  printf "  vorlax hide of the depth map:         %8.1f ms\n", m / 1e6
  printf "  vorlax hide of the model:             %8.1f ms\n", h / 1e6
  printf "  hide of the model / (load + hide of the map): %.2f (target at most 1.00) %s\n",
         h / (l + m), (h <= l + m) ? "met" : "NOT MET" }'
