#!/usr/bin/env python3
"""What the counting costs, measured in pairs: for every method and arrangement, sorts one
generated array with the counted routine and its uncounted form in turn, REPS times with the
order alternating (sortbench-sort-pairs), pinned to one CPU, and prints the median and range of
the per-pair ratios counted / uncounted and the median CPU time of the counted sort. A pair's
two sorts run back to back on the same data, so a slow spell of a shared machine moves both.

  bench/pairs.py BUILD_DIR [--cpu 9] [--reps 15] [--sizes 1000000 10000000]
                 [--methods qui ...] [--arrangements sor ...] [--against independent]

--against independent times the counted routine against an independent uncounted twin written
apart from the program's templates (sortbench-independent-pairs) instead of its own uncounted
form.

The methods and arrangements default to all of the program's own (sortbench-sort-pairs
--codes). The random arrangements come from one fixed seed, so they are the same on every run and
in every build.
"""
import argparse
import os
import statistics
import subprocess
import sys


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("build")
    parser.add_argument("--cpu", default="9")
    parser.add_argument("--reps", type=int, default=15)
    parser.add_argument("--sizes", nargs="+", default=["1000000", "10000000"])
    parser.add_argument("--methods", nargs="+")
    parser.add_argument("--arrangements", nargs="+")
    parser.add_argument("--against", choices=["twin", "independent"], default="twin")
    args = parser.parse_args()
    target = "sortbench-sort-pairs" if args.against == "twin" else "sortbench-independent-pairs"
    pairs = os.path.join(args.build, "bench", target)
    if not os.access(pairs, os.X_OK):
        sys.exit("no %s: build the target %s first" % (pairs, target))
    codes = subprocess.run([pairs, "--codes"], capture_output=True, text=True, check=True)
    methods, arrangements = (line.split() for line in codes.stdout.splitlines())
    methods = args.methods or methods
    arrangements = args.arrangements or arrangements
    print("| method | arrangement | size | counted / %s, median (range) | counted ms |" % args.against)
    print("| --- | --- | --- | --- | --- |")
    for size in args.sizes:
        for method in methods:
            for arrangement in arrangements:
                run = subprocess.run(
                    ["taskset", "-c", args.cpu, pairs, method, arrangement, size,
                     str(args.reps)],
                    capture_output=True, text=True, check=True)
                times = [int(v) for v in run.stdout.split()]
                counted, twin = times[0::2], times[1::2]
                ratios = sorted(c / t for c, t in zip(counted, twin))
                print("| %s | %s | %s | %.3f (%.3f–%.3f) | %.2f |" % (
                    method, arrangement, size, statistics.median(ratios), ratios[0],
                    ratios[-1], statistics.median(counted) / 1e6), flush=True)


if __name__ == "__main__":
    main()
