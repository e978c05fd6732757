#!/usr/bin/env bash
# The core (the five subsystems and the platform services) reaches the platform only through its
# interfaces: no core file may include a backend, SDL, X11 or curses. Run by `make test`.
set -euo pipefail
root=${1:-$(dirname "$0")/..}
cd "$root"
core=$(ls shell/*.{h,cpp} bitmap/*.{h,cpp} engine/*.{h,cpp} display/*.{h,cpp} generators/*.{h,cpp} \
          platform/*.{h,cpp} 2>/dev/null)
found=$(grep -nE '^[[:space:]]*#[[:space:]]*include[[:space:]]*[<"]((platform/)?backends/|SDL|X11/|(n)?curses|term\.h)' \
          $core || true)
if [ -n "$found" ]; then
  echo "Core files that name a backend, SDL, X11 or curses:" >&2
  echo "$found" >&2
  exit 1
fi
echo "The core names no backend, SDL, X11 or curses ($(echo "$core" | wc -w) files)."
