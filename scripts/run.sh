#!/usr/bin/env bash
# Builds everything and starts the application.
set -euo pipefail
cd "$(dirname "$0")/.."

./scripts/install-deps.sh

cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTODO_BUILD_APP=ON
cmake --build build/release -j "$(nproc)"

if [ -x build/release/app/todo ]; then
  exec build/release/app/todo
else
  echo "The application is not there yet: only the engine and its tools were built."
fi
