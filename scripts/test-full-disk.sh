#!/usr/bin/env bash
# Todo on a full disk, as a user's desktop runs it: a virtual X display with
# the machine's OpenGL driver, a home folder on a small file system of its
# own (tmpfs) holding the documents and every cache, and real keys and
# clicks. Each round fills the disk, adds an item (Ctrl+N, typing, Enter),
# and checks that the program lives on and shows the "Not saved" bar; then
# frees the space and has the item stored again, either with the bar's
# Retry or, after Ctrl+Q, with the quit question's Retry, which then closes
# the window; the box must hold the item afterwards.
#
#   scripts/test-full-disk.sh PROGRAM TESK_TOOL [ROUNDS]      default 5 rounds
#
# Mounting needs root or password-less sudo: without it, or without Xvfb,
# xdotool or ImageMagick, the test says so in one line and ends with
# status 77 (skipped). SHOTS=DIR keeps each round's screenshots there.
set -euo pipefail

program=$(realpath "$1")
tool=$(realpath "$2")
rounds=${3:-5}

skip() {
  echo "SKIPPED: $*"
  exit 77
}
if [ "$(id -u)" -eq 0 ]; then
  as_root=()
elif command -v sudo >/dev/null && sudo -n true 2>/dev/null; then
  as_root=(sudo -n)
else
  skip "mounting a small file system needs root or password-less sudo"
fi
for needed in Xvfb xdotool import convert; do
  command -v "$needed" >/dev/null || skip "$needed is missing (scripts/install-deps.sh installs it)"
done

work=$(mktemp -d)
home="$work/home"
mkdir -p "$home" "$work/tmp" "$work/runtime" "$work/shots"
chmod 700 "$work/runtime"
pid=""
xvfb=""
cleanup() {
  if [ -n "$pid" ]; then
    kill -9 "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
  fi
  if [ -n "$xvfb" ]; then kill "$xvfb" 2>/dev/null || true; fi
  if mountpoint -q "$home"; then "${as_root[@]}" umount "$home" || true; fi
  rm -rf "$work"
}
trap cleanup EXIT

