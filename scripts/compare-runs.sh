#!/usr/bin/env bash
# Checks that a change of structure changed no behaviour. The program is built twice, at a
# revision REF (in a temporary git worktree) and from a working tree as it stands, and both
# binaries run the same whole sessions through a pipe. Each session runs in a fresh folder of its
# own; the transcripts on standard output, standard error, the exit code and every file left in
# the folder must be the same byte for byte.
#
# Usage: scripts/compare-runs.sh [--tree DIR] [--keep] [--list] [--ignore-bmp-sizes] [REF]
#        scripts/compare-runs.sh --random N [--seed S] [--jobs J] [--tree DIR] [--keep] [REF]
#        scripts/compare-runs.sh --case I --seed S [--tree DIR] [--keep] [REF]
#
#   REF         the revision to compare with. By default the merge-base of HEAD with main; where
#               that is HEAD itself (the tree is on main, or behind it) the commit before, HEAD~1.
#               To check uncommitted changes on main against its last commit, give HEAD.
#   --tree DIR  the working tree to check, uncommitted changes included (default: the repository
#               this script lives in). REF is looked up in its repository.
#   --keep      keep the temporary folder (builds, sessions, transcripts) and print its path
#   --list      print the sessions and end
#   --random N  instead of the fixed sessions, N random whole hide runs (300 where N is left
#               out): pictures and colour maps of random sizes, bit depths, compressions and
#               palettes, the settings given through the dialogs, some runs stopped part-way
#   --seed S    the seed the random runs are drawn from (default: a new one, printed); the same
#               seed gives the same runs
#   --case I    only random run I of seed S, to look at one difference again (with --keep)
#   --jobs J    runs at the same time (default: the number of processors)
#   --ignore-bmp-sizes
#               BMP files compare without their bfSize and biSizeImage fields (bytes 2..5 and
#               34..37), and the report's lines of those two fields ("File Size: ", "Image Size -
#               # BitMap Bytes: ") without their numbers: for a change of exactly those fields
#
# Exit codes: 0 every session the same, 1 a difference, 2 a usage, build or set-up failure.
#
# Both programs run under a small LD_PRELOAD library built here: the time of day is one fixed
# instant (the random palettes and shapes are seeded from it) and the free disk space a fixed
# amount (the main menu shows it). Keys come from a file, so they are only read when the program
# waits for one: a session means the same on every machine.
#
# The random runs start a small program built here against each build's libraries: the pipe run
# of the program's own main, which can also hand out a key at the k-th look for a key during a run
# (a pipe cannot type a key then, so a stop mid-run could not happen otherwise) and records the
# graphics screen at every key wait, so that the pictures shown are compared as well.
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
random_count=""
seed=""
only_case=""
jobs=""
ignore_sizes=false
while [ $# -gt 0 ]; do
  case $1 in
    --tree) [ $# -ge 2 ] || usage 2; tree=$2; shift 2 ;;
    --tree=*) tree=${1#--tree=}; shift ;;
    --keep) keep=true; shift ;;
    --random)
      # The count may be left out: then 300.
      random_count=300
      if [ $# -ge 2 ] && [[ $2 =~ ^[0-9]+$ ]]; then random_count=$2; shift; fi
      shift ;;
    --random=*) random_count=${1#--random=}; shift ;;
    --seed) [ $# -ge 2 ] || usage 2; seed=$2; shift 2 ;;
    --seed=*) seed=${1#--seed=}; shift ;;
    --case) [ $# -ge 2 ] || usage 2; only_case=$2; shift 2 ;;
    --case=*) only_case=${1#--case=}; shift ;;
    --jobs) [ $# -ge 2 ] || usage 2; jobs=$2; shift 2 ;;
    --jobs=*) jobs=${1#--jobs=}; shift ;;
    --list) session_lines; exit 0 ;;
    --ignore-bmp-sizes) ignore_sizes=true; shift ;;
    -h | --help) usage 0 ;;
    -*) echo "compare-runs: unknown option $1" >&2; usage 2 ;;
    *) [ -z "$ref" ] || usage 2; ref=$1; shift ;;
  esac
done

random_mode=false
if [ -n "$random_count$only_case" ]; then
  random_mode=true
  [[ ${random_count:-1} =~ ^0*[1-9][0-9]*$ ]] || die "--random needs a count of runs above 0"
  [ -z "$only_case" ] || [[ $only_case =~ ^[0-9]+$ ]] || die "--case needs a run number"
  [ -z "$only_case" ] || [ -n "$seed" ] || die "--case needs the --seed of its run"
  [ -z "$seed" ] || [[ $seed =~ ^[A-Za-z0-9_.-]+$ ]] || die "a seed is letters, digits, . _ and -"
  [ -n "$seed" ] || seed=$(((RANDOM << 15) | RANDOM))
  : "${jobs:=$(nproc 2>/dev/null || echo 2)}"
  [[ $jobs =~ ^0*[1-9][0-9]*$ ]] || die "--jobs needs a number above 0"
