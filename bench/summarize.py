#!/usr/bin/env python3
"""Tables for docs/performance.md from the JSON of sortbench-bench.

Usage: summarize.py BENCH.json

Reads every repetition and uses medians: ns per element, counted / twin and routine / std::sort
ratios, and the fitted n log2 n coefficients.
"""

import json
import statistics
import sys

LIBRARY = ["std_sort", "std_stable_sort", "std_heap"]
BIG = [1000000, 10000000]
UNIT_NS = {"ns": 1.0, "us": 1e3, "ms": 1e6, "s": 1e9}
LIMIT = 1.05


def parse(name):
    """('counted', 'qui', 'ran', 1000) from 'counted/qui/ran/1000/min_time:.../manual_time'."""
    parts = name.split("/")
    if parts[0] in ("counted", "twin"):
        return parts[0], parts[1], parts[2], int(parts[3])
    return parts[0], None, parts[1], int(parts[2])


def load(path):
    with open(path) as f:
        data = json.load(f)
    samples = {}
    fits = {}
    for b in data["benchmarks"]:
        if b.get("run_type") == "iteration":
            if b.get("error_occurred"):
                sys.exit("error in %s: %s" % (b["name"], b.get("error_message")))
            key = parse(b["run_name"])
            samples.setdefault(key, []).append(b["real_time"] * UNIT_NS[b["time_unit"]])
        elif b.get("aggregate_name") == "BigO":
            parts = b["run_name"].split("/")
            key = tuple(parts[:3]) if parts[0] in ("counted", "twin") else (parts[0], None, parts[1])
            fits[key] = b["real_coefficient"] * UNIT_NS[b["time_unit"]]
    return data["context"], samples, fits


def median(samples, key):
    values = samples.get(key)
    return statistics.median(values) if values else None


def cell(value, fmt):
    return "–" if value is None else fmt % value


def ratio(a, b):
    return None if a is None or b is None else a / b


def row(cells):
    return "| " + " | ".join(cells) + " |"


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    context, samples, fits = load(sys.argv[1])
    # The method and arrangement codes come from the program's own tables, via the benchmark.
    methods = context["methods"].split(",")
    arrangements = context["arrangements"].split(",")
    reps = sorted({len(v) for v in samples.values()})
    print("Machine: %s, %d CPUs at %s MHz, CPU scaling %s; repetitions per benchmark: %s\n"
          % (context.get("host_name"), context.get("num_cpus", 0), context.get("mhz_per_cpu"),
             "on" if context.get("cpu_scaling_enabled") else "off",
             ", ".join(str(r) for r in reps)))

    print("ns per element, random input (median of repetitions)\n")
    print(row(["method"] + ["%s 10^%d" % (v, len(str(n)) - 1)
                            for n in BIG for v in ("counted", "twin")]))
    print(row(["---"] * 5))
    for m in methods:
        print(row([m] + [cell(ratio(median(samples, (v, m, "ran", n)), n), "%.1f")
                         for n in BIG for v in ("counted", "twin")]))
    # A library sort has no twin: its figure stands in the first column of each pair.
    for lib in LIBRARY:
        print(row([lib] + [cell(ratio(median(samples, (lib, None, "ran", n)), n), "%.1f") if v == 0
                           else "" for n in BIG for v in (0, 1)]))
    print()

    spreads = sorted(statistics.pstdev(v) / statistics.mean(v)
                     for (_, _, _, n), v in samples.items() if n in BIG and len(v) > 1)
    if spreads:
        print("spread of repetitions at 10^6 and 10^7 (coefficient of variation): median %.1f%%, "
              "90th percentile %.1f%%, largest %.1f%%\n"
              % (100 * statistics.median(spreads), 100 * spreads[int(0.9 * (len(spreads) - 1))],
                 100 * spreads[-1]))

    over = []
    for title, pick in (("counted / twin, ratio of medians", statistics.median),
                        ("counted / twin, ratio of minimums", min)):
        print(title + "\n")
        print(row(["method"] + ["%s 10^%d" % (a, len(str(n)) - 1)
                                for n in BIG for a in arrangements]))
        print(row(["---"] * (1 + len(BIG) * len(arrangements))))
        for m in methods:
            cells = []
            for n in BIG:
                for a in arrangements:
                    c = samples.get(("counted", m, a, n))
                    t = samples.get(("twin", m, a, n))
                    r = ratio(pick(c), pick(t)) if c and t else None
                    if r is not None and r > LIMIT and pick is statistics.median:
                        over.append("%s %s %d: %.3f" % (m, a, n, r))
                    cells.append(cell(r, "%.3f"))
            print(row([m] + cells))
        print()
    print("counted / twin above %.2f: %s\n" % (LIMIT, ", ".join(over) if over else "none"))

    print("routine / std::sort on the same data, ratio of medians\n")
    print(row(["routine"] + ["%s 10^%d" % (a, len(str(n)) - 1)
                             for n in BIG for a in arrangements]))
    print(row(["---"] * (1 + len(BIG) * len(arrangements))))
    for m in methods:
        print(row([m] + [cell(ratio(median(samples, ("counted", m, a, n)),
                                    median(samples, ("std_sort", None, a, n))), "%.2f")
                         for n in BIG for a in arrangements]))
    for lib in LIBRARY[1:]:
        print(row([lib] + [cell(ratio(median(samples, (lib, None, a, n)),
                                      median(samples, ("std_sort", None, a, n))), "%.2f")
                           for n in BIG for a in arrangements]))
    print()

    print("fitted time ~ c * n log2 n over 10^3..10^7, c in ns (counted routines)\n")
    print(row(["routine"] + arrangements))
    print(row(["---"] * (1 + len(arrangements))))
    for m in methods:
        print(row([m] + [cell(fits.get(("counted", m, a)), "%.2f") for a in arrangements]))
    for lib in LIBRARY:
        print(row([lib] + [cell(fits.get((lib, None, a)), "%.2f") for a in arrangements]))


if __name__ == "__main__":
    main()
