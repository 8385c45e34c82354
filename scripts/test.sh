#!/usr/bin/env bash
# Builds everything and runs every test: the style checks; the release build with warnings as
# errors and its tests; the engine installed as a package, with an example
# program built against it; the Debian package made from that build, installed,
# started once and removed again, with its desktop entry and metadata
# validated; the engine again under AddressSanitizer and
# UndefinedBehaviorSanitizer; the engine's fuzz targets for about a minute
# each; the engine built for Windows with its tests run under Wine; and,
# when the Qt for Windows has been built, the program for Windows: its
# tests under Wine, its installer, and a first start of the installed
# program.
set -euo pipefail
cd "$(dirname "$0")/.."

./scripts/install-deps.sh

jobs=$(nproc)

echo "== style: C++ formatting =="
./scripts/check-style.sh

echo "== release build and tests =="
cmake --preset release
cmake --build --preset release -j "$jobs"

echo "== style: QML lint =="
./scripts/check-qml.sh build/release

echo "== release tests =="
ctest --preset release -j "$jobs"

echo "== engine installed as a package, an example program built against it =="
./scripts/test-install.sh build/release

echo "== Debian package: build, install, start, remove =="
./scripts/test-package.sh build/release

echo "== engine under AddressSanitizer and UndefinedBehaviorSanitizer =="
cmake --preset asan
cmake --build --preset asan -j "$jobs"
ctest --preset asan -j "$jobs"

echo "== fuzzing: each target about a minute, fixed seed =="
FUZZ_BUILD_DIR=build/fuzz JOBS="$jobs" ./scripts/fuzz.sh 60

echo "== Windows build, engine tests under Wine =="
WINDOWS_BUILD_DIR=build/windows JOBS="$jobs" ./scripts/test-windows.sh

# The program for Windows needs a Qt for Windows, which takes hours to
# build: this stage runs when scripts/build-qt-windows.sh has made it, or
# when an archive of it made by its --pack lies in ../shared/qt-windows/
# (only one of the current version, options and patches: its name says so).
source scripts/qt-windows-env.sh
qt_windows_archive=../shared/qt-windows/$qt_windows_archive_name
if [ ! -f "$qt_windows_stamp" ] && [ -f "$qt_windows_archive" ]; then
  echo "== Qt for Windows: unpacking $qt_windows_archive into $qt_windows_cache =="
  qt_windows_unpack "$qt_windows_archive" || true
fi
if [ -f "$qt_windows_stamp" ]; then
  echo "== Windows program: build, tests under Wine, installer, tried as a user =="
  WINDOWS_APP_BUILD_DIR=build/windows-app JOBS="$jobs" ./scripts/test-windows-app.sh
else
  echo "== Windows program: SKIPPED, no Qt for Windows in $qt_windows_prefix" \
    "and no $qt_windows_archive (run scripts/build-qt-windows.sh, then" \
    "scripts/test-windows-app.sh) =="
fi
