#!/usr/bin/env python3
"""How often the report's --compare cries wolf, and how large a slowdown it finds: trials of
interleaved runs (A B A B A B) of two builds, or of one build against itself, pinned to one
CPU, each trial judged by the report with the run as the unit.

  bench/compare_trials.py OUT --a build/sortbench [--b other/sortbench] [--trials 5]
                          [--runs 3] [--cpu 2] [--busy-nice N] [--script in.txt]
  bench/compare_trials.py OUT --analyse [--scale 1.08]

The default script has 216 lines: 6 repeats x 6 methods x {ran, sor} x 10^4, 10^5, 10^6, the
repeats spread over the run. --busy-nice runs a busy loop at that nice level on the same CPU
during the B runs. --analyse judges the trials already in OUT; --scale multiplies the B runs'
times first, to see what slowdown the noise of those runs lets through.
"""
import argparse
import os
import pathlib
import shutil
import subprocess
import sys

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parents[1] / "tools"))

from sortbench_report.labels import METHOD_CODES  # noqa: E402

METHODS = tuple(METHOD_CODES.values())


def default_script():
    lines = ["SortingInput.dat"]
    for _ in range(6):
        for arr in ("ran", "sor"):
            for n in (10**4, 10**5, 10**6):
                lines += ["%d;%s;npr;%s" % (n, arr, m) for m in METHODS]
    return "\n".join(lines) + "\n"


def run_one(binary, directory, script, cpu):
    directory.mkdir(parents=True, exist_ok=True)
    (directory / "in.txt").write_text(script)
    subprocess.run(["taskset", "-c", cpu, os.path.abspath(binary)], cwd=directory,
                   stdout=subprocess.DEVNULL, check=True)


def run_trials(args, script):
    for t in range(1, args.trials + 1):
        for i in range(1, args.runs + 1):
            run_one(args.a, args.out / ("trial%d" % t) / ("A%d" % i), script, args.cpu)
            busy = None
            if args.busy_nice is not None:
                busy = subprocess.Popen(["taskset", "-c", args.cpu, "nice", "-n",
                                         str(args.busy_nice), "sh", "-c", "while :; do :; done"])
            try:
                run_one(args.b or args.a, args.out / ("trial%d" % t) / ("B%d" % i), script,
                        args.cpu)
            finally:
                if busy:
                    busy.kill()
                    busy.wait()
        print("trial %d done" % t, flush=True)


def analyse(out, scale):
    from sortbench_report.models import comparison as compare, log as logparse
    for trial in sorted(p for p in out.iterdir() if p.is_dir()):
        sides = []
        for s in "AB":
            logs = [logparse.read_log(str(d / "log.txt"))
                    for d in sorted(trial.glob(s + "[0-9]*"))]
            if s == "B" and scale != 1:
                logs = [logparse.Log(l.path, [r._replace(seconds=r.seconds * scale)
                                              for r in l.results], l.skipped, l.ended_by,
                                     l.ended_line) for l in logs]
            sides.append(logs)
        cmp = compare.compare(*sides)
        times = [r for r in cmp.rows if r.measure == "seconds"]
        verdicts = {v: sum(r.change == v for r in times)
                    for v in ("slower", "faster", "same", "unclear")}
        s = cmp.run_summary
        summary = "-" if s.ratio is None else "%.3f" % s.ratio
        if s.low is not None:
            summary += " (%.3f-%.3f)" % (s.low, s.high)
        print("%s: %d time rows; %s; run summary %s" % (
            trial.name, len(times), ", ".join("%d %s" % (k, v) for v, k in verdicts.items()),
            summary))


def main():
    p = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    p.add_argument("out", type=pathlib.Path)
    p.add_argument("--a", help="the A build's sortbench")
    p.add_argument("--b", help="the B build's sortbench (default: the A build)")
    p.add_argument("--trials", type=int, default=5)
    p.add_argument("--runs", type=int, default=3)
    p.add_argument("--cpu", default="2")
    p.add_argument("--busy-nice", type=int)
    p.add_argument("--script", type=pathlib.Path)
    p.add_argument("--analyse", action="store_true")
    p.add_argument("--scale", type=float, default=1.0)
    args = p.parse_args()
    if not args.analyse:
        if not args.a or not shutil.which("taskset"):
            p.error("--a BINARY and taskset are needed to run trials")
        script = args.script.read_text() if args.script else default_script()
        run_trials(args, script)
    analyse(args.out, args.scale)


if __name__ == "__main__":
    main()
