#!/usr/bin/env bash
# Fails on any qmllint warning in the program's QML (the tests' QML is not
# checked). Usage: scripts/check-qml.sh BUILD_DIR
#
# BUILD_DIR is a build of the program: qmllint reads the QML module "Todo"
# there, its type description (todo_ui.qmltypes, which says what QML sees of
# the C++ types) and its copies of the QML files, so build first.
set -euo pipefail
cd "$(dirname "$0")/.."

if [ $# -ne 1 ]; then
  echo "usage: $0 BUILD_DIR" >&2
  exit 2
fi
build=$1
module=$build/app/Todo
if [ ! -f "$module/todo_ui.qmltypes" ]; then
  echo "no QML module in $module: build the program in $build first" >&2
  exit 2
fi

qmllint=${QMLLINT:-/usr/lib/qt6/bin/qmllint}
files=()
while IFS= read -r -d '' file; do
  files+=("$file")
done < <(git ls-files -z 'app/*.qml' ':!:app/tests/*')

# qmllint fails on warnings; its notes ("Info:", such as an unused import)
# do not count. The output is kept whole: each warning comes with its line.
output=$("$qmllint" -I "$build/app" "${files[@]}" 2>&1) && status=0 || status=$?
warnings=$(grep -c '^Warning' <<<"$output" || true)
if [ "$status" -ne 0 ] || [ "$warnings" -ne 0 ]; then
  echo "$output"
  echo "qmllint: $warnings warning(s) in the program's QML (see docs/app.md, \"QML lint\")" >&2
  exit 1
fi
echo "qmllint: ${#files[@]} QML files, no warnings"
