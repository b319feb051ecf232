#!/usr/bin/env bash
# Makes the traces and pages of counting.md's worked examples again from a build, into OUT_DIR
# (default: beside this script, over the committed ones):
#
#   docs/traces/remake.sh BUILD_DIR [OUT_DIR]
set -euo pipefail
build=$(cd "$1" && pwd)
here=$(cd "$(dirname "$0")" && pwd)
cd "${2:-$here}"
make() {  # name, method, values
  "$build/sortbench-trace" "$2" --values "$3" >"$1.json"
  "$build/sortbench-report" --trace "$1.json" --html "$1.html"
}
make qui-1-2 qui 1,2
make quio-sorted-21 quio "$(seq -s, 0 20)"
make hea-2-1 hea 2,1
make heao-2-1 heao 2,1
make mer-sorted-10 mer "$(seq -s, 0 9)"
make mero-sorted-10 mero "$(seq -s, 0 9)"
