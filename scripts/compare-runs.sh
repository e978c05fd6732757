#!/usr/bin/env bash
# Checks that a change of structure changed no behaviour. The program is built twice, at a
# revision REF (in a temporary git worktree) and from a working tree as it stands, and both
# binaries run the same whole sessions through a pipe. Each session runs in a fresh folder of its
# own; the transcripts on standard output, standard error, the exit code and every file left in
# the folder must be the same byte for byte.
#
# Usage: scripts/compare-runs.sh [--tree DIR] [--keep] [--list] [REF]
#
#   REF         the revision to compare with. By default the merge-base of HEAD with main; where
#               that is HEAD itself (the tree is on main, or behind it) the commit before, HEAD~1.
#               To check uncommitted changes on main against its last commit, give HEAD.
#   --tree DIR  the working tree to check, uncommitted changes included (default: the repository
#               this script lives in). REF is looked up in its repository.
#   --keep      keep the temporary folder (builds, sessions, transcripts) and print its path
#   --list      print the sessions and end
#
# Exit codes: 0 every session the same, 1 a difference, 2 a usage, build or set-up failure.
#
# Both programs run under a small LD_PRELOAD library built here: the time of day is one fixed
# instant (the random palettes and shapes are seeded from it) and the free disk space a fixed
# amount (the main menu shows it). Keys come from a file, so they are only read when the program
# waits for one: a session means the same on every machine.
set -euo pipefail

