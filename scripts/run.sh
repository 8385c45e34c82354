#!/usr/bin/env bash
# Builds the program alone (no tool, no tests) and starts it. Installs only
# the packages that building and running it need.
set -euo pipefail
cd "$(dirname "$0")/.."

./scripts/install-deps.sh --run

cmake --preset app >/dev/null
cmake --build --preset app -j "$(nproc)"

exec build/app/app/todo "$@"
