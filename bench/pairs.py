#!/usr/bin/env python3
"""What the counting costs, measured in pairs: for every method and arrangement, sorts one
generated array with the counted routine and its uncounted form in turn, REPS times with the
order alternating (sortbench-sort-pairs), pinned to one CPU, and prints the median and range of
the per-pair ratios counted / uncounted, the median's 95% confidence interval, and the median CPU
time of the counted sort. A pair's two sorts run back to back on the same data, so a slow spell
of a shared machine moves both.

Each cell's verdict against --limit (default 1.02) says what its pairs can tell: "within" when
the whole interval lies at or below the limit, "above" when it lies above it, "unresolved" when
it straddles it (more pairs narrow it). The interval is distribution-free (order statistics of
the ratios, binomial coverage), so the tails of a shared machine do not distort it.

  bench/pairs.py BUILD_DIR [--cpu 9] [--reps 15] [--sizes 1000000 10000000]
                 [--methods qui ...] [--arrangements sor ...] [--against independent]
                 [--limit 1.02]

--against independent times the counted routine against an independent uncounted twin written
apart from the program's templates (sortbench-independent-pairs) instead of its own uncounted
form.

The methods and arrangements default to all of the program's own (sortbench-sort-pairs
--codes). The random arrangements come from one fixed seed, so they are the same on every run and
in every build.
"""
import argparse
import math
import os
import statistics
import subprocess
import sys


def median_interval(ordered, coverage=0.95):
    """The order statistics ordered[k] and ordered[n - 1 - k] that bracket the population's
    median with at least coverage: the largest k with 2 P(X <= k) <= 1 - coverage for X the
    number of values below the median, binomial(n, 1/2); the extremes when n is too small."""
    n = len(ordered)
    k = 0
    below = math.comb(n, 0) / 2 ** n
    while k + 1 < n // 2 and 2 * (below + math.comb(n, k + 1) / 2 ** n) <= 1 - coverage:
        k += 1
        below += math.comb(n, k) / 2 ** n
    return ordered[k], ordered[n - 1 - k]


def verdict(interval, limit):
    if interval[1] <= limit:
        return "within"
    if interval[0] > limit:
        return "above"
    return "unresolved"


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("build")
    parser.add_argument("--cpu", default="9")
    parser.add_argument("--reps", type=int, default=15)
    parser.add_argument("--sizes", nargs="+", default=["1000000", "10000000"])
    parser.add_argument("--methods", nargs="+")
    parser.add_argument("--arrangements", nargs="+")
    parser.add_argument("--against", choices=["twin", "independent"], default="twin")
    parser.add_argument("--limit", type=float, default=1.02)
    args = parser.parse_args()
    target = "sortbench-sort-pairs" if args.against == "twin" else "sortbench-independent-pairs"
    pairs = os.path.join(args.build, "bench", target)
    if not os.access(pairs, os.X_OK):
        sys.exit("no %s: build the target %s first" % (pairs, target))
    codes = subprocess.run([pairs, "--codes"], capture_output=True, text=True, check=True)
    methods, arrangements = (line.split() for line in codes.stdout.splitlines())
    methods = args.methods or methods
    arrangements = args.arrangements or arrangements
    print("| method | arrangement | size | counted / %s, median (range) | 95%% interval | "
          "vs %.3f | counted ms |" % (args.against, args.limit))
    print("| --- | --- | --- | --- | --- | --- | --- |")
    cells = []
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
                median = statistics.median(ratios)
                interval = median_interval(ratios)
                cells.append((median, interval, verdict(interval, args.limit)))
                print("| %s | %s | %s | %.3f (%.3f–%.3f) | %.3f–%.3f | %s | %.2f |" % (
                    method, arrangement, size, median, ratios[0], ratios[-1], interval[0],
                    interval[1], cells[-1][2], statistics.median(counted) / 1e6), flush=True)
    medians = sorted(cell[0] for cell in cells)
    widths = sorted((cell[1][1] - cell[1][0]) / 2 for cell in cells)
    print()
    print("%d cells: medians %.3f–%.3f (median %.3f), %d above %.3f; verdicts: %d within, "
          "%d above, %d unresolved; median half-width of the intervals %.3f" % (
              len(cells), medians[0], medians[-1], statistics.median(medians),
              sum(m > args.limit for m in medians), args.limit,
              sum(cell[2] == "within" for cell in cells),
              sum(cell[2] == "above" for cell in cells),
              sum(cell[2] == "unresolved" for cell in cells), statistics.median(widths)))


if __name__ == "__main__":
    main()
