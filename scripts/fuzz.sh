#!/usr/bin/env bash
# Builds the engine's fuzz targets with clang (libFuzzer, AddressSanitizer,
# UndefinedBehaviorSanitizer) and runs each one for a bounded time with a
# fixed seed, starting from its seed corpus in tesk/fuzz/corpus/. Inputs
# that once crashed a target (tesk/fuzz/regressions/) are replayed first.
# Fails on any finding; findings are kept in BUILD_DIR/findings/. The
# import target reads its input as lines of JSON for `tesk import`.
#
#   scripts/fuzz.sh [SECONDS_PER_TARGET]        default 60
#
# Environment: FUZZ_BUILD_DIR (default build/fuzz), JOBS (default 2).
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=${1:-60}
build=${FUZZ_BUILD_DIR:-build/fuzz}
jobs=${JOBS:-2}
targets=(frames value_reader box import)

cmake --preset fuzz -B "$build" >/dev/null
cmake --build "$build" -j "$jobs" --target "${targets[@]/%/_fuzzer}"

findings="$build/findings"
mkdir -p "$findings"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

status=0
for target in "${targets[@]}"; do
  binary="$build/${target}_fuzzer"
  log="$work/$target.log"

  regressions=(tesk/fuzz/regressions/"$target"/*)
  if [ -e "${regressions[0]}" ]; then
    if ! "$binary" -close_fd_mask=1 "${regressions[@]}" >"$log" 2>&1; then
      echo "FAIL $target: a recorded crash input crashes again"
      tail -n 40 "$log"
      status=1
      continue
    fi
    echo "ok   $target: ${#regressions[@]} recorded crash inputs replayed"
  fi

  mkdir -p "$work/corpus-$target"
  # stdout is closed: the engine prints a line for every damaged box.
  if "$binary" -seed=1 -max_total_time="$seconds" -timeout=20 -rss_limit_mb=2048 \
      -close_fd_mask=1 -print_final_stats=1 -artifact_prefix="$findings/$target-" \
      "$work/corpus-$target" "tesk/fuzz/corpus/$target" >"$log" 2>&1; then
    runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")
    cover=$(grep -o 'cov: [0-9]*' "$log" | tail -n 1)
    echo "ok   $target: ${runs:-?} inputs in ${seconds}s, ${cover:-cov: ?}"
  else
    echo "FAIL $target: finding kept in $findings/"
    tail -n 60 "$log"
    status=1
  fi
done
exit $status