# The sessions: a name, the keys as a printf %b string, and optionally the rest of the line as
# shell commands run in the session's folder before the program starts. Keys hold no blanks:
# \x20 is a space, \r Enter, \x1b Esc, \x03 Ctrl-C, \x08 Backspace, \x00 the first code of an
# extended key (\x00H is the up arrow). At the end of the keys the program ends as after
# Ctrl-Break (exit 255). The folder starts with SVGA256.BGI, SVGA16.BGI, TORUS.BMP, PT1.BMP and
# VOR1.MAP. In a hide, the key after H chooses the video mode and the keys after that are the
# palette keys at the beep; any other key ends them. Piped keys are only taken while the program
# waits, never during a run: an Esc typed during a hide reaches the palette keys at the beep
# (hide-esc-typed-ahead), and a hide whose keys end there ends as after Ctrl-Break with its
# output left behind (hide-input-ends).
SESSIONS=$(cat <<'EOF'
# name                      keys                                      set-up
menu-quit                   q
menu-quit-upper             Q
menu-esc                    \x1b
menu-ctrl-c                 \x03
menu-unknown-keys           xyjk!7\rq
menu-extended-keys          \x00H\x00P\x00Kq
menu-end-of-input           xjk
low-disk-space              q                                         export COMPARE_RUNS_FREE_KB=500

change-input-default        CI\rq
change-input-pattern-file   CIPT1.BMP\rH\rxIIxxq
change-input-missing        CINOSUCH.BMP\rHq
change-input-lower          cipt1.bmp\rq
change-pattern              CPPT1.BMP\rH2xq
change-pattern-default      CP\rHq
change-output               COOUT.BMP\rH2xIOxxq
change-output-edit          CONOPE\x08\x08\x08\x08OUT\x1bEDIT.BMP\rH2xq
change-output-long          COABCDEFGHIJKLMNOP.BMP\rH2xq
change-output-nul           CONUL\rH2xq
change-output-nul-lower     COnul\rH2xDO2xq
change-colormap             CCVOR1.MAP\rH2Mxq
change-colormap-default     CC\rICxq
change-kind-extended        C\x00PPPT1.BMP\rq

display-input               DI2xq
display-input-mode0         DI0OM3xq
display-pattern             DP0xq
display-output              H2xDO2xq
display-output-none         DOxq
display-colormap            DC2xq
display-colormap-mode0      DC0xq
display-svga16              M1DI3xDC3xq
display-input-ends          DI2

info-input                  IIxxq
info-pattern                IPxxq
info-output-none            IOxq
info-output-made            H2xIOxxq
info-colormap               ICxq
info-kind-extended          I\x00HIxxq

zscale                      Z0.5\rq
zscale-retry                Zabc\r\r\x20\x201.25\x20junk\rq
zscale-clamp                Z7\rZ-3\rZ-0\rq
repeat                      R60\rq
repeat-clamp                R5\rR999\rRxyz\r70\rq
repeat-retry                R99999\r80\rq
algorithm-keys              SLSRSSS1S2S3SXSqS\x00Hq
view                        VIVNVzq
mode                        M1M2MDMxq

hide-ltr                    SLH2xq
hide-rtl                    SRH2xq
hide-symm                   SSH2xq
hide-ltr-ec                 S1H2xq
hide-rtl-ec                 S3H2xq
hide-symm-ec                S2H2xq
hide-ltr-ecx                SXH2xq
hide-ltr-inverted           SLVIZ0.6\rR70\rH2xq
hide-rtl-inverted           SRVIZ1.4\rR40\rH2xq
hide-symm-inverted          SSVIZ2\rR120\rH2xq
hide-ltr-ec-inverted        S1VIZ0.3\rR50\rH2xq
hide-rtl-ec-inverted        S3VIZ1.8\rR90\rH2xq
hide-symm-ec-inverted       S2VIZ0.9\rR30\rH2xq
hide-ltr-ecx-inverted       SXVIZ1.1\rR64\rH2xq
hide-zscale-0               Z0\rH2xq
hide-repeat-beyond-pattern  R9999\rH2xq
hide-lower-case             s3vih2xq
hide-mode0                  H0xq
hide-mode6                  H6xq
hide-svga16                 M1H\rxq
hide-twice                  H2xSRVIH2xq
hide-input-ends             H25
hide-esc-typed-ahead        H2\x1bq
hide-rle8-garbled           H2xq                                      printf '\x01' | dd of=TORUS.BMP bs=1 seek=30 conv=notrunc status=none

palette-digits              H2012345678xq
palette-colormap            H2Mxq
palette-file                H2Oxq
palette-mixed               H2M3O7M0xq
palette-map-display         H2PUUUDQ5PDDDQxq
palette-map-esc             H2PU\x1bxq
palette-map-extended        H2P\x00HUQxq
palette-svga16              M1H\r0145MOPUUDQxq

diskvid-hide                MDHq
diskvid-hide-then-info      MDHIOxq
diskvid-display-input       MDDIxq
diskvid-display-pattern     MDDPxq
diskvid-display-colormap    MDDCxq

gen-shape-doughnut          GI0Dxq
gen-shape-sphere            GI0S3xq
gen-shape-pyramid           GI0Pxq
gen-shape-waves             GI2Wxq
gen-shape-columns           GI0C8xq
gen-shape-message           GI0MHELLO\x203D\rxq
gen-shape-message-empty     GI0M\rxq
gen-shape-message-edit      GI0MAB\x08\x1bXYZ\rxq
gen-shape-test              GI0Txq
gen-shape-none              GI0zxq
gen-shape-extended          GI0\x00Hxq
gen-shape-large             GI6Dxq
gen-shape-svga16            M1GI1Sxq
gen-shape-diskvid           MDGIxq
gen-shape-then-hide         GI0D5xH\rxIIxxq
gen-pattern                 GP0xq
gen-pattern-palette         GP2369xq
gen-pattern-svga16          M1GP\rxq
gen-pattern-diskvid         MDGPxq
gen-pattern-then-hide       GP0xH\r4xIPxxq
gen-colormap                GC0xq
gen-colormap-then-use       GC2xH2MxICxq
gen-colormap-diskvid        MDGCICxq
gen-all                     GI0SxGP0xGC0xH\rMxIIxxIPxxICxIOxxq

err-no-input                Hq                                        rm TORUS.BMP
err-no-input-info           IIq                                       rm TORUS.BMP
err-no-pattern              Hq                                        rm PT1.BMP
err-no-colormap             ICxH2Mxq                                  rm VOR1.MAP
err-no-driver256            xHxDIxq                                   rm SVGA256.BGI
err-no-driver16             xM1H\rxq                                  rm SVGA16.BGI
err-no-drivers              xxDIxGIxGP\rxq                            rm SVGA256.BGI SVGA16.BGI
err-input-not-bmp           IIxxHq                                    printf 'not a picture' > TORUS.BMP
err-input-truncated         H2xq                                      head -c 5000 TORUS.BMP > T && mv T TORUS.BMP
err-input-headers-only      IIxxH2xq                                  head -c 1078 TORUS.BMP > T && mv T TORUS.BMP
err-input-compressed        IIxxHxq                                   printf '\x02' | dd of=TORUS.BMP bs=1 seek=30 conv=notrunc status=none
err-input-24-bits           IIxxHxq                                   printf '\x18' | dd of=TORUS.BMP bs=1 seek=28 conv=notrunc status=none
err-input-top-down          IIxxHxDIxq                                printf '\x20\xfe\xff\xff' | dd of=TORUS.BMP bs=1 seek=22 conv=notrunc status=none
err-output-is-dir           H2xq                                      mkdir HIDDEN.BMP
err-output-no-folder        CONOPE/OUT.BMP\rH2xq
err-output-is-input         COTORUS.BMP\rHxq
err-output-is-pattern       COPT1.BMP\rHxq
err-colormap-short          H2MxICxq                                  printf '1 2 3\r\n' > VOR1.MAP
err-colormap-bad            H2MxICxq                                  printf 'red green\r\n' > VOR1.MAP
EOF
)

