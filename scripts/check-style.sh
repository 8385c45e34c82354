#!/usr/bin/env bash
# Fails on any C++ file that .clang-format would change. Prints the files
# and, for each, what the formatter would make of it.
set -euo pipefail
cd "$(dirname "$0")/.."

status=0
while IFS= read -r -d '' file; do
  if ! clang-format --style=file --dry-run --Werror "$file" 2>/dev/null; then
    echo "not formatted: $file (run: clang-format -i $file)"
    clang-format --style=file "$file" | diff -u "$file" - || true
    status=1
  fi
done < <(git ls-files -z '*.cpp' '*.h')
exit $status
