#!/usr/bin/env bash
# Checks the engine as an installed package: installs its component
# (headers, static library, CMake package) from a finished build into a
# temporary prefix, builds the example program against that prefix alone,
# with the source tree out of its reach, and runs it.
#
#   scripts/test-install.sh [BUILD_DIR]        default build/release
#
# Also fails when the installed headers include anything that is not
# installed, or when an internal header of the engine was installed.
set -euo pipefail
cd "$(dirname "$0")/.."

build=${1:-build/release}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
prefix=$work/prefix

cmake --install "$build" --component tesk_dev --prefix "$prefix" >/dev/null

# Only the public headers: every header there is one of tesk/include, and
# every include in them names a header that was installed or a standard one.
expected=$(cd tesk/include && find tesk -name '*.h' | sort)
installed=$(cd "$prefix/include" && find . -name '*.h' | sed 's|^\./||' | sort)
if [ "$expected" != "$installed" ]; then
  echo "installed headers differ from tesk/include:" >&2
  diff <(echo "$expected") <(echo "$installed") >&2 || true
  exit 1
fi
missing=0
while IFS= read -r included; do
  if [ ! -f "$prefix/include/$included" ]; then
    echo "an installed header includes \"$included\", which is not installed" >&2
    missing=1
  fi
done < <(grep -rhoE '^#include "[^"]+"' "$prefix/include" | sed -E 's/#include "(.*)"/\1/' | sort -u)
[ "$missing" -eq 0 ]

# The example is copied out of the tree, so that nothing in it can reach the
# engine's sources.
cp -r examples/put_get "$work/example"
cmake -S "$work/example" -B "$work/example-build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_PREFIX_PATH="$prefix" >/dev/null
cmake --build "$work/example-build" >/dev/null
"$work/example-build/tesk_put_get"