# The fixed instant: 15 June 1994, 12:00:00.123456 UTC, and 1 GByte free (in KBytes).
readonly FIXED_SECONDS=771681600
readonly FIXED_FREE_KB=1048576
# A session in which every random draw shows: a random shape, its palette, a random colour map.
readonly RANDOM_KEYS='GI0C8xGC0xq'

die() {
  echo "compare-runs: $*" >&2
  exit 2
}

usage() {
  sed -n '/^# Usage:/,/^# Exit codes:/p' "$0" | sed 's/^# \{0,1\}//'
  exit "${1:-0}"
}

# Each session line as name, keys and set-up, without blank lines and comments.
session_lines() {
  printf '%s\n' "$SESSIONS" | sed -e '/^[[:space:]]*#/d' -e '/^[[:space:]]*$/d'
}

script_dir=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
tree=""
ref=""
keep=false
while [ $# -gt 0 ]; do
  case $1 in
    --tree) [ $# -ge 2 ] || usage 2; tree=$2; shift 2 ;;
    --tree=*) tree=${1#--tree=}; shift ;;
    --keep) keep=true; shift ;;
    --list) session_lines; exit 0 ;;
    -h | --help) usage 0 ;;
    -*) echo "compare-runs: unknown option $1" >&2; usage 2 ;;
    *) [ -z "$ref" ] || usage 2; ref=$1; shift ;;
  esac
done

# The tree and the repository REF is looked up in: the tree's own, or this script's where the
# tree is a plain folder.
[ -n "$tree" ] || tree=$(git -C "$script_dir" rev-parse --show-toplevel)
[ -d "$tree" ] || die "no such tree: $tree"
tree=$(cd "$tree" && pwd)
[ -f "$tree/CMakeLists.txt" ] || die "$tree holds no CMakeLists.txt"
if git -C "$tree" rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  repo=$(git -C "$tree" rev-parse --show-toplevel)
else
  repo=$(git -C "$script_dir" rev-parse --show-toplevel)
fi

