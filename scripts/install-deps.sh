#!/usr/bin/env bash
# Installs every Debian package the build, the application and the tests
# need. Safe to run again: packages already present are left alone.
#
#   --bench   also install the peer stores the comparison benchmark
#             (bench/compare) measures against; nothing else links them.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config
  googletest libgtest-dev libgmock-dev libbenchmark-dev
  clang libclang-rt-14-dev
  g++-mingw-w64-x86-64-posix wine wine64
  nlohmann-json3-dev zlib1g-dev
  qt6-base-dev qt6-declarative-dev
  qml6-module-qtquick qml6-module-qtquick-controls qml6-module-qtquick-templates
  qml6-module-qtquick-layouts qml6-module-qtquick-window qml6-module-qtqml
  qml6-module-qtqml-models qml6-module-qtqml-workerscript qml6-module-qttest
  qt6-tools-dev qt6-l10n-tools
  fonts-texgyre xvfb xauth
)

BENCH_PACKAGES=(
  libleveldb-dev liblmdb-dev libsqlite3-dev librocksdb-dev
)

for arg in "$@"; do
  case "$arg" in
    --bench) packages+=("${BENCH_PACKAGES[@]}") ;;
    *) echo "usage: $0 [--bench]" >&2; exit 2 ;;
  esac
done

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
