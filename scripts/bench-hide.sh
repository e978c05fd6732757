#!/usr/bin/env bash
# Times whole hide runs of a 4096 x 4096 input through the real program, its keys typed through
# a pipe, against cp of the same input: a hide reads the input (twice: shown, then hidden) and
# writes a file of the same size, so cp is the floor of what the files alone cost.
#
#   scripts/bench-hide.sh [build dir, default build]    RUNS=n sets the number of runs (5)
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-build}" && pwd)
runs=${RUNS:-5}
for tool in vorlax make_samples make_bench_input; do
  if [ ! -x "$build/$tool" ]; then
    echo "bench-hide: $build/$tool is missing (cmake --build $build)" >&2
    exit 1
  fi
done

work=$(mktemp -d "${TMPDIR:-/tmp}/vorlax-bench-hide.XXXXXX")
trap 'rm -rf "$work"' EXIT
cp "$root/data/SVGA256.BGI" "$root/data/SVGA16.BGI" "$work"/
"$build/make_samples" "$work"                     # PT1.BMP, the default pattern; VOR1.MAP
"$build/make_bench_input" "$work/TORUS.BMP" 4096  # the default input, made 4096 x 4096
cd "$work"

# The finished picture's beep would first look for a sound card, which is no part of the hide.
export SDL_AUDIODRIVER=dummy

now() { date +%s%N; }

# One run: the keys, the nanoseconds it took on standard output; fails unless the program ended
# normally with the whole output written.
hide() {
  local keys=$1 start end
  rm -f HIDDEN.BMP
  start=$(now)
  printf '%b' "$keys" | "$build/vorlax" >transcript.txt 2>errors.txt || {
    echo "bench-hide: vorlax failed on keys '$keys' (exit $?):" >&2
    cat errors.txt >&2
    return 1
  }
  end=$(now)
  grep -q 'Back in the System' transcript.txt || {
    echo "bench-hide: vorlax did not reach the end with keys '$keys'" >&2
    return 1
  }
  echo $((end - start))
}

copy() {
  local start end
  rm -f COPY.BMP
  start=$(now)
  cp TORUS.BMP COPY.BMP
  end=$(now)
  echo $((end - start))
}

# Keys: H hides; 6 picks the 1280 x 1024 screen (a picture larger than every screen is proposed
# the smallest one); Enter is no palette key, so it ends the palette controls (the output keeps
# the grey ramp); Q quits. For DiskVid, M D chooses the text-only screen mode first: the rows are
# read and computed, and nothing is shown or written.
shown=() diskvid=() copied=()
for ((i = 0; i < runs; i++)); do
  shown+=("$(hide 'h6\rq')")
  size=$(stat -c %s HIDDEN.BMP)
  if [ "$size" -ne "$(stat -c %s TORUS.BMP)" ]; then
    echo "bench-hide: HIDDEN.BMP has $size bytes, not the input's" >&2
    exit 1
  fi
  diskvid+=("$(hide 'mDhq')")
  copied+=("$(copy)")
done

# Best and median of a list of nanoseconds, in milliseconds.
summary() { printf '%s\n' "$@" | sort -n | awk '{v[NR] = $1 / 1e6} END {
  m = (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2
  printf "%8.1f ms best %8.1f ms median\n", v[1], m }'; }
median() { printf '%s\n' "$@" | sort -n | awk '{v[NR] = $1} END {
  print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

echo "Whole hide of a 4096 x 4096 8-bit input (SYMM, Z-scale 1, repeat 100), $runs runs:"
echo "  headless hide, 1280 x 1024 screen: $(summary "${shown[@]}")"
echo "  DiskVid hide (no screen, no file): $(summary "${diskvid[@]}")"
echo "  cp of the input:                   $(summary "${copied[@]}")"
awk -v h="$(median "${shown[@]}")" -v d="$(median "${diskvid[@]}")" -v c="$(median "${copied[@]}")" \
  'BEGIN { printf "  ratio of medians: headless hide / cp %.1f, DiskVid hide / cp %.1f\n", h / c, d / c }'