if [ -z "$ref" ]; then
  head=$(git -C "$repo" rev-parse HEAD)
  base=$(git -C "$repo" merge-base HEAD main 2>/dev/null || true)
  if [ -n "$base" ] && [ "$base" != "$head" ]; then ref=$base; else ref=HEAD~1; fi
fi
ref_commit=$(git -C "$repo" rev-parse --verify --quiet "$ref^{commit}") ||
  die "no such revision in $repo: $ref"

for tool in cmake gcc git cmp diff timeout; do
  command -v "$tool" >/dev/null || die "$tool is needed"
done

work=$(mktemp -d "${TMPDIR:-/tmp}/compare-runs.XXXXXX")
ref_src=$work/ref-src
cleanup() {
  set +e
  if [ -d "$ref_src" ]; then
    git -C "$repo" worktree remove --force "$ref_src" >/dev/null 2>&1
    git -C "$repo" worktree prune >/dev/null 2>&1
  fi
  if $keep; then
    echo "Kept: $work"
  else
    rm -rf "$work"
  fi
}
trap cleanup EXIT
trap 'exit 130' INT TERM

echo "Tree: $tree"
echo "REF:  $ref = $(git -C "$repo" log -1 --format='%h %s' "$ref_commit" | cut -c1-90)"

git -C "$repo" worktree add --detach --quiet "$ref_src" "$ref_commit" >"$work/worktree.log" 2>&1 ||
  { cat "$work/worktree.log" >&2; die "cannot make a worktree of $ref"; }

# ---- The shim: a fixed time of day and a fixed amount of free disk space.

cat >"$work/fixed-world.c" <<EOF
// Makes runs repeatable: every clock of the time of day says one fixed instant, and the disk
// always has the same free space. COMPARE_RUNS_TIME (seconds) and COMPARE_RUNS_FREE_KB change
// them. Monotonic clocks still run, so waits for frames and tones last as they should.
#define _GNU_SOURCE
#include <dlfcn.h>
#include <stdlib.h>
#include <string.h>
#include <sys/statvfs.h>
#include <sys/time.h>
#include <time.h>

static long long Setting(const char* name, long long fallback) {
  const char* text = getenv(name);
  return (text && *text) ? strtoll(text, 0, 10) : fallback;
}

static time_t FixedSeconds(void) { return (time_t)Setting("COMPARE_RUNS_TIME", ${FIXED_SECONDS}); }

int clock_gettime(clockid_t clock, struct timespec* now) {
  static int (*real)(clockid_t, struct timespec*);
  if (clock == CLOCK_REALTIME || clock == CLOCK_REALTIME_COARSE) {
    now->tv_sec = FixedSeconds();
    now->tv_nsec = 123456000;
    return 0;
  }
  if (!real) real = (int (*)(clockid_t, struct timespec*))dlsym(RTLD_NEXT, "clock_gettime");
  return real(clock, now);
}

int gettimeofday(struct timeval* restrict now, void* restrict zone) {
  (void)zone;
  now->tv_sec = FixedSeconds();
  now->tv_usec = 123456;
  return 0;
}

time_t time(time_t* now) {
  const time_t seconds = FixedSeconds();
  if (now) *now = seconds;
  return seconds;
}

#define FILL_SPACE(info)                                                   \\
  do {                                                                     \\
    memset((info), 0, sizeof *(info));                                     \\
    (info)->f_bsize = (info)->f_frsize = 1024;                             \\
    (info)->f_blocks = (info)->f_bfree = (info)->f_bavail =                \\
        (unsigned long)Setting("COMPARE_RUNS_FREE_KB", ${FIXED_FREE_KB});   \\
    (info)->f_files = (info)->f_ffree = (info)->f_favail = 65536;          \\
    (info)->f_namemax = 255;                                               \\
  } while (0)

int statvfs(const char* restrict path, struct statvfs* restrict info) {
  (void)path;
  FILL_SPACE(info);
  return 0;
}