fi

# The tree and the repository REF is looked up in: the tree's own, or this script's where the
# tree is a plain folder.
tree_given=$tree
[ -n "$tree" ] || tree=$(git -C "$script_dir" rev-parse --show-toplevel)
[ -d "$tree" ] || die "no such tree: $tree"
tree=$(cd "$tree" && pwd)
# For the command that runs a random run again.
tree_option=${tree_given:+ --tree $tree}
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

tools="cmake gcc git cmp diff timeout"
! $random_mode || tools+=" python3 xargs"
for tool in $tools; do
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

# The details of the first differences are kept for the end: of one session, of a few random runs.
shown=0
most_shown=1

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

# What a session is, for the details of a difference: its keys, or all a random run was made of
# and how to run it again.
describe() {
  local name=$1
  if [ -f "$work/cases/${name#random-}/about" ]; then
    cat "$work/cases/${name#random-}/about"
    echo "  again: $0 --case ${name#random-} --seed $seed --keep${tree_option} $ref"
  else
    echo "session $name (keys: $(session_lines | awk -v n="$name" '$1 == n {print $2}'))"
  fi
}

# same_file A B: the two files are the same (with --ignore-bmp-sizes, BMP files but for their
# two size fields).
same_file() {
  local a=$1 b=$2
  if $ignore_sizes && [ "$(head -c 2 "$a")" = BM ] && [ "$(head -c 2 "$b")" = BM ] &&
    [ "$(stat -c %s "$a")" -ge 38 ] && [ "$(stat -c %s "$b")" -ge 38 ]; then
    cmp -s -n 2 "$a" "$b" && cmp -s -i 6 -n 28 "$a" "$b" && cmp -s -i 38 "$a" "$b"
  else
    cmp -s "$a" "$b"
  fi
}

# same_text A B: the two transcripts are the same (with --ignore-bmp-sizes, but for the numbers
# of the report's two size lines).
same_text() {
  if $ignore_sizes; then
    local mask='s/^\(File Size: \|Image Size - # BitMap Bytes: \).*/\1/'
    cmp -s <(sed "$mask" "$1") <(sed "$mask" "$2")
  else
    cmp -s "$1" "$2"
  fi
}

# compare NAME: prints the session's line, in random runs only where they differ.
compare() {
  local name=$1 a=$work/ref/runs/$1 b=$work/tree/runs/$1
  local what=() file
  local code_a code_b
  code_a=$(cat "$a/exit-code")
  code_b=$(cat "$b/exit-code")
  [ "$code_a" = "$code_b" ] || what+=("exit code $code_a/$code_b")
  same_text "$a/stdout" "$b/stdout" || what+=(stdout)
  cmp -s "$a/stderr" "$b/stderr" || what+=(stderr)
  listing "$a/folder" >"$a/listing"
  listing "$b/folder" >"$b/listing"
  cmp -s "$a/listing" "$b/listing" || what+=("files left")
  while IFS= read -r file; do
    [ -f "$b/folder/$file" ] || continue
    same_file "$a/folder/$file" "$b/folder/$file" || what+=("$file")
  done < <(cd "$a/folder" && find . -type f -printf '%P\n' | LC_ALL=C sort)
  # The record of the graphics screen, where the run has one.
  if [ -f "$a/screens" ] || [ -f "$b/screens" ]; then
    cmp -s "$a/screens" "$b/screens" || what+=(screens)
  fi
  # A run that had to be stopped is a fault, even where both hang alike.
  [ "$code_a" != 124 ] && [ "$code_b" != 124 ] || what+=("hung")

  if [ ${#what[@]} -eq 0 ]; then
    $random_mode || printf '%-10s %s\n' same "$name"
    return
  fi
  local joined
  joined=$(IFS=,; echo "${what[*]}")
  printf '%-10s %s: %s\n' DIFFERENT "$name" "${joined//,/, }"
  differences=$((differences + 1))
  [ "$shown" -lt "$most_shown" ] || return 0
  shown=$((shown + 1))
  {
    [ "$shown" -eq 1 ] || echo
    echo "Difference $shown: $(describe "$name")"
    [ "$code_a" = "$code_b" ] || echo "exit code: REF $code_a, tree $code_b"
    local first
    for first in "${what[@]}"; do
      case $first in
        "exit code"*) continue ;;
        stdout | stderr | screens) show_difference "$first" "$a/$first" "$b/$first" ;;
        "files left") show_difference "files left" "$a/listing" "$b/listing" ;;
        hung) echo "a run was stopped after 60 seconds" ;;
        *) show_difference "$first" "$a/folder/$first" "$b/folder/$first" ;;
      esac
      break
    done
  } >>"$work/first-differences"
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

