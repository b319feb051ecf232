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
                 [--limit 1.02] [--save PAIRS.jsonl]
  bench/pairs.py --pool PAIRS.jsonl... [--limit 1.02]

--save appends every cell's pair times to a file, one JSON object per line; --pool reads such
files and judges every cell on all of its pairs together, as if they had come from one run.

--against independent times the counted routine against an independent uncounted twin written
apart from the program's templates (sortbench-independent-pairs) instead of its own uncounted
form.

The methods and arrangements default to all of the program's own (sortbench-sort-pairs
--codes). The random arrangements come from one fixed seed, so they are the same on every run and
in every build.
"""
import argparse
import json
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


def print_header(against, limit):
    print("| method | arrangement | size | counted / %s, median (range) | 95%% interval | "
          "vs %.3f | counted ms |" % (against, limit))
    print("| --- | --- | --- | --- | --- | --- | --- |")


def judge(cell, limit):
    """Prints one cell, (method, arrangement, size, counted times, twin times), and returns its
    median, interval and verdict."""
    method, arrangement, size, counted, twin = cell
    ratios = sorted(c / t for c, t in zip(counted, twin))
    median = statistics.median(ratios)
    interval = median_interval(ratios)
    judged = (median, interval, verdict(interval, limit))
    print("| %s | %s | %s | %.3f (%.3f–%.3f) | %.3f–%.3f | %s | %.2f |" % (
        method, arrangement, size, median, ratios[0], ratios[-1], interval[0], interval[1],
        judged[2], statistics.median(counted) / 1e6), flush=True)
    return judged


def summarize(judged, limit):
    medians = sorted(cell[0] for cell in judged)
    widths = sorted((cell[1][1] - cell[1][0]) / 2 for cell in judged)
    print()
    print("%d cells: medians %.3f–%.3f (median %.3f), %d above %.3f; verdicts: %d within, "
          "%d above, %d unresolved; median half-width of the intervals %.3f" % (
              len(judged), medians[0], medians[-1], statistics.median(medians),
              sum(m > limit for m in medians), limit,
              sum(cell[2] == "within" for cell in judged),
              sum(cell[2] == "above" for cell in judged),
              sum(cell[2] == "unresolved" for cell in judged), statistics.median(widths)))


def pool(paths, limit):
    cells = {}
    against = set()
    for path in paths:
        try:
            with open(path, encoding="utf-8") as saved:
                for number, line in enumerate(saved, 1):
                    try:
                        record = json.loads(line)
                        key = (record["method"], record["arrangement"], record["size"])
                        counted, twin = record["counted"], record["twin"]
                        against.add(record["against"])
                    except (ValueError, KeyError, TypeError):
                        sys.exit("%s:%d: not a line that --save writes" % (path, number))
                    pooled = cells.setdefault(key, ([], []))
                    pooled[0].extend(counted)
                    pooled[1].extend(twin)
        except OSError as error:
            sys.exit("cannot read %s: %s" % (path, error.strerror))
    if not cells:
        sys.exit("no pairs in %s" % ", ".join(paths))
    if len(against) > 1:
        sys.exit("the files pair the counted routines with different twins: %s"
                 % ", ".join(sorted(against)))
    print_header(against.pop(), limit)
    summarize([judge(key + value, limit) for key, value in cells.items()], limit)


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("build", nargs="?")
    parser.add_argument("--cpu", default="9")
    parser.add_argument("--reps", type=int, default=15)
    parser.add_argument("--sizes", nargs="+", default=["1000000", "10000000"])
    parser.add_argument("--methods", nargs="+")
    parser.add_argument("--arrangements", nargs="+")
    parser.add_argument("--against", choices=["twin", "independent"], default="twin")
    parser.add_argument("--limit", type=float, default=1.02)
    parser.add_argument("--save")
    parser.add_argument("--pool", nargs="+")
    args = parser.parse_args()
    if args.pool:
        pool(args.pool, args.limit)
        return
    if args.build is None:
        parser.error("give the build directory, or --pool with saved pairs")
    target = "sortbench-sort-pairs" if args.against == "twin" else "sortbench-independent-pairs"
    pairs = os.path.join(args.build, "bench", target)
    if not os.access(pairs, os.X_OK):
        sys.exit("no %s: build the target %s first" % (pairs, target))
    codes = subprocess.run([pairs, "--codes"], capture_output=True, text=True, check=True)
    methods, arrangements = (line.split() for line in codes.stdout.splitlines())
    methods = args.methods or methods
    arrangements = args.arrangements or arrangements
    print_header(args.against, args.limit)
    judged = []
    for size in args.sizes:
        for method in methods:
            for arrangement in arrangements:
                run = subprocess.run(
                    ["taskset", "-c", args.cpu, pairs, method, arrangement, size,
                     str(args.reps)],
                    capture_output=True, text=True, check=True)
                times = [int(v) for v in run.stdout.split()]
                cell = (method, arrangement, size, times[0::2], times[1::2])
                if args.save:
                    with open(args.save, "a", encoding="utf-8") as saved:
                        saved.write(json.dumps({
                            "method": method, "arrangement": arrangement, "size": size,
                            "against": args.against, "counted": cell[3], "twin": cell[4]}) + "\n")
                judged.append(judge(cell, args.limit))
    summarize(judged, args.limit)


if __name__ == "__main__":
    main()