int statvfs64(const char* restrict path, struct statvfs64* restrict info) {
  (void)path;
  FILL_SPACE(info);
  return 0;
}
EOF
gcc -shared -fPIC -O2 -Wall -o "$work/fixed-world.so" "$work/fixed-world.c" -ldl ||
  die "cannot build the LD_PRELOAD shim"
shim=$work/fixed-world.so

# ---- The two builds.

# build SOURCE SIDE: configures and builds in $work/build-SIDE and copies the program and the
# sample tool to $work/SIDE/bin. The copies have no share/ folder beside them, so neither program
# finds installed driver files there.
build() {
  local src=$1 side=$2
  local dir=$work/build-$side log=$work/build-$side.log
  echo "Building $side ..."
  if ! cmake -S "$src" -B "$dir" -DCMAKE_BUILD_TYPE=Release >"$log" 2>&1; then
    tail -n 30 "$log" >&2
    die "configuring $src failed (log above)"
  fi
  # Targets can be renamed by a restructuring: where naming them fails, everything is built. A
  # target that does not build (a test, say) must not keep the program from being built, so the
  # build goes on past failures and only a missing program counts.
  if ! cmake --build "$dir" -j --target vorlax make_samples >>"$log" 2>&1; then
    echo "  (the targets vorlax and make_samples did not build in $side: building all)"
    local keep_going=(-k)
    grep -q '^CMAKE_GENERATOR:INTERNAL=Ninja' "$dir/CMakeCache.txt" && keep_going=(-k 0)
    if ! cmake --build "$dir" -j -- "${keep_going[@]}" >>"$log" 2>&1; then
      echo "  (not everything built in $side: going on with what did; --keep keeps $log)"
    fi
  fi
  mkdir -p "$work/$side/bin"
  local program tool
  program=$(find "$dir" -type f -name vorlax -perm -u+x -not -path '*/CMakeFiles/*' | head -n 1)
  if [ -z "$program" ]; then
    grep -E -m 20 'error|Error' "$log" >&2 || tail -n 30 "$log" >&2
    die "building $src made no vorlax program (errors above)"
  fi
  cp "$program" "$work/$side/bin/vorlax"
  tool=$(find "$dir" -type f -name make_samples -perm -u+x -not -path '*/CMakeFiles/*' | head -n 1)
  if [ -n "$tool" ]; then cp "$tool" "$work/$side/bin/make_samples"; fi
}

build "$ref_src" ref
build "$tree" tree

# ---- The files every session starts with.

readonly DRIVERS="SVGA256.BGI SVGA16.BGI"
readonly SAMPLES="TORUS.BMP PT1.BMP VOR1.MAP"

# make_samples SIDE: the samples of SIDE's tool into $work/SIDE/samples; fails where the tool is
# missing, ends badly or leaves a sample out. A tree whose build makes the samples itself (a
# samples/ folder in the build) is taken as it is.
make_samples() {
  local side=$1 out=$work/$1/samples name
  rm -rf "$out"
  mkdir -p "$out"
  if [ -x "$work/$side/bin/make_samples" ]; then
    (cd "$out" && "$work/$side/bin/make_samples" "$out") >"$work/$side/make_samples.log" 2>&1 ||
      return 1
  elif [ -f "$work/build-$side/samples/TORUS.BMP" ]; then
    for name in $SAMPLES; do cp "$work/build-$side/samples/$name" "$out/" || return 1; done
  else
    return 1
  fi
  for name in $SAMPLES; do [ -f "$out/$name" ] || return 1; done
}

differences=0
samples_differ=false
samples_from=""
ref_samples=true
tree_samples=true
make_samples ref || ref_samples=false
make_samples tree || tree_samples=false
if $ref_samples && $tree_samples; then
  apart=""
  for name in $SAMPLES; do
    cmp -s "$work/ref/samples/$name" "$work/tree/samples/$name" || apart+=" $name"
  done
  if [ -z "$apart" ]; then
    printf '%-10s %s\n' same "(sample files of make_samples)"
  else
    # Then both programs start from REF's samples, so that the sessions still compare only them.
    printf '%-10s %s\n' DIFFERENT "(sample files of make_samples:$apart; the sessions use REF's)"
    samples_differ=true
    samples_from=ref
  fi
