#!/usr/bin/env bash
# Builds the program for Windows against the Qt of scripts/build-qt-windows.sh,
# runs its tests under Wine, makes the installer and the portable zip, and
# tries the installer as a user would, in a fresh Wine prefix on a virtual
# display:
#
#   - the installer runs silently and puts Todo in the user's programs
#     folder, with a Start-menu entry;
#   - the installed program opens its window and writes the first-start data
#     into Documents\phonebox.tesk (read back with the installed tesk.exe);
#   - an item added with the keyboard (Ctrl+N, typing, Enter) is in the box,
#     and still there after a restart;
#   - a second start hands over to the running program and ends;
#   - a newer version installed silently while Todo runs closes it the way
#     a user would, replaces it in the same place, keeps the box, the
#     settings and the Start-menu entry, and leaves one entry in Settings >
#     Apps with the new version; a Todo that stays open makes a silent
#     setup end with status 2 and change nothing;
#   - the uninstaller closes a running Todo, removes the program and leaves
#     the box.
#
# Environment: WINDOWS_APP_BUILD_DIR (default build/windows-app), JOBS
# (default: the number of processors), QT_WINDOWS_CACHE (as for
# scripts/build-qt-windows.sh), SCREENSHOT (a PNG path: where to keep a
# screenshot of the installed program's window).
set -euo pipefail
cd "$(dirname "$0")/.."
repo=$(pwd)

build=${WINDOWS_APP_BUILD_DIR:-build/windows-app}
jobs=${JOBS:-$(nproc)}
source scripts/qt-windows-env.sh
qt=$qt_windows_prefix
if [ ! -f "$qt_windows_stamp" ]; then
  echo "error: no Qt for Windows in $qt; run scripts/build-qt-windows.sh first" >&2
  exit 1
fi
export QT_WINDOWS_CACHE=$qt_windows_cache

./scripts/install-deps.sh --windows-app

step() { printf '== %s\n' "$*"; }
fail() {
  echo "FAIL: $*" >&2
  exit 1
}

step "build"
cmake --preset windows-app -B "$build" >/dev/null
# The engine's own tests run in the engine's Windows stage.
cmake --build "$build" -j "$jobs" --target todo tesk_tool todo_tests todo_qml_tests todo_window_tests

