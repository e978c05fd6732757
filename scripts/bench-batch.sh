#!/usr/bin/env bash
# Times a batch of whole runs, as a script would make many stereograms: RUNS runs (16) of
# `vorlax hide --algorithm SYMM` with a photo-like RGB PNG pattern, which libimagequant reduces to
# 256 colours in every run, one after another and then eight side by side (xargs -P 8). The
# speed-up of the eight over the serial runs is printed against its target of 5, on a machine of 8
# or more cores (below that it is skipped). The same batch with the quantiser's threads left to
# OpenMP's default (OMP_NUM_THREADS=cores), as runs took them before, is shown beside it.
#
#   scripts/bench-batch.sh [build dir, default build-bench]    RUNS=n sets the number of runs,
#                                                               TMPDIR the folder it works in
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-build-bench}" && pwd)
runs=${RUNS:-16}
cores=$(nproc)
source "$root/scripts/bench-folder.sh"
bench_folder bench-batch "$build" vorlax make_samples make_bench_input make_photo
trap 'rm -rf "$work"' EXIT
cd "$work"
"$build/make_bench_input" DEPTH.BMP 1024
"$build/make_photo" PHOTO.png 512 384

# The batch's wall time in nanoseconds: `runs` hides, `parallel` at a time; their outputs must be
# the same picture.
batch() {
  local parallel=$1 start end
  rm -f OUT-*.png
  start=$(now)
  seq 1 "$runs" | xargs -P "$parallel" -I{} \
    "$build/vorlax" hide --algorithm SYMM DEPTH.BMP PHOTO.png OUT-{}.png -q 2>errors.txt || {
    echo "bench-batch: a run failed:" >&2
    cat errors.txt >&2
    exit 1
  }
  end=$(now)
  for ((i = 2; i <= runs; i++)); do
    cmp -s OUT-1.png "OUT-$i.png" || { echo "bench-batch: run $i made another picture" >&2; exit 1; }
  done
  echo $((end - start))
}

echo "vorlax hide --algorithm SYMM of a 1024 x 1024 depth with a 512 x 384 photo pattern, $runs runs:"
if ((cores < 8)); then
  echo "  skipped: $cores cores, the target is for 8 or more"
  exit 0
fi
unset OMP_NUM_THREADS
serial=$(batch 1)
side_by_side=$(batch 8)
cp OUT-1.png ONE-THREAD.png
old_serial=$(OMP_NUM_THREADS=$cores batch 1)
old_side_by_side=$(OMP_NUM_THREADS=$cores batch 8)
cmp -s ONE-THREAD.png OUT-1.png || { echo "bench-batch: the threads changed the picture" >&2; exit 1; }
awk -v s="$serial" -v p="$side_by_side" -v os="$old_serial" -v op="$old_side_by_side" \
  -v runs="$runs" -v cores="$cores" 'BEGIN {
  printf "  one quantiser thread (the default): serial %7.1f ms, 8 side by side %7.1f ms\n",
         s / 1e6, p / 1e6
  printf "  OMP_NUM_THREADS=%-3d                 serial %7.1f ms, 8 side by side %7.1f ms\n",
         cores, os / 1e6, op / 1e6
  printf "  speed-up of 8 side by side: %.2fx (target at least 5x) %s; with %d threads: %.2fx\n",
         s / p, (s / p >= 5) ? "met" : "NOT MET", cores, os / op }'
