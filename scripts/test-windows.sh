#!/usr/bin/env bash
# Cross-builds the engine, its tests and the tesk tool for Windows x86-64
# with MinGW-w64 and runs the engine's tests under Wine, in a Wine prefix
# of its own that is removed afterwards.
#
# Environment: WINDOWS_BUILD_DIR (default build/windows), JOBS (default 2).
set -euo pipefail
cd "$(dirname "$0")/.."

build=${WINDOWS_BUILD_DIR:-build/windows}
jobs=${JOBS:-2}

# The "windows" configuration of CMakePresets.json, in the build directory
# chosen here.
cmake --preset windows -B "$build" >/dev/null
cmake --build "$build" -j "$jobs"

prefix=$(mktemp -d)
cleanup() {
  WINEPREFIX="$prefix" wineserver -k >/dev/null 2>&1 || true
  rm -rf "$prefix"
}
trap cleanup EXIT
export WINEPREFIX="$prefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="

# Making the prefix prints a few lines about its configuration.
wineboot --init >/dev/null 2>&1 || true
# One process for the whole suite: the tests that need a second process
# start the test program again themselves.
wine "$build/tesk/tesk_tests.exe" --gtest_brief=1
# The tool's own tests drive it through a POSIX shell; its conversions
# between UTF-8 and UTF-16, which only Windows has, run here.
wine "$build/tesk/tools/tesk_tool_tests.exe" --gtest_brief=1 --gtest_filter='WindowsTextTest.*'
