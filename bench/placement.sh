#!/usr/bin/env bash
# Placement check: builds the benchmark with the sorting code shifted by 0, 16, 32 and 48 bytes
# (padding linked in front of it), with and without the 64-byte alignment of the sorting code,
# and times the same counted routines in every binary, interleaved, pinned to one CPU. Without
# the alignment the times of identical code move with its offset; with it they should not.
#
#   bench/placement.sh [WORK_DIR] [ROUNDS]
#
# CPU (default 14) picks the CPU; FILTER the benchmarks (default: sorted and inverted input at
# 10^6 for qui, heao, hea and mero, where placement showed most).
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
work=${1:-/tmp/sortbench-placement}
rounds=${2:-7}
cpu=${CPU:-14}
filter=${FILTER:-'^counted/(qui|hea|heao|mero)/(sor|inv)/1000000/'}
offsets=(0 16 32 48)
mkdir -p "$work"
for align in ON OFF; do
  dir="$work/align-$align"
  cmake -S "$top" -B "$dir" -DCMAKE_BUILD_TYPE=Release -DSORTBENCH_TESTS=OFF \
    -DSORTBENCH_ALIGN_SORT=$align >/dev/null
  for pad in "${offsets[@]}"; do
    cmake -S "$top" -B "$dir" -DSORTBENCH_BENCH_PAD=$pad >/dev/null
    cmake --build "$dir" -j4 --target sortbench-bench >/dev/null
    cp "$dir/bench/sortbench-bench" "$work/bench-$align-$pad"
    # Where the sorting code landed: the address of one of its routines.
    echo "align $align pad $pad: HeapSort at 0x$(nm "$work/bench-$align-$pad" | awk '$3 == "_Z8HeapSortP5ArrayPlS1_" {print $1}')"
  done
done
rm -f "$work"/*.json
for ((r = 0; r < rounds; ++r)); do
  for align in ON OFF; do
    for pad in "${offsets[@]}"; do
      taskset -c "$cpu" "$work/bench-$align-$pad" --benchmark_filter="$filter" \
        --benchmark_out="$work/$align-$pad-$r.json" --benchmark_out_format=json >/dev/null 2>&1
    done
  done
done
/usr/bin/python3 - "$work" "$rounds" "${offsets[@]}" <<'PY'
import json, statistics, sys
work, rounds, offsets = sys.argv[1], int(sys.argv[2]), sys.argv[3:]
for align in ("ON", "OFF"):
    times = {}
    for pad in offsets:
        for r in range(rounds):
            with open("%s/%s-%s-%d.json" % (work, align, pad, r)) as f:
                for b in json.load(f)["benchmarks"]:
                    name = b["run_name"].split("/min_time")[0]
                    times.setdefault(name, {}).setdefault(pad, []).append(b["real_time"])
    # The minimum as well: interference from other work on the machine only ever adds time.
    for what, pick in (("median", statistics.median), ("minimum", min)):
        print("alignment %s, %s ms at offsets %s, largest / smallest"
              % (align, what, " ".join(offsets)))
        for name in sorted(times):
            values = [pick(times[name][pad]) for pad in offsets]
            print("  %-24s %s  %.3f" % (name, " ".join("%7.2f" % v for v in values),
                                        max(values) / min(values)))
PY
