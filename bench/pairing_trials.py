#!/usr/bin/python3
"""What pairing the runs buys: trials made by sortbench-ab (one program against itself,
runs interleaved in pairs on one CPU), each judged twice by the report's comparison, once
pair by pair and once as two independent sides, as they are and with a change planted.

  bench/pairing_trials.py OUT --program build/sortbench --trials 12 [--runs 3] [--cpu 5]
                          [--first 1] [--script in.txt]
  bench/pairing_trials.py OUT --analyse [--scale 1.10] [--method Heapsort]

The default script has 96 lines (6 methods x {ran, sor} x 4 repeats of 10^4, 3 of 10^5, one
of 10^6; about 1 s a run). A change is planted by multiplying the new runs' logged times by
--scale (of one method's rows only with --method), so every trial serves as A/A and as A/B.
"""
import argparse
import math
import pathlib
import statistics
import subprocess
import sys

TOOLS = pathlib.Path(__file__).resolve().parents[1] / "tools"
sys.path.insert(0, str(TOOLS))

from sortbench_report.labels import METHOD_CODES  # noqa: E402
from sortbench_report.models import comparison, meta  # noqa: E402
from sortbench_report.models.log import Log, read_log  # noqa: E402

METHODS = tuple(METHOD_CODES.values())


def default_script():
    lines = ["SortingInput.dat"]
    for arr in ("ran", "sor"):
        for n, reps in ((10**4, 4), (10**5, 3), (10**6, 1)):
            for m in METHODS:
                lines += ["%d;%s;npr;%s" % (n, arr, m)] * reps
    return "\n".join(lines) + "\n"


def make(args):
    args.out.mkdir(parents=True, exist_ok=True)
    script = args.out / "in.txt"
    script.write_text(args.script.read_text() if args.script else default_script())
    for t in range(args.first, args.first + args.trials):
        subprocess.run([sys.executable, str(TOOLS / "sortbench-ab"), args.program, args.program,
                        str(script), "--runs", str(args.runs), "--cpu", str(args.cpu),
                        "--seed", str(100 + t), "--out", str(args.out / ("trial%d" % t)),
                        "--no-report"], check=True)
        print("trial %d done" % t, flush=True)


def load(trial):
    """The old and the new logs of a trial in pair order."""
    sides = {"old": {}, "new": {}}
    for path in sorted(trial.glob("*/log.txt")):
        m, _ = meta.read_meta(str(path))
        sides[m["side"]][m["pair"]] = read_log(str(path))
    return [sides[s][p] for s in ("old", "new") for p in sorted(sides[s])]


def scaled(log, factor, method):
    """log with the times of method (of every method, with None) multiplied by factor; how
    the run ended is kept, so that a run stopped early stays incomplete."""
    if factor == 1.0:
        return log
    return Log(log.path, [
        r._replace(seconds=r.seconds * factor) if method in (None, r.method) else r
        for r in log.results], log.skipped, log.ended_by, log.ended_line)


def half_widths(cmp):
    return [math.log(r.high / r.low) / 2 for r in cmp.judged_times() if r.low is not None]


def analyse(args):
    trials = sorted(args.out.glob("trial*"), key=lambda p: int(p.name[5:]))
    stats = {"unpaired": [], "paired": []}
    for trial in trials:
        logs = load(trial)
        half = len(logs) // 2
        old = logs[:half]
        new = [scaled(log, args.scale, args.method) for log in logs[half:]]
        for kind in stats:
            cmp = comparison.compare(old, new, paired=kind == "paired")
            s = cmp.run_summary
            rows = [r for r in cmp.judged_times() if args.method in (None, r.method)]
            stats[kind].append({
                "half": statistics.median(half_widths(cmp)),
                "summary_half": math.log(s.high / s.low) / 2,
                "slower": sum(r.change == "slower" for r in rows),
                "faster": sum(r.change == "faster" for r in cmp.judged_times()),
                "rows": len(rows), "status": cmp.gate(),
                "excludes_1": s.low > 1 or s.high < 1})
    print("%d trials of %d runs a side; new times x %g%s" % (
        len(trials), half, args.scale, " (%s only)" % args.method if args.method else ""))
    u, p = stats["unpaired"], stats["paired"]
    for kind, st in stats.items():
        print("%-9s row half-width median over trials %.1f%% (range %.1f-%.1f%%); run summary "
              "half-width median %.1f%% (range %.1f-%.1f%%); slower %d, faster %d of %d rows; "
              "summary excludes 1 in %d; statuses %s" % (
                  kind, 100 * math.expm1(statistics.median(x["half"] for x in st)),
                  100 * math.expm1(min(x["half"] for x in st)),
                  100 * math.expm1(max(x["half"] for x in st)),
                  100 * math.expm1(statistics.median(x["summary_half"] for x in st)),
                  100 * math.expm1(min(x["summary_half"] for x in st)),
                  100 * math.expm1(max(x["summary_half"] for x in st)),
                  sum(x["slower"] for x in st), sum(x["faster"] for x in st),
                  sum(x["rows"] for x in st), sum(x["excludes_1"] for x in st),
                  {k: [x["status"] for x in st].count(k) for k in (0, 3, 5)}))
    ratios = [b["summary_half"] / a["summary_half"] for a, b in zip(u, p)]
    rows = [b["half"] / a["half"] for a, b in zip(u, p)]
    print("paired / unpaired half-width, median over trials: rows %.2f (range %.2f-%.2f), "
          "run summary %.2f (range %.2f-%.2f); run summary narrower in %d of %d trials" % (
              statistics.median(rows), min(rows), max(rows), statistics.median(ratios),
              min(ratios), max(ratios), sum(r < 1 for r in ratios), len(ratios)))


def main():
    p = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    p.add_argument("out", type=pathlib.Path)
    p.add_argument("--program")
    p.add_argument("--trials", type=int, default=12)
    p.add_argument("--runs", type=int, default=3)
    p.add_argument("--cpu", type=int, default=5)
    p.add_argument("--first", type=int, default=1, help="number of the first trial")
    p.add_argument("--script", type=pathlib.Path, help="the script (default: the one above)")
    p.add_argument("--analyse", action="store_true")
    p.add_argument("--scale", type=float, default=1.0)
    p.add_argument("--method")
    args = p.parse_args()
    if args.analyse:
        analyse(args)
    else:
        if not args.program:
            p.error("give --program, or --analyse")
        make(args)


if __name__ == "__main__":
    main()
