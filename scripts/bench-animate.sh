#!/usr/bin/env bash
# Times vorlax animate: 120 frames of 1280 x 720 from a built-in scene to an animated GIF, against
# its floor, bench/floor/gif_floor, which only encodes the very same 120 frames with giflib (each
# frame whole). The frames per second are printed, and the peak memory for 30 and 300 frames,
# which must be the same: frames are streamed, never all held.
#
#   scripts/bench-animate.sh [build dir, default build-bench]   RUNS=n sets the number of runs (5)
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-build-bench}" && pwd)
runs=${RUNS:-5}
source "$root/scripts/bench-folder.sh"
bench_folder bench-animate "$build" vorlax make_samples make_bench_input png_floor gif_floor
trap 'rm -rf "$work"' EXIT
cd "$work"

scene=(--shape waves --frames 120 --size 1280x720 --seed 1 -q)
# The frames themselves, once, as raw indexes for the floor.
mkdir frames
"$build/vorlax" animate PT1.BMP frames/%03d.png "${scene[@]}"
: >FRAMES.raw
for frame in frames/*.png; do
  "$build/png_floor" --raw "$frame" one.raw
  cat one.raw >>FRAMES.raw
done


animate=() floors=()
for ((i = 0; i < runs; i++)); do
  floors+=("$(timed "$build/gif_floor" FRAMES.raw 1280 720 120 FLOOR.gif)")
  animate+=("$(timed "$build/vorlax" animate PT1.BMP OUT.gif "${scene[@]}")")
done
a=$(median "${animate[@]}")
f=$(median "${floors[@]}")
echo "vorlax animate, 120 frames of 1280 x 720 (waves) to GIF, median of $runs runs:"
awk -v a="$a" -v f="$f" -v s="$(stat -c %s OUT.gif)" -v fs="$(stat -c %s FLOOR.gif)" 'BEGIN {
  printf "  vorlax animate: %8.1f ms (%.0f frames/s), %d bytes\n", a / 1e6, 120 / (a / 1e9), s
  printf "  floor (giflib encoding the frames whole): %8.1f ms, %d bytes\n", f / 1e6, fs
  printf "  animate / floor: %.2f (target at most 1.30) %s\n", a / f, (a / f <= 1.3) ? "met" : "NOT MET" }'

peak() {
  /usr/bin/time -f '%M' -o peak.txt "$build/vorlax" animate PT1.BMP PEAK.gif --shape waves \
    --frames "$1" --size 1280x720 -q >/dev/null 2>errors.txt || { cat errors.txt >&2; return 1; }
  cat peak.txt
}
few=$(peak 30)
many=$(peak 300)
awk -v f="$few" -v m="$many" 'BEGIN { verdict = "the same"
  if (m > f + 4096) verdict = "GROWS WITH THE FRAMES"
  printf "  peak memory: %d KiB for 30 frames, %d KiB for 300 (%s)\n", f, m, verdict }'
