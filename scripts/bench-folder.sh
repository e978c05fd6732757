# The bench scripts' common start, sourced by them: `bench_folder NAME BUILD TOOL...` checks that
# the build has the tools, and makes the folder the runs work in ($work), with the driver files,
# the sample pictures and the 4096 x 4096 default input (TORUS.BMP). The folder is in memory where
# the machine has one for it, so that the disk's writing back of earlier runs does not time the
# later ones; TMPDIR chooses another. The caller removes it.
bench_folder() {
  local name=$1 build=$2 tool shm=/dev/shm
  bench_name=$name
  shift 2
  for tool in "$@"; do
    if [ ! -x "$build/$tool" ]; then
      echo "$name: $build/$tool is missing (cmake --build $build)" >&2
      exit 1
    fi
  done
  [ -d "$shm" ] && [ -w "$shm" ] || shm=/tmp
  work=$(mktemp -d "${TMPDIR:-$shm}/vorlax-$name.XXXXXX")
  cp "$root/data/SVGA256.BGI" "$root/data/SVGA16.BGI" "$work"/
  "$build/make_samples" "$work"                     # PT1.BMP, the default pattern; VOR1.MAP
  "$build/make_bench_input" "$work/TORUS.BMP" 4096  # the default input, made 4096 x 4096
}

# The time now in nanoseconds.
now() { date +%s%N; }

# The nanoseconds a command took, on standard output; its failure ends the bench, naming it.
timed() {
  local start end
  start=$(now)
  "$@" >/dev/null 2>errors.txt || {
    echo "$bench_name: $* failed (exit $?):" >&2
    cat errors.txt >&2
    return 1
  }
  end=$(now)
  echo $((end - start))
}

# The median of the numbers given.
median() { printf '%s\n' "$@" | sort -n | awk '{v[NR] = $1} END {
  print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
