#!/usr/bin/env bash
# Builds everything and runs every test: the normal build, the engine again
# under AddressSanitizer and UndefinedBehaviorSanitizer, the engine's fuzz
# targets for about a minute each, and the engine built for Windows with its
# tests run under Wine.
set -euo pipefail
cd "$(dirname "$0")/.."

./scripts/install-deps.sh

jobs=$(nproc)

echo "== build and test =="
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTODO_BUILD_APP=ON
cmake --build build/release -j "$jobs"
(cd build/release && QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j "$jobs")

echo "== engine under AddressSanitizer and UndefinedBehaviorSanitizer =="
cmake -S . -B build/asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DTESK_SANITIZE=ON -DTODO_BUILD_APP=OFF
cmake --build build/asan -j "$jobs"
(cd build/asan && ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 \
  UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 ctest --output-on-failure -j "$jobs")

echo "== fuzzing: each target about a minute, fixed seed =="
FUZZ_BUILD_DIR=build/fuzz JOBS="$jobs" ./scripts/fuzz.sh 60

echo "== Windows build, engine tests under Wine =="
WINDOWS_BUILD_DIR=build/windows JOBS="$jobs" ./scripts/test-windows.sh