# ------------------------------------------------------------ the tests --
work=$(mktemp -d)
xvfb=""
cleanup() {
  WINEPREFIX="$work/prefix" wineserver -k >/dev/null 2>&1 || true
  WINEPREFIX="$work/tests" wineserver -k >/dev/null 2>&1 || true
  if [ -n "$xvfb" ]; then kill "$xvfb" 2>/dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT

# Wine finds the Qt and MinGW DLLs through WINEPATH, Qt its plugins and QML
# modules through the usual variables; each is a Windows path.
runtime_dirs=("$qt/bin")
for dll in libstdc++-6.dll libwinpthread-1.dll; do
  runtime_dirs+=("$(dirname "$(x86_64-w64-mingw32-g++-posix -print-file-name=$dll)")")
done
windows_path() { WINEPREFIX="$work/tests" winepath -w "$1" 2>/dev/null; }
# Wine leaves every variable whose name starts with QT_ out of a Windows
# program's environment (they are meant for the Qt of the machine): those
# the programs need go into the Wine user's environment in the registry.
set_qt_variable() {
  wine reg add 'HKCU\Environment' /v "$1" /d "$2" /f >/dev/null 2>&1 ||
    fail "could not set $1 in the Wine prefix $WINEPREFIX"
}
export WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
# Wine links the prefix's Documents folder to the home's: a home of the
# test's own keeps the machine's Documents out of it.
export HOME="$work/home"
mkdir -p "$HOME"

# A virtual display for Wine's windows, the hidden ones of the tests too.
display=:$((90 + RANDOM % 100))
Xvfb "$display" -screen 0 1280x900x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
export DISPLAY=$display

step "tests under Wine"
WINEPREFIX="$work/tests" wineboot --init >/dev/null 2>&1 || true
winepath=""
for dir in "${runtime_dirs[@]}"; do winepath+="$(windows_path "$dir");"; done
WINEPREFIX="$work/tests" set_qt_variable QT_PLUGIN_PATH "$(windows_path "$qt/plugins")"
WINEPREFIX="$work/tests" set_qt_variable QT_QPA_PLATFORM offscreen
WINEPREFIX="$work/tests" set_qt_variable QT_FORCE_STDERR_LOGGING 1
WINEPREFIX="$work/tests" WINEPATH="$winepath" QML_IMPORT_PATH="$(windows_path "$qt/qml")" \
  ctest --test-dir "$build/app" --output-on-failure -j 1 ||
  fail "the program's tests under Wine"

# ------------------------------------------------------------- packages --
step "installer and portable zip"
rm -f "$build"/Todo-*-win64.exe "$build"/Todo-*-win64.zip
(cd "$build" && cpack >/dev/null)
installer=$(ls "$build"/Todo-*-win64.exe)
zip=$(ls "$build"/Todo-*-win64.zip)
echo "installer: $(basename "$installer") ($(du -h "$installer" | cut -f1)), zip: $(basename "$zip") ($(du -h "$zip" | cut -f1))"

# ------------------------------------------------------------ as a user --
step "installed under Wine, on a virtual display"
export WINEPREFIX="$work/prefix"
wineboot --init >/dev/null 2>&1 || true
# The Quick renderer of this machine's Wine: software. Direct3D 11 through
# Wine on a virtual display clears the window and draws nothing else.
set_qt_variable QT_QUICK_BACKEND software
set_qt_variable QT_FORCE_STDERR_LOGGING 1

user=$(whoami)
users="$WINEPREFIX/drive_c/users/$user"
wine "$installer" /S || fail "the installer ended with status $?"
programs="$users/AppData/Local/Programs/Todo"
[ -f "$programs/Todo.exe" ] || fail "the installer put no Todo.exe into $programs"
[ -f "$programs/tesk.exe" ] || fail "the installer put no tesk.exe into $programs"
find "$users" -path '*Start Menu/Programs/Todo.lnk' | grep -q . || fail "no Start-menu entry"
echo "ok   installed into AppData\\Local\\Programs\\Todo with a Start-menu entry"

todo_exe='C:\users\'"$user"'\AppData\Local\Programs\Todo\Todo.exe'
tesk_exe='C:\users\'"$user"'\AppData\Local\Programs\Todo\tesk.exe'
box_win='C:\users\'"$user"'\Documents\phonebox.tesk'
box=$(WINEPREFIX="$WINEPREFIX" winepath -u "$box_win" 2>/dev/null)

window=""
wait_for_window() {
  window=""
  for _ in $(seq 1 600); do
    window=$(xdotool search --onlyvisible --name '^Todo( |$)' 2>/dev/null | head -n1 || true)
    [ -n "$window" ] && return 0
    sleep 0.1
  done
  return 1
}
start_program() {
  wine "$todo_exe" >"$work/program.log" 2>&1 &
  program=$!
  wait_for_window || fail "the installed program showed no window within 60 s: $(cat "$work/program.log")"
  # The window takes the keyboard once it is shown.
  xdotool windowactivate --sync "$window" >/dev/null 2>&1 || xdotool windowfocus --sync "$window"
  sleep 2
}
dump() { wine "$tesk_exe" dump "$box_win" 2>&1 | tr -d '\r'; }

start_program
for _ in $(seq 1 100); do [ -s "$box" ] && break; sleep 0.1; done
[ -s "$box" ] || fail "the program wrote no $box_win"
# One queue "General" without items, and it is the current one: nothing else.
expected='{"key": "QUEUE", "value": [1, 0]}
{"key": "QUEUES", "value": [10, [[10, [[4, "General"], [10, []]]]]]}
{"summary": {"entries": 2, "frames": 2, "deletedEntries": 0, "autoIncrementKey": -1, "recoveryOffset": -1}}'
first=$(dump)
[ "$first" = "$expected" ] || fail "the first-start data is not as expected:
$first"
echo "ok   the first start wrote Documents\\phonebox.tesk: one queue \"General\", current"

xdotool key --window "$window" ctrl+n
sleep 1
xdotool type --delay 60 "Buy bread on the way home"
xdotool key Return
sleep 1
dump | grep -q 'Buy bread on the way home' || fail "the item typed is not in the box: $(dump)"
echo "ok   an item added with Ctrl+N, typing and Enter is in the box"

# A second start hands over to the first and ends.
wine "$todo_exe" >"$work/second.log" 2>&1 || fail "the second start ended with an error"
[ "$(xdotool search --onlyvisible --name '^Todo( |$)' | wc -l)" -eq 1 ] || fail "a second window opened"
kill -0 "$program" 2>/dev/null || fail "the first program ended"
echo "ok   a second start handed over to the running program"

# Ctrl+Q closes the window; the process must end too, or a later start
# would hand over to it.
quit_program() {
  xdotool windowactivate --sync "$window" >/dev/null 2>&1 || true
  xdotool key ctrl+q
  for _ in $(seq 1 200); do
    xdotool search --onlyvisible --name '^Todo( |$)' >/dev/null 2>&1 || break
    sleep 0.1
  done
  xdotool search --onlyvisible --name '^Todo( |$)' >/dev/null 2>&1 && fail "Ctrl+Q did not close the window"
  for _ in $(seq 1 200); do kill -0 "$program" 2>/dev/null || return 0; sleep 0.1; done
  fail "the process outlived its window by 20 s"
}
quit_program

start_program
dump | grep -q 'Buy bread on the way home' || fail "the item is gone after a restart"
if [ -n "${SCREENSHOT:-}" ]; then
  sleep 3
  import -window root "$work/screen.png"
  geometry=$(xdotool getwindowgeometry --shell "$window")
  eval "$geometry"
  convert "$work/screen.png" -crop "${WIDTH}x${HEIGHT}+${X}+${Y}" +repage "$SCREENSHOT"
  echo "screenshot: $SCREENSHOT"
fi
quit_program
echo "ok   the item is still there after a restart"

# Damage in the first frame, with good frames behind it: the program asks
# before anything is cut away, offers to recover first, and recovers on a
# thread of its own, keeping the damaged file beside the new box.
at=6
byte=$(od -An -tu1 -j "$at" -N1 "$box" | tr -d ' ')
printf "\\x$(printf %02x $((byte ^ 1)))" | dd of="$box" bs=1 seek="$at" count=1 conv=notrunc status=none
start_program
xdotool key --window "$window" Return
for _ in $(seq 1 300); do
  ls "$(dirname "$box")"/phonebox.damaged-*.tesk >/dev/null 2>&1 && dump | grep -q 'Buy bread on the way home' && break
  sleep 0.1
done
ls "$(dirname "$box")"/phonebox.damaged-*.tesk >/dev/null 2>&1 || fail "recovering kept no damaged file"
dump | grep -q 'Buy bread on the way home' || fail "the recovered box lacks the item: $(dump)"
sleep 2
kill -0 "$program" 2>/dev/null || fail "the program ended after recovering: $(cat "$work/program.log")"
wait_for_window || fail "no window after recovering"
quit_program
echo "ok   a damaged box was recovered with Enter on the first choice, the item kept, the damaged file beside it"

# The tool takes file names in any script, through the wide command line.
odd='C:\users\'"$user"'\Grüße ✓ 文档'
mkdir -p "$(WINEPREFIX="$WINEPREFIX" winepath -u "$odd" 2>/dev/null)"
echo '{"key": "QUEUE", "value": [1, 0]}' | wine "$tesk_exe" import "$odd\\copy.tesk" >/dev/null 2>&1 ||
  fail "tesk.exe import into a folder named \"$odd\""
wine "$tesk_exe" dump "$odd\\copy.tesk" 2>&1 | grep -q '"QUEUE"' ||
  fail "tesk.exe dump of a file in a folder named \"$odd\""
echo "ok   tesk.exe reads and writes a box in a folder named \"Grüße ✓ 文档\""

# ------------------------------------------------------------ upgrades --
step "a newer version installed over the running program"
newer_version=99.0.0
(cd "$build" && cpack -G NSIS -B "$work/newer" -D CPACK_PACKAGE_VERSION=$newer_version \
  -D CPACK_PACKAGE_VERSION_MAJOR=99 -D CPACK_PACKAGE_VERSION_MINOR=0 -D CPACK_PACKAGE_VERSION_PATCH=0 \
  -D CPACK_PACKAGE_FILE_NAME=Todo-$newer_version-win64 >/dev/null) || fail "cpack of the newer version"
newer="$work/newer/Todo-$newer_version-win64.exe"
[ -f "$newer" ] || fail "no installer of the newer version in $work/newer"
uninstall_key='HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall\Todo'
settings_key='HKCU\Software\todo-queues\Todo'
registry_value() { wine reg query "$1" /v "$2" 2>/dev/null | tr -d '\r' | awk -v name="$2" '$1 == name { print $3 }'; }
wine reg query "$settings_key" >/dev/null 2>&1 || fail "the program left no settings in $settings_key"
settings_before=$(wine reg query "$settings_key" /s 2>/dev/null | tr -d '\r')
box_before=$(sha256sum <"$box")

start_program
# The running program's file cannot be replaced: the setup must close it.
status=0
wine "$newer" /S || status=$?
[ "$status" -eq 0 ] || fail "the newer installer ended with status $status while Todo ran"
kill -0 "$program" 2>/dev/null && fail "the newer installer left the older Todo running"
[ -f "$programs/Todo.exe" ] || fail "the newer installer put no Todo.exe into $programs"
[ "$(sha256sum <"$box")" = "$box_before" ] || fail "the upgrade changed the box"
[ "$(wine reg query "$settings_key" /s 2>/dev/null | tr -d '\r')" = "$settings_before" ] ||
  fail "the upgrade changed the settings"
[ "$(find "$users" -path '*Start Menu/Programs/Todo.lnk' | wc -l)" -eq 1 ] ||
  fail "not exactly one Start-menu entry after the upgrade"
[ "$(registry_value "$uninstall_key" DisplayVersion)" = "$newer_version" ] ||
  fail "Settings > Apps does not show version $newer_version: $(wine reg query "$uninstall_key" 2>&1)"
entries=$(wine reg query 'HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall' /s 2>/dev/null |
  tr -d '\r' | grep -c 'DisplayName.*REG_SZ.*Todo$' || true)
[ "$entries" -eq 1 ] || fail "$entries entries for Todo in Settings > Apps, not one"
wine reg query 'HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\Todo' >/dev/null 2>&1 &&
  fail "an entry for all users appeared beside the user's"
start_program
dump | grep -q 'Buy bread on the way home' || fail "the item is gone after the upgrade: $(dump)"
echo "ok   version $newer_version replaced the running Todo in place; box, settings, one Start-menu entry and one Settings > Apps entry kept"

# A Todo that will not close: its window is kept busy answering nothing,
# which the setup sees as the user keeping it open.
kill -STOP "$program"
status=0
wine "$newer" /S || status=$?
kill -CONT "$program"
[ "$status" -eq 2 ] || fail "a silent setup over a Todo that stayed open ended with status $status, not 2"
kill -0 "$program" 2>/dev/null || fail "the Todo that was to stay open has gone"
[ "$(sha256sum <"$box")" = "$box_before" ] || fail "a setup that gave up changed the box"
echo "ok   a silent setup over a Todo that stays open ends with status 2 and leaves it running"

kept=$(sha256sum <"$box")
# The uninstaller closes the running program first. It copies itself away
# and runs from there: wait for it.
wine "$programs/Uninstall.exe" /S || true
for _ in $(seq 1 300); do kill -0 "$program" 2>/dev/null || break; sleep 0.1; done
kill -0 "$program" 2>/dev/null && fail "the uninstaller left Todo running"
for _ in $(seq 1 300); do [ -e "$programs" ] || break; sleep 0.1; done
[ ! -e "$programs/Todo.exe" ] || fail "the uninstaller left Todo.exe"
[ ! -e "$programs" ] || fail "the uninstaller left $(find "$programs" | tail -n +2 | head)"
find "$users" -path '*Start Menu/Programs/Todo.lnk' | grep -q . && fail "the Start-menu entry stayed"
[ -f "$box" ] && [ "$(sha256sum <"$box")" = "$kept" ] || fail "the uninstaller changed or removed the box"
echo "ok   the uninstaller removed the program and kept Documents\\phonebox.tesk"
