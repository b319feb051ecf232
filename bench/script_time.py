#!/usr/bin/env python3
"""Time of whole runs: runs each given sortbench binary on one script in turn, REPS rounds
(the binaries interleaved, their order rotating from round to round), pinned to one CPU, and
prints per binary the median wall time and CPU time (user + system) with their ranges, and the
median and range of the per-round ratio of CPU times to the first binary. On a shared machine
the CPU time is the steadier: it leaves out the time the run waited for the CPU. Every run must log the same as the first once times
are masked; that is checked.

  bench/script_time.py [--cpu 1] [--reps 7] [--seed N] (--script FILE | --line TEXT --lines N)
                       BINARY...

--line repeats one request line N times behind the header, e.g. --line '10;sor;npr;qui'
--lines 100000 for a script of many small experiments. Without --seed the random arrangements
follow the clock's second, so scripts with "ran" or "als" lines fail the check; --seed passes
the same seed to every run, so that they make the same arrays.
"""
import argparse
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tools"))

from sortbench_report.logformat import mask_times  # noqa: E402


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("binaries", nargs="+")
    parser.add_argument("--cpu", default="1")
    parser.add_argument("--reps", type=int, default=7)
    parser.add_argument("--script")
    parser.add_argument("--line")
    parser.add_argument("--lines", type=int, default=100000)
    parser.add_argument("--seed", type=int)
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
        cpu_times = {binary: [] for binary in args.binaries}
        reference = None
        for round_ in range(args.reps):
            shift = round_ % len(args.binaries)
            for binary in args.binaries[shift:] + args.binaries[:shift]:
                start = time.perf_counter()
                # taskset execs the binary, so the usage of the child is the run's alone.
                command = ["taskset", "-c", args.cpu, os.path.abspath(binary)]
                if args.seed is not None:
                    command += ["--seed", str(args.seed)]
                child = subprocess.Popen(command, cwd=work, stdout=subprocess.DEVNULL,
                                         stderr=subprocess.DEVNULL)
                _, wait_status, usage = os.wait4(child.pid, 0)
                elapsed = time.perf_counter() - start
                status = os.waitstatus_to_exitcode(wait_status)
                child.returncode = status  # reaped here, not by Popen
                with open(os.path.join(work, "log.txt")) as log:
                    masked = mask_times(log.read())
                if reference is None:
                    reference = (status, masked)
                elif (status, masked) != reference:
                    sys.exit(f"{binary}: status or log differs from the first run")
                times[binary].append(elapsed)
                cpu_times[binary].append(usage.ru_utime + usage.ru_stime)
        first = cpu_times[args.binaries[0]]
        for binary, seconds in times.items():
            cpu = cpu_times[binary]
            ratios = [mine / theirs for mine, theirs in zip(cpu, first)]
            print(f"{binary} ({len(seconds)} runs): wall {statistics.median(seconds):.3f} s "
                  f"({min(seconds):.3f}-{max(seconds):.3f}), "
                  f"CPU {statistics.median(cpu):.3f} s ({min(cpu):.3f}-{max(cpu):.3f}), "
                  f"CPU / first {statistics.median(ratios):.3f} "
                  f"({min(ratios):.3f}-{max(ratios):.3f})")
    finally:
        shutil.rmtree(work)


if __name__ == "__main__":
    main()
