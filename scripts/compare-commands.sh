#!/usr/bin/env bash
# Checks that a change left the command line's behaviour as it was: two builds of the program run
# the same commands (every command, its options, and the picture kinds it reads and writes, errors
# among them), each in a fresh folder of the same files; standard output, standard error, the exit
# status and every file left in the folder must be the same byte for byte.
#
# Usage: scripts/compare-commands.sh OLD_BINARY NEW_BINARY [--keep]
#
# The folder starts with the sample pictures and colour map (made by the new build's
# make_samples, beside its binary), PNG pictures of every colour type made by PIL, and pictures
# made by the old binary itself. The hides name one of the interactive program's algorithms, so
# that builds from before the command line's own default (HSR) compare too. Exit codes: 0 every command the same, 1 a difference, 2 set-up.
set -euo pipefail

[ $# -ge 2 ] || { sed -n '/^# Usage:/p' "$0" | sed 's/^# //'; exit 2; }
old=$(realpath "$1")
new=$(realpath "$2")
keep=false
[ "${3:-}" = --keep ] && keep=true
samples=$(dirname "$new")/make_samples
[ -x "$samples" ] || { echo "no make_samples beside $new" >&2; exit 2; }
python=/usr/bin/python3  # with PIL (python3-pil)
[ -x "$python" ] || { echo "$python (with python3-pil) is needed" >&2; exit 2; }

work=$(mktemp -d "${TMPDIR:-/tmp}/compare-commands.XXXXXX")
if $keep; then echo "Kept: $work"; else trap 'rm -rf "$work"' EXIT; fi

# The files every command starts with.
base=$work/base
mkdir -p "$base"
"$samples" "$base" >/dev/null
(
  cd "$base"
  "$python" - <<'EOF'
from PIL import Image
w, h = 101, 60
cells = [(x, y) for y in range(h) for x in range(w)]
def ring(x, y):
    d = ((x - w / 2) ** 2 + (y - h / 2) ** 2) ** 0.5
    return max(0, 255 - int(d * 8))
grey = Image.new("L", (w, h)); grey.putdata([ring(x, y) for x, y in cells]); grey.save("grey8.png")
g16 = Image.new("I;16", (w, h)); g16.putdata([ring(x, y) * 257 for x, y in cells]); g16.save("grey16.png")
la = Image.new("LA", (w, h)); la.putdata([(ring(x, y), (x * 5) % 256) for x, y in cells]); la.save("greyalpha.png")
rgb = Image.new("RGB", (w, h)); rgb.putdata([(ring(x, y), x * 2 % 256, y * 4 % 256) for x, y in cells]); rgb.save("rgb.png")
rgba = Image.new("RGBA", (w, h)); rgba.putdata([(x * 2 % 256, y * 4 % 256, ring(x, y), 200) for x, y in cells]); rgba.save("rgba.png")
pal = Image.new("P", (40, 30)); pal.putpalette([(i * 37 + c * 91) % 256 for i in range(256) for c in range(3)])
pal.putdata([(x * 5 + y * 11) % 256 for y in range(30) for x in range(40)]); pal.save("palette.png")
tex = Image.new("RGB", (64, 48)); tex.putdata([((x * 9) % 256, (y * 13) % 256, (x * y) % 256) for y in range(48) for x in range(64)]); tex.save("texture.png")
one = Image.new("1", (w, h)); one.putdata([255 * ((x // 7 + y // 5) % 2) for x, y in cells]); one.save("bilevel.png")
for nw, nh in ((1, 20), (2, 9), (3, 7)):
    n = Image.new("L", (nw, nh)); n.putdata([(x * 90 + y * 37) % 256 for y in range(nh) for x in range(nw)])
    n.save("narrow%d.png" % nw)
Image.new("L", (5000, 2), 9).save("wide.png")
Image.new("L", (4096, 600000), 0).save("tall.png")
EOF
  "$old" pattern PTX.BMP --seed 3 >/dev/null 2>&1
  "$old" shape sphere SPH.BMP --mode 0 --seed 4 >/dev/null 2>&1
  printf 'not a picture\n' >TEXT.BMP
  printf '1 2\n' >SHORT.MAP
)

commands=$(cat <<'EOF'
hide TORUS.BMP PT1.BMP out.bmp --algorithm SYMM
hide TORUS.BMP PT1.BMP out.png --algorithm SYMM
hide TORUS.BMP PT1.BMP out.bmp --algorithm LTR
hide TORUS.BMP PT1.BMP out.bmp --algorithm rtl
hide TORUS.BMP PT1.BMP out.bmp --algorithm LTR-EC --zscale 0.5
hide TORUS.BMP PT1.BMP out.bmp --algorithm SYMM-EC --invert
hide TORUS.BMP PT1.BMP out.bmp --algorithm RTL-EC --repeat 60
hide TORUS.BMP PT1.BMP out.bmp --algorithm LTR-ECX --repeat 5
hide TORUS.BMP PT1.BMP out.bmp --mode 0 --algorithm SYMM
hide TORUS.BMP PT1.BMP out.bmp --mode 6 --no-caption --algorithm SYMM
hide TORUS.BMP PT1.BMP out.bmp --palette grey --algorithm SYMM
hide TORUS.BMP PT1.BMP out.png --palette map:VOR1.MAP --algorithm SYMM
hide TORUS.BMP PT1.BMP out.bmp --palette random:0 --seed 5 --algorithm SYMM
hide TORUS.BMP PT1.BMP out.png --palette random:8 --seed 6 --algorithm SYMM
hide TORUS.BMP PTX.BMP out.bmp --zscale 2 --algorithm SYMM
hide SPH.BMP PT1.BMP out.bmp -q --algorithm SYMM
hide grey8.png PT1.BMP out.bmp --algorithm SYMM
hide grey16.png PT1.BMP out.png --depth-max 40 --algorithm SYMM
hide greyalpha.png palette.png out.bmp --algorithm SYMM
hide rgb.png texture.png out.png --depth-max 20 --algorithm SYMM
hide rgba.png grey8.png out.bmp --algorithm RTL
hide bilevel.png rgba.png out.png --mode 1 --algorithm SYMM
hide palette.png PT1.BMP out.bmp --algorithm SYMM
hide TORUS.BMP texture.png out.bmp --repeat 40 --algorithm SYMM
hide narrow1.png narrow3.png out.bmp --algorithm SYMM
hide narrow2.png PT1.BMP out.png --algorithm SYMM
hide narrow3.png narrow2.png out.bmp --repeat 1 --algorithm SYMM
hide TORUS.BMP narrow2.png out.bmp --algorithm SYMM
hide grey8.png narrow1.png out.bmp --repeat 200 --algorithm SYMM
hide wide.png PT1.BMP out.bmp --algorithm SYMM
hide TORUS.BMP wide.png out.bmp --algorithm SYMM
hide tall.png PT1.BMP out.bmp --algorithm SYMM
hide TORUS.BMP PT1.BMP out.gif --algorithm SYMM
hide NOSUCH.BMP PT1.BMP out.bmp --algorithm SYMM
hide TORUS.BMP TEXT.BMP out.bmp --algorithm SYMM
hide TEXT.BMP PT1.BMP out.bmp --algorithm SYMM
hide TORUS.BMP PT1.BMP TORUS.BMP --algorithm SYMM
hide TORUS.BMP PT1.BMP out.bmp --palette map:SHORT.MAP --algorithm SYMM
hide TORUS.BMP PT1.BMP out.bmp --palette map:NOSUCH.MAP --algorithm SYMM
hide TORUS.BMP PT1.BMP nofolder/out.bmp --algorithm SYMM
hide TORUS.BMP PT1.BMP out.bmp --algorithm XYZ
hide TORUS.BMP PT1.BMP out.bmp --zscale 3 --algorithm SYMM
info TORUS.BMP
info PT1.BMP
info SPH.BMP
info grey16.png
info rgba.png
info palette.png
info TEXT.BMP
info NOSUCH.BMP
shape doughnut s.bmp --seed 1
shape sphere s.png --mode 0 --seed 2
shape pyramid s.bmp --size 320x200 --seed 3
shape waves s.bmp --mode 5 --seed 4
shape columns s.png --seed 5
shape message s.bmp --text Hello --seed 6
shape message s.bmp --seed 7
shape message s.png --text "A much longer line of text to draw" --mode 1 --seed 8
shape test s.bmp --mode 3 --seed 9
shape cube s.bmp
shape sphere s.bmp --text no
shape sphere nofolder/s.bmp
pattern p.bmp --seed 1
pattern p.png --seed 2
pattern p.bmp --palette grey --seed 3
pattern p.bmp --palette map:VOR1.MAP --seed 4
pattern p.png --palette random:3 --seed 5
pattern p.bmp --palette map:NOSUCH.MAP
pattern p.bmp --palette pattern
map m.map --seed 1
map m.map --seed 2
map nofolder/m.map
EOF
)

differences=0
count=0
while IFS= read -r line; do
  [ -n "$line" ] || continue
  count=$((count + 1))
  for side in old new; do
    dir=$work/$side-$count
    cp -r "$base" "$dir"
    binary=$old
    [ $side = new ] && binary=$new
    set +e
    (cd "$dir" && eval "'$binary' $line" </dev/null >../$side-$count.out 2>../$side-$count.err)
    echo $? >"$work/$side-$count.code"
    set -e
  done
  what=()
  cmp -s "$work/old-$count.code" "$work/new-$count.code" ||
    what+=("exit $(cat "$work/old-$count.code")/$(cat "$work/new-$count.code")")
  cmp -s "$work/old-$count.out" "$work/new-$count.out" || what+=(stdout)
  cmp -s "$work/old-$count.err" "$work/new-$count.err" || what+=(stderr)
  diff -r "$work/old-$count" "$work/new-$count" >/dev/null 2>&1 || what+=(files)
  if [ ${#what[@]} -eq 0 ]; then
    printf 'same       %s\n' "$line"
  else
    printf 'DIFFERENT  %s: %s\n' "$line" "${what[*]}"
    differences=$((differences + 1))
  fi
done <<<"$commands"

if [ "$differences" -eq 0 ]; then
  echo "All $count commands the same."
  exit 0
fi
echo "$differences of $count commands differ."
exit 1
