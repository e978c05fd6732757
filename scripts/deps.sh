#!/usr/bin/env bash
# Installs the Debian packages the build needs; as a normal user it names them instead.
set -euo pipefail
packages=(cmake g++ make pkg-config libgtest-dev libgmock-dev libbenchmark-dev libncurses-dev
          libsdl2-dev tmux clang-format clang libclang-rt-14-dev xvfb x11-apps imagemagick
          python3 python3-pil)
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
