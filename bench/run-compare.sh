#!/usr/bin/env bash
# Builds the comparison of the engine with peer stores (Release, in
# build/bench) and runs it.
#
#   bench/run-compare.sh [N ...] [--runs R] [--engines a,b,...] [--dir PATH]
#                        [--rss-n N] [--json-only]
#
# Without N it runs N = 100000 and N = 1000000. Engines: tesk, tesk-await,
# leveldb, rocksdb, lmdb, sqlite, std-map, append-log. The peer libraries
# come from `scripts/install-deps.sh --bench`. Prints a table per N, then one
# JSON line per figure; progress goes to standard error.
set -euo pipefail
cd "$(dirname "$0")/.."

./scripts/install-deps.sh --bench

build=build/bench
jobs=${JOBS:-2}

cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DTESK_BUILD_BENCH=ON \
  -DBUILD_TESTING=OFF -DTESK_BUILD_TOOLS=OFF -DTODO_BUILD_APP=OFF >/dev/null
cmake --build "$build" -j "$jobs" --target compare_bench

# Numbers that are not the value of an option are sizes.
has_size=0
previous=""
for arg in "$@"; do
  case "$previous" in
    --runs | --engines | --dir | --rss-n) ;;
    *) [[ "$arg" =~ ^[0-9]+$ ]] && has_size=1 ;;
  esac
  previous="$arg"
done
if [ "$has_size" -eq 0 ]; then
  set -- 100000 1000000 "$@"
fi

exec "$build/bench/compare/compare_bench" "$@"
