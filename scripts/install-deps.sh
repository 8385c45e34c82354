#!/usr/bin/env bash
# Installs the Debian packages the project needs. Safe to run again:
# packages already present are left alone.
#
#   (no option)    everything the tests need: the program's build, the test
#                  frameworks, clang and libFuzzer, the Windows cross
#                  compiler and Wine, and the packaging checks
#   --run          only what building and running the program needs
#   --bench        also the peer stores the comparison benchmark
#                  (bench/compare) measures against; nothing else links them
#   --screenshot   also the virtual display and image tools of
#                  scripts/screenshot.sh
#   --qt-windows   only what scripts/build-qt-windows.sh needs to build Qt
#                  for Windows (the compilers and Debian's shader baker)
#   --windows-app  only what scripts/test-windows-app.sh needs: the
#                  compilers, Wine, the installer maker, a virtual display
set -euo pipefail

# Building and running the program. The qml6-module-* packages do not
# depend on each other: each module the screen imports is named.
RUN_PACKAGES=(
  build-essential cmake ninja-build pkg-config
  qt6-base-dev qt6-declarative-dev
  qml6-module-qtquick qml6-module-qtquick-controls qml6-module-qtquick-templates
  qml6-module-qtquick-layouts qml6-module-qtquick-window qml6-module-qtqml
  qml6-module-qtqml-models qml6-module-qtqml-workerscript
  qt6-tools-dev qt6-l10n-tools
  fonts-texgyre
)

# The tool, the tests, the sanitizer, fuzz and Windows builds, and the
# checks of the Debian package and its desktop files, and the style checks
# (clang-format; qmllint comes with the declarative tools).
TEST_PACKAGES=(
  googletest libgtest-dev libgmock-dev libbenchmark-dev
  clang libclang-rt-14-dev clang-format qt6-declarative-dev-tools
  g++-mingw-w64-x86-64-posix wine wine64
  nlohmann-json3-dev zlib1g-dev
  qml6-module-qttest xvfb xauth xdotool imagemagick
  dpkg-dev file desktop-file-utils appstream
)

BENCH_PACKAGES=(
  libleveldb-dev liblmdb-dev libsqlite3-dev librocksdb-dev
)

QT_WINDOWS_PACKAGES=(
  build-essential cmake ninja-build pkg-config perl python3 xz-utils patch
  g++-mingw-w64-x86-64-posix qt6-shader-baker qt6-shadertools-dev
  qt6-tools-dev qt6-l10n-tools
)

WINDOWS_APP_PACKAGES=(
  cmake ninja-build g++-mingw-w64-x86-64-posix googletest nlohmann-json3-dev
  wine wine64 nsis imagemagick xvfb xauth xdotool x11-utils
)

SCREENSHOT_PACKAGES=(
  xvfb xauth xdotool imagemagick
)

packages=("${RUN_PACKAGES[@]}")
tests=1
for arg in "$@"; do
  case "$arg" in
    --run) tests=0 ;;
    --bench) packages+=("${BENCH_PACKAGES[@]}") ;;
    --screenshot) packages+=("${SCREENSHOT_PACKAGES[@]}") ;;
    --qt-windows) packages=("${QT_WINDOWS_PACKAGES[@]}"); tests=0 ;;
    --windows-app) packages=("${WINDOWS_APP_PACKAGES[@]}"); tests=0 ;;
    *) echo "usage: $0 [--run] [--bench] [--screenshot] [--qt-windows] [--windows-app]" >&2; exit 2 ;;
  esac
done
if [ "$tests" -eq 1 ]; then
  packages+=("${TEST_PACKAGES[@]}")
fi

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

echo "Installing: ${missing[*]}"
if [ "$(id -u)" -eq 0 ]; then
  as_root=()
else
  as_root=(sudo)
fi
"${as_root[@]}" apt-get update -qq
DEBIAN_FRONTEND=noninteractive "${as_root[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
