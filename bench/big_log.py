#!/usr/bin/env python3
"""Memory and time of the report tool on a 1 GB log: 7.87 million result lines, 24 methods and
arrangements x 1,000 sizes x 328 repeats, written once to DIR/big.txt (and kept there). Runs
`sortbench-report show` of each TOOL (a sortbench-report entry script or launcher; default this
tree's) on it ROUNDS times, interleaved, pinned to CPU, and prints the median and range of the
wall time and of the peak resident memory (from /usr/bin/time); with --sizes, a log of 10^6
distinct sizes (one line each) instead.

  bench/big_log.py [--cpu 7] [--rounds 3] [--dir /tmp/big] [--sizes] [TOOL...]
"""
import argparse
import os
import statistics
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
TOOL = os.path.join(HERE, "..", "tools", "sortbench-report")
sys.path.insert(0, os.path.join(HERE, "..", "tools"))

from sortbench_report.labels import ARRANGEMENTS, METHODS  # noqa: E402
from sortbench_report.logformat import format_line as line  # noqa: E402


def write_log(path, sizes, repeats):
    with open(path, "w") as f:
        f.write("log.txt\n")
        for r in range(repeats):
            chunk = []
            for k, m in enumerate(METHODS):
                for arr in ARRANGEMENTS:
                    for n in sizes:
                        chunk.append(line(m, arr, n, (k + 1) * n + r % 7, (k + 2) * n + r % 5,
                                          (k + 1) * 1e-8 * n * (1 + (r % 11) / 100)))
            f.write("".join(chunk))


def measure(tool, log, cpu):
    done = subprocess.run(["taskset", "-c", cpu, "/usr/bin/time", "-f", "%e %M",
                           "/usr/bin/python3", tool, log],
                          stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
    if done.returncode != 0:
        sys.exit("%s failed: %s" % (tool, done.stderr[-2000:]))
    seconds, kib = done.stderr.split()[-2:]
    return float(seconds), int(kib) / 1024


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--cpu", default="7")
    parser.add_argument("--rounds", type=int, default=3)
    parser.add_argument("--dir", default="/tmp/sortbench-big-log")
    parser.add_argument("--sizes", action="store_true",
                        help="10^6 distinct sizes, one line each, instead")
    parser.add_argument("tools", nargs="*", default=[TOOL])
    args = parser.parse_args()
    os.makedirs(args.dir, exist_ok=True)
    if args.sizes:
        log = os.path.join(args.dir, "sizes.txt")
        shape = (range(2, 2 + 1000000 // 24 + 1), 1)
    else:
        log = os.path.join(args.dir, "big.txt")
        shape = (range(1000, 1000 + 1000 * 997, 997), 328)
    if not os.path.exists(log):
        write_log(log + ".part", *shape)
        os.rename(log + ".part", log)
    print("%s: %.2f GB, %d lines" % (log, os.path.getsize(log) / 1e9,
                                     sum(1 for _ in open(log, "rb"))))
    results = {t: [] for t in args.tools}
    for _ in range(args.rounds):
        for t in args.tools:
            results[t].append(measure(t, log, args.cpu))
    for t, runs in results.items():
        secs = [r[0] for r in runs]
        mem = [r[1] for r in runs]
        print("%s: %.1f s (%.1f-%.1f), peak %.0f MiB (%.0f-%.0f), %d runs" % (
            t, statistics.median(secs), min(secs), max(secs), statistics.median(mem), min(mem),
            max(mem), len(runs)))


if __name__ == "__main__":
    main()
