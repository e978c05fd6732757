#!/usr/bin/env bash
# Times the command line's own algorithm (HSR) through the real program: `vorlax hide` of a
# 4096 x 4096 grey PNG depth picture to a PNG, against its floor, bench/floor/png_floor, a program
# that only decodes the depth PNG row by row and encodes the very rows of the output with the same
# PNG settings. Each figure is the median of RUNS runs, side by side in one sitting; the ratio is
# printed next to its target. Then the widest pictures the command line makes (32768 pixels) at
# two heights, and PNG to PNG hides of 4096 and 65536 rows, with their peak memory, which must
# not grow with the height.
#
#   scripts/bench-hsr.sh [build dir, default build-bench]    RUNS=n sets the number of runs (9),
#                                                             TMPDIR the folder it works in
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-build-bench}" && pwd)
runs=${RUNS:-9}
source "$root/scripts/bench-folder.sh"
bench_folder bench-hsr "$build" vorlax make_samples make_bench_input png_floor
trap 'rm -rf "$work"' EXIT
cd "$work"
"$build/make_bench_input" DEPTH.png 4096 4096

summary() { printf '%s\n' "$@" | sort -n | awk '{v[NR] = $1 / 1e6} END {
  m = (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2
  printf "%8.1f ms best %8.1f ms median\n", v[1], m }'; }

# A palette output (the sample pattern) and a true-colour one (a photo-like pattern).
hide_palette=(hide DEPTH.png PT1.BMP OUT.png -q --no-caption)
"$build/vorlax" "${hide_palette[@]}"
"$build/png_floor" --raw OUT.png OUT.raw
palette=() floor_palette=()
for ((i = 0; i < runs; i++)); do
  floor_palette+=("$(timed "$build/png_floor" DEPTH.png FLOOR.png palette OUT.raw)")
  palette+=("$(timed "$build/vorlax" "${hide_palette[@]}")")
done

echo "vorlax hide with HSR of a 4096 x 4096 grey PNG to a palette PNG, $runs runs each:"
echo "  vorlax hide:                          $(summary "${palette[@]}")"
echo "  floor (decode the depth, encode rows): $(summary "${floor_palette[@]}")"
awk -v h="$(median "${palette[@]}")" -v f="$(median "${floor_palette[@]}")" \
  'BEGIN { printf "  hide / floor: %.2f (target at most 1.30) %s\n", h / f,
           (h / f <= 1.3) ? "met" : "NOT MET" }'

# Peak resident memory in KiB and time of one wide hide.
wide() {
  local rows=$1 start end
  start=$(now)
  /usr/bin/time -f '%M' -o peak.txt "$build/vorlax" hide DEPTH.png dots WIDE.png -q \
    --size "32768x$rows" >/dev/null 2>errors.txt || { cat errors.txt >&2; return 1; }
  end=$(now)
  echo "$(cat peak.txt) $(((end - start) / 1000000))"
}
read -r short short_ms < <(wide 512)
read -r tall tall_ms < <(wide 4096)
echo "  32768 x 512:  $short KiB peak, $short_ms ms"
echo "  32768 x 4096: $tall KiB peak, $tall_ms ms"
awk -v t="$tall" -v s="$short" 'BEGIN { verdict = "independent of the height"
  if (t > s * 1.1 + 1024) verdict = "GROWS WITH THE HEIGHT"
  printf "  peak memory %s\n", verdict }'

# PNG to PNG at two heights, with HSR and with the interactive program's SYMM: peak memory in
# KiB, which must be the same within a few MB.
"$build/make_bench_input" TALL.png 4096 65536
png_peak() {
  /usr/bin/time -f '%M' -o peak.txt "$build/vorlax" hide "$1" PT1.BMP PEAK.png -q "${@:2}" \
    >/dev/null 2>errors.txt || { cat errors.txt >&2; return 1; }
  cat peak.txt
}
for algorithm in HSR SYMM; do
  square=$(png_peak DEPTH.png --algorithm "$algorithm")
  tall=$(png_peak TALL.png --algorithm "$algorithm")
  awk -v a="$algorithm" -v s="$square" -v t="$tall" 'BEGIN { verdict = "the same"
    if (t > s + 4096) verdict = "GROWS WITH THE HEIGHT"
    printf "  %s PNG to PNG peak memory: %d KiB at 4096 x 4096, %d KiB at 4096 x 65536 (%s)\n",
           a, s, t, verdict }'
done

# The engine alone, one core (Google Benchmark): output pixels a second against the floor of 300 M.
if [ -x "$build/bench_engine_bench" ]; then
  "$build/bench_engine_bench" --benchmark_filter='Hsr' --benchmark_min_time=0.2 2>/dev/null |
    grep -E 'Hsr|Benchmark' || true
fi
