#!/usr/bin/env bash
# Makes the README's screenshot: starts the program with a few example
# queues in a virtual X display (where every shadow is drawn) and grabs its
# window.
#
#   scripts/screenshot.sh [OUTPUT]      default docs/screenshot.png
#
# Builds the program and the tesk tool in build/release. The example data
# goes into a temporary home; the user's own box is not touched.
set -euo pipefail
cd "$(dirname "$0")/.."

output=${1:-docs/screenshot.png}

./scripts/install-deps.sh --screenshot
cmake --preset release >/dev/null
cmake --build build/release -j "$(nproc)" --target todo tesk_tool

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
home="$work/home"
mkdir -p "$home/Documents"

# Three queues; "Groceries" is current, its first two items are done, so
# "Bread" is the next to-do.
item() { printf '[10, [[4, "%s"], [3, %s]]]' "$1" "$2"; }
queue() {
  local name=$1
  shift
  printf '[10, [[4, "%s"], [10, [%s]]]]' "$name" "$(IFS=,; echo "$*")"
}
queues=(
  "$(queue Work "$(item "Answer the supplier" false)" "$(item "Book the meeting room" false)")"
  "$(queue Groceries "$(item "Milk" true)" "$(item "Eggs" true)" "$(item "Bread" false)" \
      "$(item "Apples" false)" "$(item "Coffee beans" false)")"
  "$(queue Home "$(item "Fix the bike light" false)")"
)
{
  printf '{"key": "QUEUES", "value": [10, [%s]]}\n' "$(IFS=,; echo "${queues[*]}")"
  printf '{"key": "QUEUE", "value": [1, 1]}\n'
} | build/release/tesk/tools/tesk import "$home/Documents/phonebox.tesk"

export HOME="$home" XDG_CONFIG_HOME="$home/.config" XDG_DATA_HOME="$home/.local/share"
unset QT_QPA_PLATFORM WAYLAND_DISPLAY
mkdir -p "$(dirname "$output")"
xvfb-run -a -s "-screen 0 1280x1024x24" bash -c '
  set -euo pipefail
  build/release/app/todo &
  program=$!
  trap "kill $program 2>/dev/null || true" EXIT
  window=$(timeout 30 xdotool search --sync --onlyvisible --pid "$program" | head -n 1)
  # Let the first frames settle (fonts, fade-ins).
  sleep 2
  import -window "$window" "$1"
' grab "$output"
echo "written: $output"
