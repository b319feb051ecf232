#!/usr/bin/python3
"""The cost of sortbench.count against the routine on a plain list and against cmp_to_key.

Each repetition makes one array of --size random distinct values (seeded by the repetition)
and times, in an order that rotates from one repetition to the next: the bundled three-way
quicksort on a plain list; Python's sorted with functools.cmp_to_key and a counting comparison
(comparisons only); sortbench.count of the routine; and, with --before FILE, count from
another copy of sortbench/counting.py (the one a change started from). Prints each one's
median, range and cost per element, and the load average before and after.

Pin it to one CPU: PYTHONPATH=build/tools/python taskset -c 3 bench/own_count.py
"""

import argparse
import functools
import importlib.util
import os
import pathlib
import random
import statistics
import sys
import time

import sortbench

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parents[1] / "examples" / "python"))
import routines  # noqa: E402


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--size", type=int, default=100_000)
    parser.add_argument("--repeats", type=int, default=5)
    parser.add_argument("--before", help="another counting.py whose count is timed beside")
    args = parser.parse_args()

    routine = routines.three_way_quicksort
    comparisons = [0]

    def counting_cmp(x, y):
        comparisons[0] += 1
        return (x > y) - (x < y)

    ways = {"plain list": lambda v: routine(list(v)),
            "cmp_to_key": lambda v: sorted(v, key=functools.cmp_to_key(counting_cmp)),
            "count": lambda v: sortbench.count(routine, v)}
    if args.before:
        found = importlib.util.spec_from_file_location("sortbench._counting_before", args.before)
        before = importlib.util.module_from_spec(found)
        found.loader.exec_module(before)
        ways["count before"] = lambda v: before.count(routine, v)

    print(f"load average before: {os.getloadavg()}", flush=True)
    times = {name: [] for name in ways}
    names = list(ways)
    results = {}
    for r in range(args.repeats):
        values = random.Random(r + 1).sample(range(10 * args.size), args.size)
        for name in names[r % len(names):] + names[:r % len(names)]:
            start = time.perf_counter()
            out = ways[name](values)
            times[name].append(time.perf_counter() - start)
            if name.startswith("count"):
                results.setdefault(r, set()).add(tuple(out[:2]))
        if len(results[r]) != 1:
            sys.exit(f"the counts differ on repetition {r + 1}: {results[r]}")
        print(f"repetition {r + 1}: " + ", ".join(f"{n} {times[n][-1]:.3f} s" for n in names),
              flush=True)
    print(f"load average after: {os.getloadavg()}")
    plain = statistics.median(times["plain list"])
    print(f"{'':14} {'median':>9} {'range':>17} {'per element':>12} {'x plain':>8}")
    for name in names:
        t = times[name]
        m = statistics.median(t)
        print(f"{name:14} {m:8.3f}s {min(t):8.3f}..{max(t):.3f} {m / args.size * 1e6:9.2f} us"
              f" {m / plain:8.1f}")
    # Each repetition's own ratios: the ways of one repetition ran side by side, so a ratio is
    # steadier than either time when the machine is shared.
    for name in names[1:]:
        ratios = [x / y for x, y in zip(times[name], times["plain list"])]
        print(f"{name} / plain list per repetition: median {statistics.median(ratios):.1f}, "
              f"range {min(ratios):.1f}..{max(ratios):.1f}")
    if args.before:
        ratios = [x / y for x, y in zip(times["count before"], times["count"])]
        print(f"count before / count per repetition: median {statistics.median(ratios):.2f}, "
              f"range {min(ratios):.2f}..{max(ratios):.2f}")


if __name__ == "__main__":
    main()