fail() {
  echo "FAIL: $*"
  if [ -f "$work/log" ]; then
    echo "--- the program wrote:"
    cat "$work/log"
  fi
  if [ -n "${SHOTS:-}" ]; then
    mkdir -p "$SHOTS"
    cp "$work"/shots/*.png "$SHOTS"/ 2>/dev/null || true
  fi
  exit 1
}

# The disk: a fresh tmpfs for every round, small enough to fill at once
# (the box and the caches of a start take a few pages of it).
mount_home() {
  if mountpoint -q "$home"; then "${as_root[@]}" umount "$home"; fi
  "${as_root[@]}" mount -t tmpfs -o "size=200k,mode=0700,uid=$(id -u),gid=$(id -g)" tmpfs "$home" ||
    skip "this machine does not allow mounting a tmpfs"
  mkdir -p "$home/Documents"
}
# Takes every free block; what is left of a block already in use is all
# that can still be written.
fill_disk() {
  dd if=/dev/zero of="$home/filler" bs=4k 2>/dev/null || true
  [ "$(df --output=avail "$home" | tail -n 1 | tr -d ' ')" -eq 0 ] || fail "the disk is not full: $(df -k "$home")"
}
free_disk() { rm -f "$home/filler"; }

# The display: the machine's OpenGL driver through GLX, as in an X session.
exec 3>"$work/display"
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp -noreset >/dev/null 2>&1 &
xvfb=$!
exec 3>&-
for _ in $(seq 1 100); do [ -s "$work/display" ] && break; sleep 0.1; done
[ -s "$work/display" ] || fail "Xvfb did not start"
DISPLAY=":$(head -n 1 "$work/display")"
export DISPLAY

box="$home/Documents/phonebox.tesk"
# A list long enough that storing it again takes more than what is left
# of the last block of the box file: on a full disk every change fails.
seed_box() {
  local items=() i
  for i in $(seq 1 60); do
    items+=("$(printf '[10, [[4, "Seeded item %02d, long enough to take its share of a block"], [3, false]]]' "$i")")
  done
  {
    printf '{"key": "QUEUES", "value": [10, [[10, [[4, "General"], [10, [%s]]]]]]}\n' "$(IFS=,; echo "${items[*]}")"
    printf '{"key": "QUEUE", "value": [1, 0]}\n'
  } | "$tool" import "$box" >/dev/null
}
window=""
start_program() {
  # The user's own settings of the renderer and its caches stay out: the
  # program's defaults are what is tried.
  env -u QT_QPA_PLATFORM -u QT_QUICK_BACKEND -u QSG_RHI_BACKEND -u WAYLAND_DISPLAY \
    -u MESA_SHADER_CACHE_DISABLE -u MESA_GLSL_CACHE_DISABLE -u MESA_SHADER_CACHE_DIR -u MESA_GLSL_CACHE_DIR \
    -u LIBGL_ALWAYS_SOFTWARE \
    HOME="$home" XDG_CONFIG_HOME="$home/.config" XDG_DATA_HOME="$home/.local/share" \
    XDG_CACHE_HOME="$home/.cache" XDG_RUNTIME_DIR="$work/runtime" TMPDIR="$work/tmp" QSG_INFO=1 \
    "$program" >"$work/log" 2>&1 &
  pid=$!
  window=""
  for _ in $(seq 1 600); do
    window=$(xdotool search --onlyvisible --pid "$pid" 2>/dev/null | head -n 1 || true)
    [ -n "$window" ] && break
    alive || fail "the program ended before it showed its window"
    sleep 0.1
  done
  [ -n "$window" ] || fail "the program showed no window within 60 s"
  for _ in $(seq 1 100); do [ -s "$box" ] && break; sleep 0.1; done
  [ -s "$box" ] || fail "the program wrote no box"
  grep -q "OpenGL" "$work/log" || fail "the program did not draw with OpenGL"
  xdotool windowactivate --sync "$window" >/dev/null 2>&1 || xdotool windowfocus --sync "$window"
  # The first frames settle (fonts, fade-ins).
  wait_for_new_sight "" "while it started" "the window did not settle"
}
alive() { kill -0 "$pid" 2>/dev/null; }
# Waits for the program to end; its status goes to `status`.
status=""
wait_for_end() {
  for _ in $(seq 1 200); do alive || break; sleep 0.1; done
  alive && fail "the program did not end within 20 s"
  status=0
  wait "$pid" || status=$?
  pid=""
}
still_alive() {
  if ! alive; then
    status=0
    wait "$pid" || status=$?
    pid=""
    if [ "$status" -gt 128 ]; then fail "the program died $1, of signal $((status - 128))"; fi
    fail "the program ended $1, with status $status"
  fi
}

# Takes a screenshot of the window into `shot`, kept in the work folder.
shot=""
screenshot() {
  shot="$work/shots/round$round-$1.png"
  import -window "$window" "$shot"
}
# How many pixels of the screenshot have the bar's colour.
bar_colour="#B71C1C"
bar_pixels() {
  convert "$shot" -fill black +opaque "$bar_colour" -fill white -opaque "$bar_colour" -format '%[fx:round(mean*w*h)]' info:
}
# Takes screenshots until as many of their pixels have the bar's colour as
# `test PIXELS OP COUNT` wants, for 10 s at most, checking each time that the
# program lives: `wait_for_bar NAME OP COUNT WHEN WHAT-FAILED`.
wait_for_bar() {
  local pixels
  for _ in $(seq 1 30); do
    still_alive "$4"
    screenshot "$1"
    pixels=$(bar_pixels)
    if test "$pixels" "$2" "$3"; then
      # Whatever the screen still prepares for the new sight is done.
      sleep 0.5
      still_alive "$4"
      return 0
    fi
    sleep 0.3
  done
  fail "$5 (see $shot)"
}
# What the window shows, as a hash of its pixels.
look() {
  import -window "$window" "$work/look.png"
  identify -format '%#' "$work/look.png"
}
# Waits until the window shows something else than `look` gave before and
# then shows it twice in a row: a dialog that opens has ended its
# transition and taken the keyboard. `wait_for_new_sight BEFORE WHEN
# WHAT-FAILED`.
wait_for_new_sight() {
  local last="" now
  for _ in $(seq 1 50); do
    still_alive "$2"
    now=$(look)
    if [ "$now" != "$1" ] && [ "$now" = "$last" ]; then return 0; fi
    last=$now
    sleep 0.2
  done
  fail "$3"
}
# The middle of the bar's right end, where its Retry button is, into `x`
# and `y`: the bar spans the window's width, so its rows are those of its
# colour at x = 2.
x=""
y=""
retry_position() {
  local width height rows top bottom
  read -r width height <<<"$(identify -format '%w %h' "$shot")"
  rows=$(convert "$shot" -crop "1x$height+2+0" +repage txt:- | grep -i "$bar_colour" | sed 's/^0,\([0-9]*\):.*/\1/' || true)
  [ -n "$rows" ] || fail "no bar on the screenshot $shot"
  top=$(echo "$rows" | head -n 1)
  bottom=$(echo "$rows" | tail -n 1)
  x=$((width - 44))
  y=$(((top + bottom) / 2))
}

