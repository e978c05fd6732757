#!/usr/bin/env bash
# Times whole hide runs of a 4096 x 4096 input through the real program, its keys typed through a
# pipe, against the floor: bench/floor/floor_copy, a program that reads the input and writes as
# many bytes in 1 MiB blocks and does nothing else (cp copies inside the kernel and is no fair
# floor for a program that must see the bytes). Each figure is the median of RUNS runs of the
# whole process, side by side in one sitting; the ratio is printed next to its target. The peak
# memory of a hide is measured for two heights of the input: it must not grow with the height.
#
#   scripts/bench-hide.sh [build dir, default build-bench]    RUNS=n sets the number of runs (9),
#                                                              TMPDIR the folder it works in
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-build-bench}" && pwd)
runs=${RUNS:-9}
source "$root/scripts/bench-folder.sh"
bench_folder bench-hide "$build" vorlax make_samples make_bench_input floor_copy
trap 'rm -rf "$work"' EXIT
"$build/make_bench_input" "$work/SHORT.BMP" 4096 1024
cd "$work"


# One run of the program: the keys; the nanoseconds it took on standard output. Fails unless the
# program ended normally.
program() {
  local keys=$1 start end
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

floor() {
  local start end
  start=$(now)
  "$build/floor_copy" TORUS.BMP HIDDEN.BMP
  end=$(now)
  echo $((end - start))
}

# Keys: H hides; 6 picks the 1280 x 1024 screen (a picture larger than every screen is proposed
# the smallest one); Enter is no palette key, so it ends the palette controls (the output keeps
# the grey ramp); Q quits. For DiskVid, M D chooses the text-only screen mode first: the rows are
# read and computed, and nothing is shown or written. Both write over the HIDDEN.BMP of the run
# before, as the floor does.
hide=() diskvid=() floors=() quits=()
floor >/dev/null
program 'h6\rq' >/dev/null  # the files in the page cache before the first timed run
for ((i = 0; i < runs; i++)); do
  floors+=("$(floor)")
  hide+=("$(program 'h6\rq')")
  size=$(stat -c %s HIDDEN.BMP)
  if [ "$size" -ne "$(stat -c %s TORUS.BMP)" ]; then
    echo "bench-hide: HIDDEN.BMP has $size bytes, not the input's" >&2
    exit 1
  fi
  diskvid+=("$(program 'mDhq')")
  quits+=("$(program 'q')")
done

# Peak resident memory in KiB of one hide.
peak() {
  local input=$1
  printf 'ci%s\rh6\rq' "$input" >keys.txt
  /usr/bin/time -f '%M' -o peak.txt "$build/vorlax" <keys.txt >/dev/null 2>&1
  cat peak.txt
}
tall=$(peak TORUS.BMP)
short=$(peak SHORT.BMP)

# Best and median of a list of nanoseconds, in milliseconds.
summary() { printf '%s\n' "$@" | sort -n | awk '{v[NR] = $1 / 1e6} END {
  m = (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2
  printf "%8.1f ms best %8.1f ms median\n", v[1], m }'; }

echo "Whole hide of a 4096 x 4096 8-bit input (SYMM, Z-scale 1, repeat 100), $runs runs each:"
echo "  headless hide, 1280 x 1024 screen: $(summary "${hide[@]}")"
echo "  DiskVid hide (no screen, no file): $(summary "${diskvid[@]}")"
echo "  start and quit at once:            $(summary "${quits[@]}")"
echo "  floor (read and write the bytes):  $(summary "${floors[@]}")"
awk -v h="$(median "${hide[@]}")" -v f="$(median "${floors[@]}")" \
  'BEGIN { printf "  headless hide / floor: %.2f (target at most 2.00) %s\n", h / f,
           (h / f <= 2.0) ? "met" : "NOT MET" }'
awk -v t="$tall" -v s="$short" \
  'BEGIN { printf "  peak memory: %d KiB for 4096 rows, %d KiB for 1024 rows (%s)\n", t, s,
           (t <= s * 1.1 + 1024) ? "independent of the height" : "GROWS WITH THE HEIGHT" }'

# The engine alone, one core, rows 4096 wide (Google Benchmark): every algorithm's output pixels a
# second against the floor of 300 M.
if [ -x "$build/bench_engine_bench" ]; then
  "$build/bench_engine_bench" --benchmark_filter='ComputeHiddenRowBench/.*/4096' \
    --benchmark_format=csv --benchmark_min_time=0.2 2>/dev/null |
    awk -F, 'NR > 1 { gsub(/"/, "", $8); rate = $7 / 1e6; if (min == "" || rate < min) min = rate
                      printf "  engine %-8s %7.0f M output pixels/s\n", $8, rate }
             END { printf "  engine, slowest algorithm: %.0f M pixels/s (target at least 300) %s\n",
                   min, (min >= 300) ? "met" : "NOT MET" }'
fi
