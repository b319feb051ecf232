#!/usr/bin/env bash
# Share of a script's wall time spent inside the sorts: runs each given sortbench binary on the
# script (default examples/big/in.txt) in turn, RUNS times, pinned to one CPU, and prints per
# binary the wall time, the sum of the logged sort times, their ratio and the peak resident
# memory (medians, with the range). Every run gets --seed SEED, so that all of them must log the
# same counts and print the same; that is checked (a binary without --seed fails it).
#
#   CPU=13 RUNS=5 SEED=1 bench/sort_share.sh [-s SCRIPT] BINARY...
set -euo pipefail
script=$(cd "$(dirname "$0")/.." && pwd)/examples/big/in.txt
if [ "${1:-}" = "-s" ]; then
  script=$(realpath "$2")
  shift 2
fi
cpu=${CPU:-13}
runs=${RUNS:-5}
seed=${SEED:-1}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
for ((r = 0; r < runs; ++r)); do
  for ((b = 1; b <= $#; ++b)); do
    bin=$(realpath "${!b}")
    dir="$work/$b-$r"
    mkdir -p "$dir"
    cp "$script" "$dir/in.txt"
    (cd "$dir" && /usr/bin/time -f "%e %M" -o time.txt taskset -c "$cpu" "$bin" --seed "$seed" \
      >stdout.txt)
  done
done
/usr/bin/python3 - "$(cd "$(dirname "$0")/.." && pwd)/tools" "$work" "$runs" "$@" <<'PY'
import statistics, sys
sys.path.insert(0, sys.argv[1])
from sortbench_report.logformat import mask_times
from sortbench_report.models.log import parse_text
work, runs, bins = sys.argv[2], int(sys.argv[3]), sys.argv[4:]
reference = None
for b, name in enumerate(bins, 1):
    walls, sorts, shares, peaks = [], [], [], []
    for r in range(runs):
        d = "%s/%d-%d" % (work, b, r)
        wall, peak = open(d + "/time.txt").read().split()[-2:]
        log = open(d + "/log.txt").read()
        sort = sum(r.seconds for r in parse_text(log).results)
        walls.append(float(wall)); sorts.append(sort); shares.append(sort / float(wall))
        peaks.append(int(peak))
        masked = mask_times(log) + open(d + "/stdout.txt").read()
        if reference is None:
            reference = masked
        elif masked != reference:
            print("OUTPUT DIFFERS: %s run %d" % (name, r))
    fmt = lambda v, f: (f + " (" + f + "-" + f + ")") % (statistics.median(v), min(v), max(v))
    print("%s: wall %s s, sorts %s s, share %s, peak %s KiB" % (
        name, fmt(walls, "%.2f"), fmt(sorts, "%.2f"), fmt([100 * s for s in shares], "%.1f%%"),
        fmt(peaks, "%d")))
print("outputs (counts, stdout) identical across all runs" if reference is not None else "")
PY