# The last lines of a comparison of $count runs (`what` they are): all the same, exit 0; else how
# many differ, whether the sample files do, and the first differences, exit 1. `same` and
# `differ` follow the count in each case.
finish() {
  local what=$1 same=$2 differ=$3
  if [ "$differences" -eq 0 ] && ! $samples_differ; then
    echo "All $count $what the same$same."
    exit 0
  fi
  if $samples_differ; then
    echo "$differences of $count $what DIFFERENT$differ, and the sample files."
  else
    echo "$differences of $count $what DIFFERENT$differ."
  fi
  if [ "$shown" -gt 0 ]; then
    echo
    cat "$work/first-differences"
  fi
  exit 1
}

# ---- Random runs.

if $random_mode; then
  echo "Seed: $seed"

  # The harness: see the head of this script. Its headers are found in either layout.
  cat >"$work/harness.cpp" <<'EOF'
// The pipe run of the program's own main (keys from standard input, screens to standard output,
// no picture shown), with two additions:
//  - COMPARE_RUNS_STOP_AT=k: the k-th look for a key that does not wait gets the key
//    COMPARE_RUNS_STOP_KEY (a byte, or 256 + the second code of an extended key), as if the user
//    pressed it just then: a pipe cannot type a key mid-run;
//  - COMPARE_RUNS_SCREENS=FILE: a line for every key wait, with the picture on the graphics screen
//    (its size and a hash of its pixels and colours) and the looks for a key so far.
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <span>
#include <vector>

#if __has_include("platform/backends/pipe_console.h")
#include "platform/backends/headless_presenter.h"
#include "platform/backends/pipe_console.h"
#else
#include "platform/headless_presenter.h"
#include "platform/pipe_console.h"
#endif
#include "shell/program.h"

namespace {

long Setting(const char* name) {
  const char* text = std::getenv(name);
  return (text && *text) ? std::strtol(text, nullptr, 10) : 0;
}

// The last frame shown, kept here whatever the presenter underneath keeps. The program shows a
// frame before every key wait where the picture changed, so at a wait this is the whole picture.
class RecordingPresenter : public HeadlessPresenter {
 public:
  void Open(int width, int height) override {
    HeadlessPresenter::Open(width, height);
    open = true;
    frame.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), 0);
    w = width;
    h = height;
    colours = {};
  }
  void Close() override {
    HeadlessPresenter::Close();
    open = false;
  }
  void Present(std::span<const std::uint8_t> pixels, int width, int height,
               const std::array<PresenterColour, 256>& palette) override {
    HeadlessPresenter::Present(pixels, width, height, palette);
    frame.assign(pixels.begin(), pixels.end());
    w = width;
    h = height;
    colours = palette;
  }

  bool open = false;
  int w = 0, h = 0;
  std::vector<std::uint8_t> frame;
  std::array<PresenterColour, 256> colours{};
};

std::uint64_t Hash(const std::uint8_t* bytes, std::size_t size, std::uint64_t hash) {
  for (std::size_t i = 0; i < size; ++i) hash = (hash ^ bytes[i]) * 1099511628211ULL;  // FNV-1a
  return hash;
}

class StoppingConsole : public ConsoleBackend {
 public:
  StoppingConsole(PipeConsole& pipe, RecordingPresenter& picture)
      : pipe_(pipe), picture_(picture) {
    stopAt_ = Setting("COMPARE_RUNS_STOP_AT");
    stopKey_ = static_cast<int>(Setting("COMPARE_RUNS_STOP_KEY"));
    const char* path = std::getenv("COMPARE_RUNS_SCREENS");
    if (path && *path) record_ = std::fopen(path, "w");
  }
  ~StoppingConsole() override {
    if (record_) std::fclose(record_);
  }
  StoppingConsole(const StoppingConsole&) = delete;
  StoppingConsole& operator=(const StoppingConsole&) = delete;

  int WaitKey(const TextScreen& screen, int timeoutMs) override {
    Record("wait", true);
    return pipe_.WaitKey(screen, timeoutMs);
  }
  int PollKey(const TextScreen& screen) override {
    if (++polls_ == stopAt_) {
      // Mid-run the frame shown last depends on the clock: only the moment is recorded.
      Record("stop key", false);
      return stopKey_;
    }
    return pipe_.PollKey(screen);
  }
  void Idle(const TextScreen& screen) override { pipe_.Idle(screen); }
  void Refresh(const TextScreen& screen) override { pipe_.Refresh(screen); }
  void Sound(int hz, int ms) override { pipe_.Sound(hz, ms); }
  bool BreakPending() override { return pipe_.BreakPending(); }
  void Finish(const TextScreen& screen) override {
    Record("end", false);
    pipe_.Finish(screen);
  }
  void HoldTextDrawing(bool hold) override { pipe_.HoldTextDrawing(hold); }

