#!/usr/bin/env bash
# Checks the Debian package made from a release build: validates the desktop
# entry and the AppStream metadata, builds the package with CPack, installs
# it with apt-get, starts the installed program offscreen with a temporary
# home until it has written its box, and removes the package again.
#
#   scripts/test-package.sh [BUILD_DIR]        default build/release
#
# The build directory must hold a finished build (cmake --preset release).
set -euo pipefail
cd "$(dirname "$0")/.."

build=${1:-build/release}
id=org.todoqueues.Todo
package=todo-queues

if [ "$(id -u)" -eq 0 ]; then
  as_root=()
else
  as_root=(sudo)
fi

desktop-file-validate "$build/packaging/$id.desktop"
appstreamcli validate --no-net "$build/packaging/$id.metainfo.xml"

rm -f "$build/$package"_*.deb
(cd "$build" && cpack -G DEB >/dev/null)
debs=("$build/$package"_*.deb)
deb=$(realpath "${debs[0]}")
echo "package: $(basename "$deb")"
dpkg-deb --field "$deb" Depends

work=$(mktemp -d)
program=""
cleanup() {
  if [ -n "$program" ]; then kill "$program" 2>/dev/null || true; fi
  DEBIAN_FRONTEND=noninteractive "${as_root[@]}" apt-get remove -y -qq "$package" >/dev/null 2>&1 || true
  rm -rf "$work"
}
trap cleanup EXIT

DEBIAN_FRONTEND=noninteractive "${as_root[@]}" apt-get install -y -qq --reinstall \
  --no-install-recommends "$deb" >/dev/null

fail() {
  echo "FAIL: $*"
  if [ -f "$work/log" ]; then cat "$work/log"; fi
  exit 1
}

# --help and --version need no window system and touch no file.
version=$(env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM HOME="$work/none" \
  "$package" --version) || fail "$package --version"
[ "$version" = "Todo $(dpkg-deb --field "$deb" Version)" ] || fail "$package --version printed '$version'"
env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM HOME="$work/none" "$package" --help >/dev/null \
  || fail "$package --help"
[ ! -e "$work/none" ] || fail "$package --help or --version touched the home folder"
tesk --version >/dev/null || fail "tesk --version"

# The licence is where Debian keeps it, and the metadata names it.
copyright=/usr/share/doc/$package/copyright
grep -q '^Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' "$copyright" \
  || fail "$copyright is missing or not machine-readable"
grep -q '^License: MIT$' "$copyright" || fail "$copyright does not state the MIT licence"
grep -q '<project_license>MIT</project_license>' "/usr/share/metainfo/$id.metainfo.xml" \
  || fail "the AppStream metadata states no project licence"

# The first start creates the box in the documents folder of a new home and
# writes the first queue into it.
home="$work/home"
mkdir -p "$home"
HOME="$home" XDG_CONFIG_HOME="$home/.config" XDG_DATA_HOME="$home/.local/share" \
  QT_QPA_PLATFORM=offscreen "$package" >"$work/log" 2>&1 &
program=$!
box="$home/Documents/phonebox.tesk"
for _ in $(seq 1 300); do
  if [ -s "$box" ]; then break; fi
  kill -0 "$program" 2>/dev/null || fail "the installed program ended early"
  sleep 0.1
done
[ -s "$box" ] || fail "the installed program did not write $box within 30 s"
sleep 1
kill -0 "$program" 2>/dev/null || fail "the installed program ended early"
kill "$program"
wait "$program" 2>/dev/null || true
program=""
tesk dump "$box" | grep -q '"General"' || fail "the box holds no queue \"General\""

DEBIAN_FRONTEND=noninteractive "${as_root[@]}" apt-get remove -y -qq "$package" >/dev/null
hash -r
if dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" ||
    command -v "$package" >/dev/null; then
  fail "$package is still installed after apt-get remove"
fi
echo "ok   $package installed, started, wrote its box and was removed again"
