#!/usr/bin/env python3
"""Wall time of whole runs: runs each given sortbench binary on one script in turn, REPS
rounds (the binaries interleaved, their order rotating from round to round), pinned to one
CPU, and prints per binary the median wall time with its range, and the median and range of
its per-round ratio to the first binary. Every run must log the same as the first once times
are masked; that is checked.

  bench/script_time.py [--cpu 1] [--reps 7] (--script FILE | --line TEXT --lines N) BINARY...

--line repeats one request line N times behind the header, e.g. --line '10;sor;npr;qui'
--lines 100000 for a script of many small experiments. The random arrangements follow the
clock's second, so scripts with "ran" or "als" lines fail the check.
"""
import argparse
import os
import re
import shutil
import statistics
import subprocess
import sys
import tempfile
import time


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("binaries", nargs="+")
    parser.add_argument("--cpu", default="1")
    parser.add_argument("--reps", type=int, default=7)
    parser.add_argument("--script")
    parser.add_argument("--line")
    parser.add_argument("--lines", type=int, default=100000)
    args = parser.parse_args()
    if (args.script is None) == (args.line is None):
        parser.error("give either --script or --line")

    work = tempfile.mkdtemp(prefix="sortbench-script-time-")
    try:
        script = os.path.join(work, "in.txt")
        if args.script is not None:
            shutil.copyfile(args.script, script)
        else:
            with open(script, "w") as out:
                out.write("SortingInput.dat\n" + (args.line + "\n") * args.lines)
        times = {binary: [] for binary in args.binaries}
        reference = None
        for round_ in range(args.reps):
            shift = round_ % len(args.binaries)
            for binary in args.binaries[shift:] + args.binaries[:shift]:
                start = time.perf_counter()
                command = ["taskset", "-c", args.cpu, os.path.abspath(binary)]
                run = subprocess.run(command, cwd=work, stdout=subprocess.DEVNULL,
                                     stderr=subprocess.DEVNULL)
                elapsed = time.perf_counter() - start
                with open(os.path.join(work, "log.txt")) as log:
                    masked = re.sub(r"Elapsed time: +[0-9.]+", "Elapsed time: T", log.read())
                if reference is None:
                    reference = (run.returncode, masked)
                elif (run.returncode, masked) != reference:
                    sys.exit(f"{binary}: status or log differs from the first run")
                times[binary].append(elapsed)
        first = times[args.binaries[0]]
        for binary, seconds in times.items():
            ratios = [mine / theirs for mine, theirs in zip(seconds, first)]
            print(f"{binary}: median {statistics.median(seconds):.3f} s "
                  f"(range {min(seconds):.3f}-{max(seconds):.3f}, {len(seconds)} runs); "
                  f"/ first: {statistics.median(ratios):.3f} "
                  f"({min(ratios):.3f}-{max(ratios):.3f})")
    finally:
        shutil.rmtree(work)


if __name__ == "__main__":
    main()