elif $ref_samples; then
  echo "  (no make_samples of the tree made the samples: the sessions use REF's)"
  samples_from=ref
elif $tree_samples; then
  echo "  (no make_samples of REF made the samples: the sessions use the tree's)"
  samples_from=tree
else
  die "neither build made the sample files (see $work/*/make_samples.log; use --keep)"
fi

# inputs SIDE SOURCE-TREE: the folder every session of SIDE starts from, the driver files first,
# as make-demo.sh lays them out.
inputs() {
  local side=$1 src=$2 out=$work/$1/inputs name from
  mkdir -p "$out"
  for name in $DRIVERS; do
    from=$src/data/$name
    if [ ! -f "$from" ]; then
      echo "  (no data/$name in $side: REF's is used)"
      from=$ref_src/data/$name
    fi
    cp "$from" "$out/" || die "no driver file $name"
  done
  for name in $SAMPLES; do cp "$work/${samples_from:-$side}/samples/$name" "$out/"; done
}
inputs ref "$ref_src"
inputs tree "$tree"

# ---- Running and comparing sessions.

# run SIDE NAME KEYS SETUP [SECONDS]: one session in a fresh folder, $work/SIDE/runs/NAME/folder;
# the keys, transcript, standard error and exit code lie beside that folder.
run() {
  local side=$1 name=$2 keys=$3 setup=$4 seconds=${5:-$FIXED_SECONDS}
  local dir=$work/$side/runs/$name
  rm -rf "$dir"
  mkdir -p "$dir/folder"
  local file
  for file in $DRIVERS $SAMPLES; do cp "$work/$side/inputs/$file" "$dir/folder/"; done
  printf '%b' "$keys" >"$dir/keys"
  local code=0
  (
    cd "$dir/folder"
    COMPARE_RUNS_FREE_KB=$FIXED_FREE_KB
    if ! eval "$setup" </dev/null >"$dir/setup.log" 2>&1; then exit 199; fi
    # A clean environment: no display, no sound card, the same locale and zone for both.
    exec env -i PATH="$PATH" HOME="$dir" TERM=dumb LC_ALL=C TZ=UTC SDL_AUDIODRIVER=dummy \
      LD_PRELOAD="$shim" COMPARE_RUNS_TIME="$seconds" \
      COMPARE_RUNS_FREE_KB="$COMPARE_RUNS_FREE_KB" \
      timeout 60 "$work/$side/bin/vorlax"
  ) <"$dir/keys" >"$dir/stdout" 2>"$dir/stderr" || code=$?
  [ "$code" != 199 ] || die "the set-up of session $name failed: $(cat "$dir/setup.log")"
  echo "$code" >"$dir/exit-code"
}

# Every file and folder left, with its type and mode, one a line.
listing() {
  (cd "$1" && find . -mindepth 1 -printf '%P %y %m\n' | LC_ALL=C sort)
}

first_difference=""

# Text is shown as a diff; pictures and other binary files by their first bytes apart.
is_text() {
  [ ! -s "$1" ] || LC_ALL=C grep -Iq . "$1"
}

show_difference() {
  local what=$1 a=$2 b=$3
  echo "--- $what, REF against tree:"
  if is_text "$a" && is_text "$b"; then
    diff -u --label REF --label tree "$a" "$b" | head -n 40 | cat -v || true
  else
    echo "sizes $(stat -c %s "$a") and $(stat -c %s "$b") bytes," \
      "$(cmp -l "$a" "$b" 2>/dev/null | wc -l) bytes differ; the first (offset, octal values):"
    cmp -l "$a" "$b" 2>/dev/null | head -n 8 || true
  fi
}

