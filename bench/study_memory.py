#!/usr/bin/env python3
"""The peak resident memory of a sortbench.study worker, against the largest array.

For each size, a study of the six methods on ran (SEEDS seeds) runs on a local pool of two
workers, in a fresh interpreter so that nothing else it ran counts; the pool's workers are
its only children, so RUSAGE_CHILDREN's peak is the largest worker's. Printed per size: that
peak, the array's bytes, and what is left after two arrays (the array and one scratch block):
the overhead, which a forked worker starts with (the interpreter, NumPy, pandas and the
module, as the study's own process holds them when it forks). The sizes are interleaved over
ROUNDS rounds; medians and ranges. Pin it: taskset -c 9,10 ...

  PYTHONPATH=build/tools/python /usr/bin/python3 bench/study_memory.py [--sizes 100000 10000000]
      [--seeds 2] [--rounds 3]
"""
import argparse
import json
import statistics
import subprocess
import sys

_ONE_STUDY = r"""
import json, resource, sys
import sortbench
size, seeds = int(sys.argv[1]), int(sys.argv[2])
import pandas  # the study imports it before it forks: part of what a worker starts with
start = resource.getrusage(resource.RUSAGE_SELF).ru_maxrss
table = sortbench.study(sortbench.METHODS, ["ran"], [size], seeds, workers=2, progress=False)
assert len(table) == 6 * seeds
print(json.dumps({"start": start,
                  "worker": resource.getrusage(resource.RUSAGE_CHILDREN).ru_maxrss}))
"""


def one(size, seeds):
    out = subprocess.run([sys.executable, "-c", _ONE_STUDY, str(size), str(seeds)],
                         capture_output=True, text=True, check=True, timeout=3600)
    return json.loads(out.stdout)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--sizes", type=int, nargs="+", default=[100_000, 10_000_000])
    parser.add_argument("--seeds", type=int, default=2)
    parser.add_argument("--rounds", type=int, default=3)
    options = parser.parse_args()
    runs = {size: [] for size in options.sizes}
    for _ in range(options.rounds):
        for size in options.sizes:
            runs[size].append(one(size, options.seeds))
    print("size | worker peak MiB | range | array MiB | peak - 2 arrays MiB | range | "
          "study process at fork MiB")
    for size, got in runs.items():
        array = size * 4 / 2**20
        peaks = [r["worker"] / 1024 for r in got]
        over = [p - 2 * array for p in peaks]
        starts = [r["start"] / 1024 for r in got]
        print(f"{size} | {statistics.median(peaks):.1f} | {min(peaks):.1f}-{max(peaks):.1f} | "
              f"{array:.1f} | {statistics.median(over):.1f} | {min(over):.1f}-{max(over):.1f} | "
              f"{statistics.median(starts):.1f}")


if __name__ == "__main__":
    main()
