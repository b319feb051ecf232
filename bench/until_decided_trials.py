#!/usr/bin/python3
"""sortbench-ab --until-decided in real trials: the program against itself (A/A), or against
itself with one method's logged times multiplied as each new run ends (a change of exactly
--scale on top of the machine's own noise, which the runner sees look by look).

  bench/until_decided_trials.py OUT --program build/sortbench --trials 4 [--cpu 5]
                                [--scale 1.10 --method Heapsort] [--max-runs 40]
                                [--first 1] [--script in.txt]
  bench/until_decided_trials.py OUT --analyse

The default script is bench/pairing_trials.py's (96 lines, sorted three times a run as the runner
does with --until-decided: about 2 s a run). Each trial's
decision.json is read back: how it stopped, after how many pairs and looks, the gate, and
the rows called slower or faster (for A/A every one is false; with --scale, those of
--method are the planted change).
"""
import argparse
import json
import pathlib
import statistics
import subprocess
import sys

HERE = pathlib.Path(__file__).resolve().parent
TOOLS = HERE.parent / "tools"
sys.path.insert(0, str(TOOLS))
sys.path.insert(0, str(HERE))

from pairing_trials import default_script  # noqa: E402
from sortbench_report import ab, logformat  # noqa: E402

# Runs the program, then multiplies the method's times in the log it wrote: the runner reads
# the log only after the run, so to it the new program is that much slower.
WRAPPER = """#!/usr/bin/python3
import re, subprocess, sys
PROGRAM, FACTOR, METHOD = %r, %r, %r
TIME = re.compile(%r)
if sys.argv[1:] == ["--version"]:
    sys.exit(subprocess.call([PROGRAM, "--version"]))
status = subprocess.call([PROGRAM] + sys.argv[1:])
def scaled(m):
    text = %r %% (float(m.group(3)) * FACTOR)
    return m.group(1) + text.rjust(len(m.group(2) + m.group(3))) + ";"
try:
    with open("log.txt") as f:
        lines = f.readlines()
except OSError:
    sys.exit(status or 1)
with open("log.txt", "w") as f:
    for line in lines:
        f.write(TIME.sub(scaled, line) if line.startswith(METHOD + ";") else line)
sys.exit(status)
"""


def make(args):
    args.out.mkdir(parents=True, exist_ok=True)
    script = args.out / "in.txt"
    script.write_text(args.script.read_text() if args.script else default_script())
    old = new = args.program
    if args.scale != 1.0:
        # Both sides through the wrapper, the old one with a factor of 1: a program started
        # by another, with another argv and environment, may itself run at another speed.
        pattern = r"(%s)( +)([0-9.]+);" % logformat.TIME_LABEL
        for name, factor in (("unchanged", 1.0), ("slowed", args.scale)):
            path = args.out / name
            path.write_text(WRAPPER % (str(args.program.resolve()), factor, args.method,
                                       pattern, logformat.TIME_FORMAT))
            path.chmod(0o755)
        old, new = args.out / "unchanged", args.out / "slowed"
    for t in range(args.first, args.first + args.trials):
        out = args.out / ("trial%d" % t)
        done = subprocess.run([sys.executable, str(TOOLS / "sortbench-ab"), str(old), str(new),
                               str(script), "--until-decided", "--max-runs",
                               str(args.max_runs), "--cpu", str(args.cpu), "--seed",
                               str(100 + t), "--out", str(out), "--fail-on-regression"],
                              stdout=subprocess.PIPE, text=True)
        (args.out / ("trial%d.txt" % t)).write_text(done.stdout)
        print("trial %d: status %d" % (t, done.returncode), flush=True)


def analyse(out):
    rows = []
    for path in sorted(out.glob("trial*/decision.json"),
                       key=lambda p: int(p.parent.name[5:])):
        d = json.loads(path.read_text())
        calls = [r for r in d["rows"] if r["change"] in ("slower", "faster")]
        runs = [json.loads(p.read_text()) for p in path.parent.glob("*/run.json")]
        loads = [m["load_before"][0] for m in runs if m.get("load_before")]
        rows.append((path.parent.name, d, calls, loads))
    if not rows:
        sys.exit("no trial*/decision.json in %s" % out)
    print("| trial | stopped | pairs | looks | gate | undecided | within | calls | load |")
    print("| --- | --- | --- | --- | --- | --- | --- | --- | --- |")
    for name, d, calls, loads in rows:
        undecided = d["history"][-1]["undecided"]
        within = sum(r["change"] == "within" for r in d["rows"])
        print("| %s | %s | %d | %d | %d | %d of %d | %d | %s | %.1f-%.1f |" % (
            name, d["stopped"], d["pairs"], d["looks"], d["gate"], undecided, len(d["rows"]),
            within, ", ".join("%s %s %d %s" % (r["method"], r["arrangement"], r["size"],
                                               r["change"]) for r in calls) or "none",
            min(loads or [0]), max(loads or [0])))
    called = [r["decided_at"] for _, d, calls, _ in rows for r in calls
              if r.get("decided_at")]
    if called:
        print("\nrows called: %d, decided after %g pairs in the median (%d-%d)" % (
            len(called), statistics.median(called), min(called), max(called)))
    pairs = [d["pairs"] for _, d, _, _ in rows]
    print("\n%d trials; pairs: median %g (%d-%d); gates: %s" % (
        len(rows), statistics.median(pairs), min(pairs), max(pairs),
        ", ".join("%d x%d" % (g, sum(d["gate"] == g for _, d, _, _ in rows))
                  for g in sorted({d["gate"] for _, d, _, _ in rows}))))


def main():
    p = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    p.add_argument("out", type=pathlib.Path)
    p.add_argument("--program", type=pathlib.Path)
    p.add_argument("--trials", type=int, default=4)
    p.add_argument("--first", type=int, default=1)
    p.add_argument("--cpu", type=int, default=5)
    p.add_argument("--max-runs", type=int, default=ab.MAX_RUNS)
    p.add_argument("--scale", type=float, default=1.0)
    p.add_argument("--method", default="Heapsort")
    p.add_argument("--script", type=pathlib.Path)
    p.add_argument("--analyse", action="store_true")
    args = p.parse_args()
    if args.analyse:
        analyse(args.out)
    elif not args.program:
        p.error("give --program, or --analyse")
    else:
        make(args)


if __name__ == "__main__":
    main()