# compare NAME: prints the session's line; the first difference of all is kept for the end.
compare() {
  local name=$1 a=$work/ref/runs/$1 b=$work/tree/runs/$1
  local what=() file
  local code_a code_b
  code_a=$(cat "$a/exit-code")
  code_b=$(cat "$b/exit-code")
  [ "$code_a" = "$code_b" ] || what+=("exit code $code_a/$code_b")
  cmp -s "$a/stdout" "$b/stdout" || what+=(stdout)
  cmp -s "$a/stderr" "$b/stderr" || what+=(stderr)
  listing "$a/folder" >"$a/listing"
  listing "$b/folder" >"$b/listing"
  cmp -s "$a/listing" "$b/listing" || what+=("files left")
  while IFS= read -r file; do
    [ -f "$b/folder/$file" ] || continue
    cmp -s "$a/folder/$file" "$b/folder/$file" || what+=("$file")
  done < <(cd "$a/folder" && find . -type f -printf '%P\n' | LC_ALL=C sort)
  # A run that had to be stopped is a fault, even where both hang alike.
  [ "$code_a" != 124 ] && [ "$code_b" != 124 ] || what+=("hung")

  if [ ${#what[@]} -eq 0 ]; then
    printf '%-10s %s\n' same "$name"
    return
  fi
  local joined
  joined=$(IFS=,; echo "${what[*]}")
  printf '%-10s %s: %s\n' DIFFERENT "$name" "${joined//,/, }"
  differences=$((differences + 1))
  [ -z "$first_difference" ] || return 0
  {
    echo "First difference: session $name (keys: $(session_lines | awk -v n="$name" '$1 == n {print $2}'))"
    [ "$code_a" = "$code_b" ] || echo "exit code: REF $code_a, tree $code_b"
    local first
    for first in "${what[@]}"; do
      case $first in
        "exit code"*) continue ;;
        stdout | stderr) show_difference "$first" "$a/$first" "$b/$first" ;;
        "files left") show_difference "files left" "$a/listing" "$b/listing" ;;
        hung) echo "a run was stopped after 60 seconds" ;;
        *) show_difference "$first" "$a/folder/$first" "$b/folder/$first" ;;
      esac
      break
    done
  } >"$work/first-difference"
  first_difference=$name
}

# The fixed clock must reach both programs: a session of random draws gives the same files twice
# at one instant, and other files at another instant.
check_fixed_clock() {
  local side=$1 a=$work/$1/runs
  run "$side" clock-1 "$RANDOM_KEYS" ""
  run "$side" clock-2 "$RANDOM_KEYS" ""
  run "$side" clock-3 "$RANDOM_KEYS" "" $((FIXED_SECONDS + 1))
  diff -r "$a/clock-1" "$a/clock-2" >/dev/null ||
    die "$side: two runs at the same fixed instant differ: the LD_PRELOAD shim does not hold the clock"
  ! diff -r "$a/clock-1" "$a/clock-3" >/dev/null ||
    die "$side: runs at two instants give the same files: the clock does not seed the draws"
  rm -rf "$a"/clock-*
}
check_fixed_clock ref
check_fixed_clock tree
echo "The fixed clock holds in both programs."

count=0
started=$SECONDS
while read -r name keys setup; do
  run ref "$name" "$keys" "${setup:-}"
  run tree "$name" "$keys" "${setup:-}"
  compare "$name"
  count=$((count + 1))
done < <(session_lines)

if [ "$differences" -eq 0 ] && ! $samples_differ; then
  echo "All $count sessions the same ($((SECONDS - started)) s)."
  exit 0
fi
if $samples_differ; then
  echo "$differences of $count sessions DIFFERENT, and the sample files."
else
  echo "$differences of $count sessions DIFFERENT."
fi
if [ -n "$first_difference" ]; then
  echo
  cat "$work/first-difference"
fi
exit 1
