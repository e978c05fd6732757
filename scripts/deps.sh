#!/usr/bin/env bash
# Installs the Debian packages that a target needs; as a normal user it names them instead.
#   scripts/deps.sh run    building and running the program
#   scripts/deps.sh test   building and running every test
#   scripts/deps.sh bench  the benchmarks
#   scripts/deps.sh fuzz   the fuzz targets
set -euo pipefail
run=(cmake g++ make pkg-config libncurses-dev libsdl2-dev libx11-dev libxext-dev libcli11-dev
     libspng-dev libimagequant-dev libsixel-dev zlib1g-dev libjpeg62-turbo-dev libwebp-dev libgif-dev
     libassimp-dev)
case "${1:-run}" in
  run) packages=("${run[@]}") ;;
  test) packages=("${run[@]}" libgtest-dev libgmock-dev clang-format tmux xvfb x11-apps x11-utils
                  imagemagick python3 python3-pil openbox xdotool xterm kitty desktop-file-utils
                  appstream) ;;
  bench) packages=("${run[@]}" libbenchmark-dev xvfb tmux) ;;
  fuzz) packages=("${run[@]}" clang libclang-rt-14-dev) ;;
  *) echo "usage: $0 run|test|bench|fuzz" >&2; exit 2 ;;
esac
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0
if [ "$(id -u)" -eq 0 ]; then
  export DEBIAN_FRONTEND=noninteractive
  apt-get install -y "${missing[@]}" || { apt-get update && apt-get install -y "${missing[@]}"; }
else
  echo "Please install: sudo apt-get install ${missing[*]}" >&2
  exit 1
fi
