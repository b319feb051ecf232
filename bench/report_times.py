#!/usr/bin/env python3
"""How long the report tool takes on logs of 10^5 result lines, pinned to one CPU: a log of
120 experiments repeated 834 times and one of 24 x 4,167 one-line sizes, each with the tables
alone, --json, --plot and --html, ROUNDS rounds with the eight runs interleaved; prints the
median and range of each.

  bench/report_times.py [--cpu 7] [--rounds 5]
"""
import argparse
import math
import os
import statistics
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "tests", "report"))
TOOL = os.path.join(HERE, "..", "tools", "sortbench-report")


def repeated_log():
    from helpers import log, result
    from sortbench_report import labels
    return log(*(result(m, a, n, (k + 1) * n, int((k + 2) * n * math.log2(n)),
                        (k + 1) * 1e-9 * n * math.log2(n) * (1 + (r % 11) / 100))
                 for a in labels.ARRANGEMENTS for k, m in enumerate(labels.METHODS)
                 for n in (100, 1000, 10000, 100000, 1000000) for r in range(834)))


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--cpu", default="7")
    parser.add_argument("--rounds", type=int, default=5)
    args = parser.parse_args()
    from test_page import large_log

    with tempfile.TemporaryDirectory() as tmp:
        logs = {}
        for name, make in (("834 repeats", repeated_log), ("one-line sizes", large_log)):
            logs[name] = os.path.join(tmp, name.replace(" ", "_") + ".txt")
            with open(logs[name], "w") as f:
                f.write(make())
        modes = {"tables": [], "--json": ["--json", os.path.join(tmp, "o.json")],
                 "--plot": ["--plot", os.path.join(tmp, "o.png")],
                 "--html": ["--html", os.path.join(tmp, "o.html")]}
        times = {}
        for _ in range(args.rounds):
            for name, path in logs.items():
                for mode, extra in modes.items():
                    start = time.perf_counter()
                    subprocess.run(["taskset", "-c", args.cpu, sys.executable, TOOL, path,
                                    *extra], stdout=subprocess.DEVNULL, check=True)
                    times.setdefault((name, mode), []).append(time.perf_counter() - start)
        for (name, mode), ts in times.items():
            print("%-15s %-7s %.1f s (%.1f-%.1f)" % (name, mode, statistics.median(ts),
                                                    min(ts), max(ts)))


if __name__ == "__main__":
    main()