 private:
  void Record(const char* what, bool withPicture) {
    if (!record_) return;
    std::fprintf(record_, "%s after %ld looks for a key", what, polls_);
    if (!withPicture) {
      std::fputc('\n', record_);
    } else if (!picture_.open) {
      std::fputs(": no picture\n", record_);
    } else {
      std::uint64_t hash = 14695981039346656037ULL;
      hash = Hash(picture_.frame.data(), picture_.frame.size(), hash);
      for (const PresenterColour& c : picture_.colours) {
        const std::uint8_t rgb[3] = {c.red, c.green, c.blue};
        hash = Hash(rgb, 3, hash);
      }
      std::fprintf(record_, ": picture %dx%d %016llx\n", picture_.w, picture_.h,
                   static_cast<unsigned long long>(hash));
    }
  }

  PipeConsole& pipe_;
  RecordingPresenter& picture_;
  long stopAt_ = 0, polls_ = 0;
  int stopKey_ = 0;
  std::FILE* record_ = nullptr;
};

}  // namespace

int main() {
  ProgramExit result;
  {
    PipeConsole pipe(stdin, stdout);
    RecordingPresenter picture;
    StoppingConsole console(pipe, picture);
    result = RunVorlax(console, picture);
  }
  if (!result.message.empty()) std::fprintf(stderr, "%s\n", result.message.c_str());
  return result.code;
}
EOF

  # retarget COMMAND OBJECT OUTPUT [SOURCE]: a command that compiles or links the program's main,
  # with the program's own objects replaced by OBJECT, what it makes by OUTPUT and what it
  # compiles by SOURCE.
  retarget() {
    python3 - "$@" <<'EOF'
import shlex
import sys

command, obj, output = shlex.split(sys.argv[1]), sys.argv[2], sys.argv[3]
source = sys.argv[4] if len(sys.argv) > 4 else None
out, placed, k = [], False, 0
while k < len(command):
    word = command[k]
    if word in ("-o", "-c") and k + 1 < len(command):
        out += [word, output if word == "-o" else (source or command[k + 1])]
        k += 2
        continue
    if "vorlax.dir/" in word and word.endswith(".o"):
        if not placed:
            out.append(obj)
            placed = True
    else:
        out.append(word)
    k += 1
print(shlex.join(out))
EOF
  }

  # build_harness SIDE: $work/SIDE/bin/harness, compiled as SIDE's build compiles the program's
  # main and linked as it links the program, so that its libraries (however many and named) come
  # in their order.
  build_harness() {
    local side=$1
    local dir=$work/build-$side log=$work/harness-$side.log object=$work/$side/harness.o
    local compile link
    # The folder and the command of the compile, from the build's list of compile commands.
    compile=$(python3 - "$dir/compile_commands.json" 2>>"$log" <<'EOF'
import json
import sys

for entry in json.load(open(sys.argv[1])):
    command = entry.get("command") or " ".join(entry.get("arguments", []))
    if "vorlax.dir/" in command and entry["file"].endswith("main.cpp"):
        print(entry["directory"])
        print(command)
        break
EOF
    ) && [ -n "$compile" ] || return 1
    if [ -f "$dir/CMakeFiles/vorlax.dir/link.txt" ]; then
      link=$(cat "$dir/CMakeFiles/vorlax.dir/link.txt")
    else
      # Ninja's last command for the program is its link, between ": &&" and "&& :".
      link=$(ninja -C "$dir" -t commands vorlax 2>>"$log" | tail -n 1) || return 1
      link=${link#: && }
      link=${link% && :}
    fi
    local compile_dir=${compile%%$'\n'*}
    compile=$(retarget "${compile#*$'\n'}" "$object" "$object" "$work/harness.cpp") &&
      link=$(retarget "$link" "$object" "$work/$side/bin/harness") || return 1
    (cd "$compile_dir" && sh -c "$compile") >>"$log" 2>&1 &&
      (cd "$dir" && sh -c "$link") >>"$log" 2>&1 && [ -x "$work/$side/bin/harness" ]
  }

  program=harness
  for side in ref tree; do
    if ! build_harness "$side"; then
      echo "  (the harness did not build against $side: see $work/harness-$side.log with --keep)"
      program=vorlax
    fi
  done
  [ "$program" = harness ] ||
    echo "  (so both run the program itself: no run is stopped mid-run, no screen is compared)"

  # The random runs themselves: each a folder of files, the keys, its instant and its stop.
  cat >"$work/random-cases.py" <<'EOF'
"""The random runs: python3 random-cases.py SEED FIRST LAST FOLDER SECONDS.

Run I is drawn from SEED and I alone, so that one run can be made again without the others.
Each gets FOLDER/I/ with files/ (the pictures and colour map it starts with), keys (the bytes
typed), settings (shell assignments: its instant, some seconds after SECONDS, and its stop) and
about (what was drawn, for the report). What the runs cover goes to standard output."""
import collections
import os
import random
import struct
import sys
import textwrap

ALGORITHMS = {"LTR": "L", "RTL": "R", "SYMM": "S", "LTR-EC": "1", "SYMM-EC": "2",
              "RTL-EC": "3", "LTR-ECX": "X"}
# Video mode keys after H, the small screens more often: every wait records the whole screen.
VIDEO_KEYS = "0000111222555\r\r34" + "6"
PALETTE_KEYS = "012345678MmOo"
END_KEYS = "x\r z"
# Keys for a stop in the middle of a run, as codes: Esc and Q stop, any other key is read and
# dropped, also PgDn, whose second code is the code of Q.
STOP_KEYS = {"Esc": 27, "Q": ord("Q"), "q": ord("q"), "x": ord("x"), "PgDn": 0x100 + 81}
# The height of each video mode's screen, which is the height of a shape made on it.
SCREEN_HEIGHTS = {"SVGA256": dict(zip("0123456\r", (200, 400, 480, 600, 768, 350, 1024, 480))),
                  "SVGA16": dict(zip("0123456\r", (200, 200, 350, 480, 600, 768, 1024, 480)))}


# ---- BMP files, written byte by byte.

def padded(row_bytes):
    return row_bytes + b"\0" * (-len(row_bytes) % 4)


def packed_row(values, bits):
    if bits == 8:
        return bytes(values)
    per_byte = 8 // bits
    out = bytearray()
    for start in range(0, len(values), per_byte):
        byte = 0
        chunk = values[start:start + per_byte]
        for k, value in enumerate(chunk):
            byte |= (value & ((1 << bits) - 1)) << (8 - bits * (k + 1))
        out.append(byte)
    return bytes(out)


def rle8_row(values, rng, delta_allowed):
    """One row in RLE8 codes: runs as (count, value), other stretches in absolute mode."""
    out = bytearray()
    i, n = 0, len(values)
    while i < n:
        run = 1
        while i + run < n and run < 255 and values[i + run] == values[i]:
            run += 1
        if delta_allowed and values[i] == 0 and run >= 4 and rng.random() < 0.3:
            out += bytes((0, 2, run, 0))  # a delta: skipped pixels within the row
        elif run >= 2 or n - i < 3:
            out += bytes((run, values[i]))
        else:
            # Absolute mode for a stretch of at least three values without a run in it.
            j = i
            while j < n and j - i < 255 and not (j + 1 < n and values[j + 1] == values[j]):
                j += 1
            run = j - i
            if run < 3:
                out += bytes((1, values[i]))
                run = 1
            else:
                out += bytes((0, run)) + bytes(values[i:j]) + (b"\0" if run % 2 else b"")
        i += run
    return bytes(out)


def bmp_file(rows, width, bits, rle, colours, rng):
    """rows: bottom row first, lists of palette indices. colours: (r, g, b) entries written."""
    if rle:
        data = bytearray()
        for k, row in enumerate(rows):
            data += rle8_row(row, rng, rng.random() < 0.1)
            if k + 1 < len(rows) or rng.random() < 0.8:
                data += b"\0\0"  # end of line, left out at times before the end of the bitmap
        data += b"\0\1"
        image_size = len(data)
    else:
        data = b"".join(padded(packed_row(row, bits)) for row in rows)
        image_size = len(data) if rng.random() < 0.7 else 0
    palette = b"".join(bytes((b, g, r, 0)) for r, g, b in colours)
    gap = bytes(rng.randrange(256) for _ in range(rng.choice((0, 0, 0, 0, 2, 7))))
    offset = 14 + 40 + len(palette) + len(gap)
    clr_used = 0 if len(colours) == 1 << bits and rng.random() < 0.7 else len(colours)
    info = struct.pack("<IiiHHIIiiII", 40, width, len(rows), 1, bits, 1 if rle else 0,
                       image_size, rng.choice((0, 2835, 3780)), rng.choice((0, 2835)),
                       clr_used, 0)
    header = struct.pack("<2sIHHI", b"BM", offset + len(data), 0, 0, offset)
    return header + info + palette + gap + bytes(data)


# ---- Picture contents.

def depth_rows(width, height, top, rng):
    """Depths 0..top, bottom row first: a mixture of shapes, so that every algorithm has edges."""
    style = rng.choice(("blobs", "blobs", "blobs", "gradient", "noise", "steps", "flat"))
    if style == "flat":
        level = rng.randint(0, top)
        return [[level] * width for _ in range(height)]
    if style == "noise":
        return [[rng.randint(0, top) for _ in range(width)] for _ in range(height)]
    if style == "steps":
        bands = [rng.randint(0, top) for _ in range(rng.randint(1, 12))]
        row = [bands[x * len(bands) // width] for x in range(width)]
        return [list(row) for _ in range(height)]
    if style == "gradient":
        across = rng.random() < 0.5
        return [[(x if across else y) * top // max(1, (width if across else height) - 1)
                 for x in range(width)] for y in range(height)]
    rows = [[0] * width for _ in range(height)]
    for _ in range(rng.randint(1, 6)):
        cx, cy = rng.randrange(width), rng.randrange(height)
        rx, ry = rng.randint(1, max(1, width // 2)), rng.randint(1, max(1, height // 2))
        level = rng.randint(0, top)
        for y in range(max(0, cy - ry), min(height, cy + ry + 1)):
            for x in range(max(0, cx - rx), min(width, cx + rx + 1)):
                if ((x - cx) / rx) ** 2 + ((y - cy) / ry) ** 2 <= 1:
                    rows[y][x] = level
    return rows


def pattern_rows(width, height, top, rng):
    style = rng.choice(("dots", "dots", "stripes", "checks"))
    if style == "dots":
        return [[rng.randint(0, top) for _ in range(width)] for _ in range(height)]
    size = rng.randint(1, 9)
    if style == "stripes":
        return [[(x // size) % (top + 1) for x in range(width)] for _ in range(height)]
    return [[((x // size) + (y // size)) % (top + 1) for x in range(width)]
            for y in range(height)]


def picture(role, name, width, height, contents, rng, folder):
    """A picture of random bits, palette and compression; returns its tags and description."""
    bits = rng.choice((1, 4, 8, 8))
    rle = bits == 8 and rng.random() < 0.3
    full = 1 << bits
    entries = full if rng.random() < 0.6 else rng.randint(1, full)  # a short palette
    # Mostly indices within the palette, now and then beyond a short one.
    top = (full if rng.random() < 0.1 else entries) - 1
    colours = [(rng.randrange(256), rng.randrange(256), rng.randrange(256)) for _ in range(entries)]
    rows = contents(width, height, top, rng)
    with open(f"{folder}/{name}", "wb") as out:
        out.write(bmp_file(rows, width, bits, rle, colours, rng))
    tags = [f"{role} {bits} bits"] + [f"{role} RLE8"] * rle
    tags += [f"{role} short palette"] * (entries < full)
    return tags, (f"{name} {width}x{height} {bits} bits{' RLE8' if rle else ''},"
                  f" {entries} colours{'' if entries == full else ' (short)'}")


def picture_size(rng):
    kind = rng.random()
    if kind < 0.25:
        width = rng.choice((1, 2, 3, 5, 7, rng.randint(1, 16)))
    elif kind < 0.70:
        width = rng.randint(17, 200) | rng.choice((0, 1))
    elif kind < 0.90:
        width = rng.randint(201, 800)
    elif kind < 0.97:
        width = rng.randint(801, 1500)
    else:
        return rng.choice((4096, rng.randint(2000, 4096))), rng.randint(1, 30)
    tall = rng.random() < 0.1
    height = rng.randint(101, 400) if tall else rng.choice((1, 2, 3, rng.randint(1, 100)))
    # Keeps the wide ones cheap: a few hundred thousand pixels at most.
    return width, max(1, min(height, 400_000 // width))


def size_class(width):
    for most, name in ((16, "width 1..16"), (200, "width 17..200"), (800, "width 201..800"),
                       (1500, "width 801..1500")):
        if width <= most:
            return name
    return "width 2000..4096"


# ---- Keys.

def typed(text):
    return text + "\r"


def zscale(rng):
    return rng.choice(("0", "2", "1", "0.5", "1.25", "3", "-1", f"{rng.uniform(0, 2):.3f}",
                       f"{rng.uniform(0, 2):.1f}", str(rng.randint(0, 2))))


def palette_keys(rng, screen):
    keys = ""
    for _ in range(rng.choice((0, 1, 1, 2, 3, 5))):
        if screen and rng.random() < 0.12:
            # The palette map: U and D walk, Q or Esc go back.
            keys += "P" + "".join(rng.choice("UDud") for _ in range(rng.randint(0, 6)))
            keys += rng.choice("Qq\x1b")
        else:
            keys += rng.choice(PALETTE_KEYS)
    return keys + rng.choice(END_KEYS)


def escaped(keys):
    out = ""
    for ch in keys:
        code = ord(ch)
        out += {13: "\\r", 27: "\\x1b", 32: "\\x20", 8: "\\x08"}.get(
            code, ch if 33 <= code < 127 else f"\\x{code:02x}")
    return out


def make_case(seed, index, folder, fixed_seconds):
    rng = random.Random(f"{seed}:{index}")
    files = f"{folder}/files"
    about = []
    keys = ""
    tags = []

    screen = rng.choices(("SVGA256", "SVGA16", "DiskVid"), (6, 3, 1.5))[0]
    generated = rng.random() < 0.2 and screen != "DiskVid"
    mode_key = {"SVGA256": rng.choice(("", "M2")), "SVGA16": "M1", "DiskVid": "MD"}[screen]
    keys += mode_key
    tags.append(screen)

    height = None
    pattern_width = None
    if generated:
        # The standard files, each made on its own screen: the shape (input), the pattern, the map.
        tags.append("generated")
        video = rng.choice("0001125")
        shape = rng.choice("DSPWCMTDSPWCz")
        keys += "GI" + video + shape
        about.append(f"input: G I, video mode {video}, shape {shape}")
        tags.append(f"shape {shape}")
        if shape == "M":
            message = "".join(rng.choice("ABCXYZ 3D!") for _ in range(rng.randint(0, 10)))
            if rng.random() < 0.3:
                message += "Q\x08"
            keys += typed(message)
        keys += palette_keys(rng, True)
        height = SCREEN_HEIGHTS[screen][video]
        if rng.random() < 0.7:
            video = rng.choice("0012\r")
            keys += "GP" + video + palette_keys(rng, True)
            about.append(f"pattern: G P, video mode {escaped(video)}")
            pattern_width = 100
            tags.append("generated pattern")
        if rng.random() < 0.4:
            keys += "GC" + rng.choice("0012") + rng.choice(END_KEYS)
            about.append("colour map: G C")
            tags.append("generated colour map")
    elif screen == "DiskVid" and rng.random() < 0.3:
        # Without a screen the pattern and the map are made all the same; no shape can be.
        keys += "GP" + palette_keys(rng, False)
        about.append("pattern: G P")
        pattern_width = 100
        tags.append("generated pattern")
        if rng.random() < 0.5:
            keys += "GC"
            about.append("colour map: G C")
            tags.append("generated colour map")

    if height is None:
        width, height = picture_size(rng)
        more, text = picture("input", "IN.BMP", width, height, depth_rows, rng, files)
        about.append("input: " + text)
        keys += "CI" + typed(rng.choice(("IN.BMP", "IN.BMP", "in.bmp")))
        tags += more + [size_class(width)]
    if pattern_width is None:
        pattern_width = rng.choice((rng.randint(1, 29), rng.randint(30, 160), rng.randint(30, 160),
                                    rng.randint(161, 600)))
        pattern_height = rng.choice((1, rng.randint(1, 50), rng.randint(50, 300)))
        more, text = picture("pattern", "PTR.BMP", pattern_width, pattern_height, pattern_rows,
                             rng, files)
        about.append("pattern: " + text)
        tags += more
        keys += "CP" + typed("PTR.BMP")
    if "generated colour map" not in tags and rng.random() < 0.4:
        with open(f"{files}/R.MAP", "wb") as out:
            out.write(b"".join(f"{rng.randrange(256)} {rng.randrange(256)} {rng.randrange(256)}\r\n"
                               .encode() for _ in range(256)))
        keys += "CC" + typed("R.MAP")
        about.append("colour map: R.MAP, random")
    output = rng.choice(("", "", "OUT.BMP", "OUT.BMP", "NUL"))
    if output:
        keys += "CO" + typed(output)
    about.append(f"output: {output or 'HIDDEN.BMP'}")

    # The effect settings in any order; the repeat scale after the pattern, which resets it.
    algorithm = rng.choice(list(ALGORITHMS))
    view = rng.choice(("NORMAL", "INVERT"))
    dialogs = ["S" + rng.choice((ALGORITHMS[algorithm], ALGORITHMS[algorithm].lower()))]
    if algorithm == "LTR" and rng.random() < 0.3:
        dialogs = ["S" + rng.choice("\r?")]  # a key that names no algorithm means LTR
    dialogs.append("V" + ("I" if view == "INVERT" else rng.choice("N\rx")))
    settings = []
    if rng.random() < 0.8:
        z = zscale(rng)
        dialogs.append("Z" + typed(z))
        settings.append(f"Z {z}")
    if rng.random() < 0.7:
        repeat = rng.choice((rng.randint(1, 29), rng.randint(30, pattern_width + 40),
                             pattern_width, rng.randint(30, 4096)))
        dialogs.append("R" + typed(str(repeat)))
        settings.append(f"R {repeat}")
    rng.shuffle(dialogs)
    keys += "".join(dialogs)
    tags += [algorithm, view]
    about.append(f"settings: {screen}, {algorithm}, {view}" + "".join(", " + s for s in settings))

    # The hide, and the keys at the beep.
    keys += rng.choice("HHHHHh") if rng.random() < 0.9 else "GO"
    if screen != "DiskVid":
        video = rng.choice(VIDEO_KEYS)
        end = palette_keys(rng, True)
        keys += video + end
        about.append(f"hide: video mode {escaped(video)}, palette keys {escaped(end)}")
        tags.append(f"video {escaped(video)}")
    if rng.random() < (0.3 if output != "NUL" and screen != "DiskVid" else 0.05):
        keys += "IOxx"  # the report of the output

    # A stop after the k-th look for a key: the input is shown (one look a row) before the rows
    # of the hide are made (one look a row).
    stop_at, stop_key = 0, ""
    if rng.random() < 0.25:
        shown_rows = 0 if screen == "DiskVid" else height
        where = rng.random()
        if where < 0.2 and shown_rows:
            stop_at = rng.randint(1, shown_rows)
        else:
            stop_at = shown_rows + rng.randint(1, height)
        stop_key = rng.choices(list(STOP_KEYS), (8, 3, 2, 1, 1))[0]
        about.append(f"stop: {stop_key} at the {stop_at}. look for a key"
                     f" ({'showing the input' if stop_at <= shown_rows else 'making the rows'})")
        tags.append("stopped" if stop_key in ("Esc", "Q", "q") else "stop key ignored")
    keys += "q"

    seconds = fixed_seconds + rng.randrange(1_000_000)
    with open(f"{folder}/keys", "wb") as out:
        out.write(keys.encode("latin-1"))
    with open(f"{folder}/settings", "w") as out:
        out.write(f"seconds={seconds}\nstop_at={stop_at}\nstop_key={STOP_KEYS.get(stop_key, 0)}\n")
    with open(f"{folder}/about", "w") as out:
        out.write(f"case {index} of seed {seed}, at {seconds} s\n")
        out.write("".join(f"  {line}\n" for line in about))
        out.write(f"  keys: {escaped(keys)}\n")
    return tags


def main():
    seed, first, last, folder = sys.argv[1], int(sys.argv[2]), int(sys.argv[3]), sys.argv[4]
    fixed_seconds = int(sys.argv[5])
    counts = collections.Counter()
    for index in range(first, last + 1):
        case_folder = f"{folder}/{index}"
        os.makedirs(f"{case_folder}/files", exist_ok=True)
        counts.update(make_case(seed, index, case_folder, fixed_seconds))
    # Each count on one line with its name.
    items = [f"{name} {n}".replace(" ", "\0") for name, n in sorted(counts.items())]
    print(textwrap.fill("Runs: " + ", ".join(items), width=100, subsequent_indent="  ")
          .replace("\0", " "))


main()
EOF
  if [ -n "$only_case" ]; then first=$only_case last=$only_case; else first=1 last=$random_count; fi
  python3 "$work/random-cases.py" "$seed" "$first" "$last" "$work/cases" "$FIXED_SECONDS" ||
    die "making the random runs failed"

  # run_case SIDE CASE: as run does for a session, with the run's own files, instant and stop,
  # and the record of the screens beside its folder. xargs starts it: it reads exported names.
  run_case() {
    local side=$1 id=$2 seconds=0 stop_at=0 stop_key=0
    local from=$work/cases/$id dir=$work/$side/runs/random-$id
    . "$from/settings"
    rm -rf "$dir"
    mkdir -p "$dir/folder"
    cp "$work/$side/inputs/SVGA256.BGI" "$work/$side/inputs/SVGA16.BGI" \
      "$work/$side/inputs/VOR1.MAP" "$dir/folder/"
    cp -R "$from/files/." "$dir/folder/"
    local code=0
    (
      cd "$dir/folder"
      exec env -i PATH="$PATH" HOME="$dir" TERM=dumb LC_ALL=C TZ=UTC SDL_AUDIODRIVER=dummy \
        LD_PRELOAD="$shim" COMPARE_RUNS_TIME="$seconds" COMPARE_RUNS_FREE_KB="$FIXED_FREE_KB" \
        COMPARE_RUNS_STOP_AT="$stop_at" COMPARE_RUNS_STOP_KEY="$stop_key" \
        COMPARE_RUNS_SCREENS="$dir/screens" timeout 60 "$work/$side/bin/$program"
    ) <"$from/keys" >"$dir/stdout" 2>"$dir/stderr" || code=$?
    echo "$code" >"$dir/exit-code"
  }
  export -f run_case
  export work shim program FIXED_FREE_KB

  started=$SECONDS
  # Both builds' runs of a case side by side, so that both keep pace.
  for id in $(seq "$first" "$last"); do echo "ref $id tree $id"; done |
    xargs -n 2 -P "$jobs" bash -c 'run_case "$@"' run_case
  ran=$((SECONDS - started))

  most_shown=3
  for id in $(seq "$first" "$last"); do compare "random-$id"; done
  count=$((last - first + 1))

  # What the runs came to in REF, to see that they got as far as they should.
  outcomes=$(cat "$work"/ref/runs/random-*/exit-code | sort -n | uniq -c |
    awk '{printf "%s%d x exit %s", (NR > 1 ? ", " : ""), $1, $2}')
  written=$(find "$work"/ref/runs/random-*/folder -maxdepth 1 \
    \( -name HIDDEN.BMP -o -name OUT.BMP \) | wc -l)
  stopped=$( (grep -l '^stop key' "$work"/ref/runs/random-*/screens 2>/dev/null || true) | wc -l)
  echo "In REF: $outcomes; $written wrote a hidden picture; $stopped got a key mid-run."
  finish "random runs" " (seed $seed, $ran s on $jobs jobs)" " (seed $seed, $ran s)"
fi

count=0
started=$SECONDS
while read -r name keys setup; do
  run ref "$name" "$keys" "${setup:-}"
  run tree "$name" "$keys" "${setup:-}"
  compare "$name"
  count=$((count + 1))
done < <(session_lines)

finish sessions " ($((SECONDS - started)) s)" ""
