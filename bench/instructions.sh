#!/usr/bin/env bash
# Instructions executed by each counted routine and its uncounted form on the same data, from
# callgrind (valgrind), for every method and arrangement: unlike times, these do not depend on
# the machine's load. The random arrangements come from one fixed seed, so they are the same on
# every run.
#
#   bench/instructions.sh BUILD_DIR [SIZE]     (default size 10^6)
set -euo pipefail
build=$1
n=${2:-1000000}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
echo "method arrangement size counted uncounted ratio"
for m in qui quio hea heao mer mero; do
  case $m in
    qui) name=QuickSort ;; quio) name=QuickSortO ;; hea) name=HeapSort ;;
    heao) name=HeapSortO ;; mer) name=MergeSort ;; mero) name=MergeSortO ;;
  esac
  for a in sor ran als inv; do
    valgrind --tool=callgrind --callgrind-out-file="$work/out" \
      "$build/bench/sortbench-sort-pairs" $m $a "$n" >/dev/null 2>&1
    inclusive=$(callgrind_annotate --inclusive=yes "$work/out")
    counted=$(grep -E ":${name}\(Array" <<<"$inclusive" | head -1 | awk '{gsub(",", "", $1); print $1}')
    uncounted=$(grep -E ":${name}Uncounted\(Array" <<<"$inclusive" | head -1 | awk '{gsub(",", "", $1); print $1}')
    echo "$m $a $n $counted $uncounted $(awk "BEGIN {printf \"%.3f\", $counted / $uncounted}")"
  done
done
