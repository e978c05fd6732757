#!/usr/bin/env bash
# Times the same whole hide on each screen the program has: headless (keys through a pipe), in a
# desktop window (a terminal in tmux with a virtual X display, Xvfb) and as a picture in the
# terminal (tmux without a display), and what the first beep costs where there is no sound card.
# The hide is of a 4096 x 4096 input, the largest there is, shown on the 1280 x 1024 screen.
#
#   scripts/bench-screens.sh [build dir, default build]    RUNS=n sets the number of runs (7)
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-build}" && pwd)
runs=${RUNS:-7}
source "$root/scripts/bench-folder.sh"
bench_folder bench-screens "$build" vorlax make_samples make_bench_input
xvfb=0
cleanup() {
  tmux -S "$work/tmux.sock" kill-server >/dev/null 2>&1 || true
  if [ "$xvfb" -gt 0 ]; then kill "$xvfb" 2>/dev/null || true; wait "$xvfb" 2>/dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT
cd "$work"
input_size=$(stat -c %s TORUS.BMP)

# Microseconds, read without starting a process (the decimal sign is the locale's).
now() { echo "${EPOCHREALTIME//[.,]/}"; }

# The hide alone: the keys are typed once the program has had this long to come up (its window
# included), and the time is taken from the first key to the end of the program.
settle=0.3

# Checks that a run ended normally with the whole output written.
check_output() {
  local size
  size=$(stat -c %s HIDDEN.BMP 2>/dev/null || echo 0)
  if [ "$size" -ne "$input_size" ]; then
    echo "bench-screens: $1: HIDDEN.BMP has $size bytes, not the input's $input_size" >&2
    return 1
  fi
}

# Keys: H hides; 6 picks the 1280 x 1024 screen; Enter is no palette key, so it ends the palette
# controls; Q quits. A pipe types each key when the program waits for one.
headless() {
  local start end
  rm -f HIDDEN.BMP
  start=$(now)
  printf 'h6\rq' | "$build/vorlax" >transcript.txt 2>errors.txt || {
    echo "bench-screens: headless run failed (exit $?):" >&2
    cat errors.txt >&2
    return 1
  }
  end=$(now)
  check_output headless
  echo $((end - start))
}

# In a terminal every key typed during the hide is read as a possible stop key, so Enter and Q
# can only be typed once the palette keys wait: tmux types them when the program rings the
# bell of the first beep (a hook of the tmux server, no round trip through this script). H and
# 6 are typed before the program starts, as a pipe has them ready too. The shell in the pane
# times the program and writes its exit code and microseconds, then says so through a pipe
# that this script waits on: a script that looked for the file every few milliseconds would
# start a process each time, taking processors from the program it times.
in_tmux() {
  local name=$1 display=$2 settled=${3:-} result keyed
  rm -f HIDDEN.BMP time.txt go ended.fifo
  mkfifo ended.fifo
  exec 3<>ended.fifo  # open both ways: neither side's open waits for the other
  local environment="env -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER -u DISPLAY"
  [ -n "$display" ] && environment+=" DISPLAY=$display"
  local program="until [ -e go ]; do sleep 0.01; done; s=\${EPOCHREALTIME//[.,]/}; \"$build/vorlax\"; c=\$?; e=\${EPOCHREALTIME//[.,]/}; echo \"\$c \$((e - s)) \$e\" > time.txt; echo > ended.fifo"
  tmux -S tmux.sock -f /dev/null new-session -d -x 100 -y 30 -s bench \
    "$environment bash -c '$program'" \; \
    set-hook -g alert-bell 'send-keys -t bench Enter q ; set-hook -gu alert-bell'
  if [ -z "$settled" ]; then
    tmux -S tmux.sock send-keys -t bench -l 'h6'
    touch go
  else
    touch go
    sleep "$settle"
    # Taken once tmux has typed the keys: starting its client alone takes milliseconds.
    tmux -S tmux.sock send-keys -t bench -l 'h6'
    keyed=$(now)
  fi
  read -r -t 30 -u 3 _ || true
  exec 3<&-
  tmux -S tmux.sock kill-server >/dev/null 2>&1 || true
  result=$(cat time.txt 2>/dev/null || true)
  if [ "${result%% *}" != 0 ]; then
    echo "bench-screens: $name run did not end normally (exit code and time: '$result')" >&2
    return 1
  fi
  check_output "$name"
  if [ -z "$settled" ]; then
    result=${result#* }
    echo "${result%% *}"
  else
    echo $((${result##* } - keyed))
  fi
}

# The same with the keys typed once the program is up; the microseconds from the first key to
# the end.
headless_settled() {
  local end
  rm -f HIDDEN.BMP keyed.txt
  { sleep "$settle"; now >keyed.txt; printf 'h6\rq'; } | "$build/vorlax" >transcript.txt 2>errors.txt || {
    echo "bench-screens: headless run failed (exit $?):" >&2
    cat errors.txt >&2
    return 1
  }
  end=$(now)
  check_output headless
  echo $((end - $(cat keyed.txt)))
}

# The first beep where no sound card exists: the same headless hide with no audio driver named
# (as a user runs it), against the audio driver switched off.
headless_unnamed_audio() (
  unset SDL_AUDIODRIVER
  headless
)

export SDL_AUDIODRIVER=dummy
have_tmux=0 have_xvfb=0
command -v tmux >/dev/null && have_tmux=1
if command -v Xvfb >/dev/null && [ "$have_tmux" -eq 1 ]; then
  # Xvfb picks a free display and writes its number once it takes clients. It stays as it is when
  # a run's window goes, as a desktop's server does: by default it resets once its last client
  # has gone and compiles its keyboard map again, which takes the processor from the next run.
  mkfifo xvfb.fifo
  Xvfb -displayfd 3 -screen 0 1600x1200x24 -nolisten tcp -noreset 3>xvfb.fifo >xvfb.log 2>&1 &
  xvfb=$!
  if read -r -t 20 number <xvfb.fifo && [ -n "$number" ]; then
    have_xvfb=1
    display=":$number"
  fi
fi

shown=() unnamed=() window=() terminal=() shown_settled=() window_settled=() terminal_settled=()
for ((i = 0; i < runs; i++)); do
  shown+=("$(headless)")
  unnamed+=("$(headless_unnamed_audio)")
  [ "$have_xvfb" -eq 1 ] && window+=("$(in_tmux window "$display")")
  [ "$have_tmux" -eq 1 ] && terminal+=("$(in_tmux terminal '')")
  shown_settled+=("$(headless_settled)")
  [ "$have_xvfb" -eq 1 ] && window_settled+=("$(in_tmux window "$display" settled)")
  [ "$have_tmux" -eq 1 ] && terminal_settled+=("$(in_tmux terminal '' settled)")
done

# A run in a terminal waits out its two beeps, 100 ms each, with or without a sound card (the
# bell is short; the pause keeps the pace of a real tone). A pipe run does not wait for a beep
# where no tone can be played. The ratios compare the hides themselves, without those pauses.
beep_pauses=200000

line() { awk -v label="$1" -v n="$2" -v whole="${3:-}" 'BEGIN {
  printf "  %-40s %7.1f ms", label, n / 1e3
  if (whole != "") printf "   (whole run %.1f ms)", whole / 1e3
  printf "\n" }'; }
ratio() { awk -v label="$1" -v n="$2" -v h="$3" \
  'BEGIN { printf "  %-40s %7.2f      (target <= 1.2)\n", label, n / h }'; }

h=$(median "${shown[@]}")
echo "Whole hide of a 4096 x 4096 input on the 1280 x 1024 screen, medians of $runs runs:"
line "headless (keys through a pipe):" "$h"
if [ "$have_xvfb" -eq 1 ]; then
  w=$(median "${window[@]}")
  w_hide=$(awk -v w="$w" -v p="$beep_pauses" 'BEGIN { print w - p }')
  line "window (tmux, Xvfb), less the beeps:" "$w_hide" "$w"
fi
if [ "$have_tmux" -eq 1 ]; then
  t=$(median "${terminal[@]}")
  t_hide=$(awk -v t="$t" -v p="$beep_pauses" 'BEGIN { print t - p }')
  line "terminal picture (tmux), less the beeps:" "$t_hide" "$t"
fi
u=$(median "${unnamed[@]}")
line "headless, no audio driver named:" "$u"
[ "$have_tmux" -eq 1 ] || echo "  window and terminal picture: skipped (tmux is not installed)"
[ "$have_tmux" -eq 0 ] || [ "$have_xvfb" -eq 1 ] || echo "  window: skipped (Xvfb is not installed)"
[ "$have_xvfb" -eq 0 ] || ratio "window / headless:" "$w_hide" "$h"
[ "$have_tmux" -eq 0 ] || ratio "terminal picture / headless:" "$t_hide" "$h"
h=$(median "${shown_settled[@]}")
echo "The hide alone, its keys typed once the program is up ($settle s after its start), to the end:"
line "headless:" "$h"
if [ "$have_xvfb" -eq 1 ]; then
  w_hide=$(awk -v w="$(median "${window_settled[@]}")" -v p="$beep_pauses" 'BEGIN { print w - p }')
  line "window (tmux, Xvfb), less the beeps:" "$w_hide"
  ratio "window / headless:" "$w_hide" "$h"
fi
if [ "$have_tmux" -eq 1 ]; then
  t_hide=$(awk -v t="$(median "${terminal_settled[@]}")" -v p="$beep_pauses" 'BEGIN { print t - p }')
  line "terminal picture (tmux), less the beeps:" "$t_hide"
  ratio "terminal picture / headless:" "$t_hide" "$h"
fi
h=$(median "${shown[@]}")
awk -v u="$u" -v h="$h" 'BEGIN { printf "  %-40s %+7.1f ms   (target: 0 where no sound card is; the beeps, 200 ms, where one is)\n", "the beeps, no audio driver named:", (u - h) / 1e3 }'
