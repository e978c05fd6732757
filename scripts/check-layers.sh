#!/usr/bin/env bash
# The core (the five subsystems and the platform services) reaches the platform only through its
# interfaces: no core file may include a backend, SDL, X11 or curses. Run by `make test`.
#
# shell/ holds two tiers. Its base (the console, the settings record, the random generator, the
# refusal) is what every folder of the core uses; it is a leaf, including nothing of the core but
# itself and platform/. The program's top (start-up, menus, dialogs, the refusal screen, the
# reset of every record, the whole program) uses everything; nothing in the core includes it.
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

top_names='program|main_menu|effect_dialogs|file_dialogs|start_up|refusal_screen|records'
top_pattern="shell/($top_names)\\.(h|cpp)"
include='^[[:space:]]*#[[:space:]]*include[[:space:]]*"'
base=$(echo "$core" | tr ' ' '\n' | grep -E '^shell/' | grep -vxE "$top_pattern" || true)
rest=$(echo "$core" | tr ' ' '\n' | grep -vE '^shell/' || true)
found=$( (grep -nE "$include(shell/($top_names)\\.h|bitmap/|engine/|display/|generators/)" $base \
            || true)
         (grep -nE "$include$top_pattern\"" $rest || true))
if [ -n "$found" ]; then
  echo "The shell's base includes only itself and platform/; the rest of the core includes no" >&2
  echo "file of the program's top ($top_names):" >&2
  echo "$found" >&2
  exit 1
fi
echo "The shell's base is a leaf, and the rest of the core includes none of the program's top."