#  round | when the disk is full     | how the item is stored again
#  ------+---------------------------+------------------------------------------
#  odd   | filled while it runs      | the bar's Retry, then Ctrl+Q closes at once
#  even  | full before it starts     | Ctrl+Q, then the quit question's Retry
for round in $(seq 1 "$rounds"); do
  item="Written on a full disk, round $round"
  mount_home
  seed_box
  if [ $((round % 2)) -eq 1 ]; then
    start_program
    fill_disk
  else
    # A first start writes the box and the caches, as on any later day.
    start_program
    xdotool key ctrl+q
    wait_for_end
    [ "$status" -eq 0 ] || fail "closing with nothing unsaved ended with status $status"
    fill_disk
    start_program
  fi

  before=$(look)
  xdotool key ctrl+n
  wait_for_new_sight "$before" "when the new item's dialog opened" "Ctrl+N opened no dialog"
  xdotool type --delay 20 "$item"
  xdotool key Return
  wait_for_bar full -gt 1000 "when the item was added on a full disk" \
    "no \"Not saved\" bar after adding an item on a full disk"
  if "$tool" dump "$box" | grep -q "$item"; then fail "the item was stored on a full disk"; fi

  if [ $((round % 2)) -eq 1 ]; then
    free_disk
    retry_position
    xdotool mousemove --window "$window" "$x" "$y" click 1
    wait_for_bar retried -eq 0 "after Retry" "the bar stayed after Retry with free space"
    "$tool" dump "$box" | grep -q "$item" || fail "Retry did not store the item"
    xdotool key ctrl+q
    wait_for_end
    [ "$status" -eq 0 ] || fail "closing after Retry ended with status $status"
  else
    before=$(look)
    xdotool key ctrl+q
    wait_for_new_sight "$before" "when the quit question appeared on a full disk" \
      "Ctrl+Q with a change not stored changed nothing on the screen"
    # The question dims the window behind it, the bar too.
    wait_for_bar question -eq 0 "when the quit question appeared on a full disk" \
      "Ctrl+Q with a change not stored asked nothing"
    free_disk
    # The question opens with the keyboard on its Retry.
    xdotool key Return
    wait_for_end
    [ "$status" -eq 0 ] || fail "the quit question's Retry ended with status $status"
  fi
  "$tool" dump "$box" | grep -q "$item" || fail "the box lacks the item after Retry: $("$tool" dump "$box")"
  echo "ok   round $round: alive on a full disk, the bar shown, the item stored by Retry"
done

if [ -n "${SHOTS:-}" ]; then
  mkdir -p "$SHOTS"
  cp "$work"/shots/*.png "$SHOTS"/
fi
echo "ok   Todo survived a full disk in $rounds rounds"
