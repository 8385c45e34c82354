#!/usr/bin/env bash
# Builds the application and its benchmarks (Release, in build/bench-app)
# and runs both: the write path of the home screen's operations over a box
# of 10 queues x 200 items, and the time to the first frame of the program
# against an empty Qt Quick window and a Material window with one text.
#
#   bench/run-app.sh [--iterations N] [--runs R] [--dir PATH] [--json-only]
#
# --iterations: timed operations per kind (default 1000); --runs: starts of
# each program (default 10); --dir: where the temporary box files go.
# Prints a table per measurement, then one JSON line per figure; progress
# goes to standard error.
set -euo pipefail
cd "$(dirname "$0")/.."

build=build/bench-app
jobs=${JOBS:-2}

write_args=()
frame_args=()
json_only=0
while [ $# -gt 0 ]; do
  case "$1" in
    --iterations) write_args+=(--iterations "$2"); shift 2 ;;
    --runs) frame_args+=(--runs "$2"); shift 2 ;;
    --dir) write_args+=(--dir "$2"); frame_args+=(--dir "$2"); shift 2 ;;
    --json-only) write_args+=(--json-only); frame_args+=(--json-only); json_only=1; shift ;;
    *) echo "usage: bench/run-app.sh [--iterations N] [--runs R] [--dir PATH] [--json-only]" >&2; exit 2 ;;
  esac
done

cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DTESK_BUILD_BENCH=ON \
  -DTESK_BENCH_COMPARE=OFF -DBUILD_TESTING=OFF -DTESK_BUILD_TOOLS=OFF -DTODO_BUILD_APP=ON >/dev/null
cmake --build "$build" -j "$jobs" --target todo_write_bench first_frame_bench >&2

# The machine's load goes with the figures: timings on a busy machine vary.
if [ "$json_only" -eq 0 ]; then echo "load:$(uptime)"; echo; fi
"$build/bench/app/todo_write_bench" "${write_args[@]}"
[ "$json_only" -eq 0 ] && echo
"$build/bench/app/first_frame_bench" "${frame_args[@]}"
