#!/usr/bin/python3
"""The verdicts in real trials: one build against itself in pairs made by sortbench-ab, each
trial judged as A/A and with one method slowed (its new runs' logged times multiplied, the
mechanism of pairing_trials.py and until_decided_trials.py), by fixed runs a side and by
--until-decided replayed look by look.

  bench/verdict_trials.py OUT --program build/sortbench --trials 5 --cpu 11 [--first 1]
                          [--pairs 40] [--repeats 3] [--script in.txt]
  bench/verdict_trials.py OUT --analyse [--scales 1,1.1,1.3] [--method Heapsort]
                          [--fixed 3,5,10] [--budgets 20,30,40] [--jobs 4]

Each trial is --pairs pairs (the default script: pairing_trials.py's 96 lines, sorted
--repeats times a run). A fixed cell of n runs a side takes a trial's first n pairs and judges
them as sortbench-report compare would (the pairing chosen by the data). An --until-decided
cell replays the runner's own looks (ab.Looks) from the first look on, pair by pair, until
every row is decided or the budget is spent: what the runner would have done had the runs
come out so, since it reads nothing but the logs. Its looks are also carried on to the last
pair, for the false calls over every look the budget allows. The cells of one trial share
its runs; the trials of a cell are independent.
"""
import argparse
import math
import multiprocessing
import pathlib
import statistics
import subprocess
import sys
import types

HERE = pathlib.Path(__file__).resolve().parent
TOOLS = HERE.parent / "tools"
sys.path.insert(0, str(TOOLS))
sys.path.insert(0, str(HERE))

from pairing_trials import default_script, scaled  # noqa: E402
from sortbench_report import ab  # noqa: E402
from sortbench_report.models import comparison, meta  # noqa: E402
from sortbench_report.models.log import read_log  # noqa: E402


def make(args):
    args.out.mkdir(parents=True, exist_ok=True)
    script = args.out / "in.txt"
    script.write_text(args.script.read_text() if args.script else default_script())
    for t in range(args.first, args.first + args.trials):
        subprocess.run([sys.executable, str(TOOLS / "sortbench-ab"), str(args.program),
                        str(args.program), str(script), "--runs", str(args.pairs),
                        "--repeats", str(args.repeats), "--cpu", str(args.cpu), "--seed",
                        str(100 + t), "--out", str(args.out / ("trial%d" % t)), "--no-report"],
                       check=True, stdout=subprocess.DEVNULL)
        print("trial %d done" % t, flush=True)


def load(trial):
    """(old logs, new logs, old metas, new metas, loads) in pair order."""
    sides = {"old": {}, "new": {}}
    loads = []
    for path in trial.glob("*/log.txt"):
        m, _ = meta.read_meta(str(path))
        sides[m["side"]][m["pair"]] = (read_log(str(path)), m)
        if m.get("load_before"):
            loads.append(m["load_before"][0])
    order = sorted(sides["old"])
    return ([sides["old"][p][0] for p in order], [sides["new"][p][0] for p in order],
            [sides["old"][p][1] for p in order], [sides["new"][p][1] for p in order], loads)


def tally(rows, scale, method):
    """Calls, coverage and intervals of judged time rows: (rows, planted rows called slower,
    other rows called slower or faster, rows whose interval holds the true ratio, rows with an
    interval)."""
    planted = called = false = covered = bounded = 0
    for r in rows:
        truth = scale if r["method"] == method else 1.0
        if truth != 1.0:
            planted += 1
            called += r["change"] == comparison.SLOWER
        elif r["change"] in (comparison.SLOWER, comparison.FASTER):
            false += 1
        if r["low"] is not None:
            bounded += 1
            covered += r["low"] <= truth <= r["high"]
    return {"rows": len(rows), "planted": planted, "called": called, "false": false,
            "covered": covered, "bounded": bounded}


def fixed(old, new, metas, n, scale, method):
    cmp = comparison.compare(old[:n], [scaled(x, scale, method) for x in new[:n]],
                             metas=(metas[0][:n], metas[1][:n]))
    rows = [{"method": r.method, "change": r.change, "low": r.low, "high": r.high}
            for r in cmp.judged_times()]
    out = tally(rows, scale, method)
    out.update({"gate": cmp.gate(), "paired": cmp.paired})
    return out


def replay(old, new, scale, method, last):
    """The runner's looks on a trial from the first look to pair last: per look its pairs,
    whether every row was decided, the tally, the gate and the rows of no planted change
    called at it."""
    looks = ab.Looks(types.SimpleNamespace(threshold=None, alpha=None))
    new = [scaled(x, scale, method) for x in new]
    out = []
    for n in range(ab.FIRST_LOOK, min(last, len(old)) + 1):
        decided = looks.judge(old[:n], new[:n])
        rows = [{"method": k[1], "change": r["change"], "low": r["low"], "high": r["high"]}
                for k, r in looks.result.items()]
        state = tally(rows, scale, method)
        state.update({"pairs": n, "decided": decided, "gate": looks.status(),
                      "undecided": looks.history[-1]["undecided"],
                      "false_keys": {k for k, r in looks.result.items()
                                     if (scale == 1.0 or k[1] != method)
                                     and r["change"] in (comparison.SLOWER,
                                                         comparison.FASTER)}})
        out.append(state)
    return out


def until(states, budget):
    """Where the runner stops with this budget: the first look at which every row was
    decided, else the budget's; and the rows falsely called at any look up to the budget."""
    within = [s for s in states if s["pairs"] <= budget]
    stop = next((s for s in within if s["decided"]), within[-1])
    out = dict(stop)
    out["ever"] = len(set().union(*(s["false_keys"] for s in within)))
    return out


def _replay_job(job):
    path, scale, method, last = job
    old, new, _, _, _ = load(path)
    return replay(old, new, scale, method, last)


def pct(a, b):
    return "%d of %d" % (a, b) if b else "-"


def gates(cells):
    return ", ".join("%d: %d" % (g, sum(c["gate"] == g for c in cells))
                     for g in sorted({c["gate"] for c in cells}))


def analyse(args):
    trials = sorted((p for p in args.out.glob("trial*") if p.is_dir()),
                    key=lambda p: int(p.name[5:]))
    data = [load(t) for t in trials]
    if not data:
        sys.exit("no trial folders in %s" % args.out)
    loads = [x for d in data for x in d[4]]
    pairs = min(len(d[0]) for d in data)
    print("%d trials of %d pairs; load average before the runs %.1f-%.1f (median %.1f)" % (
        len(data), pairs, min(loads), max(loads), statistics.median(loads)))
    show_spreads(data, comparison.labels.DEFAULT_TIME_FLOOR)
    print()
    print("| cell | change | trials | planted rows SLOWER | other rows called | "
          "coverage of the true ratio | gate statuses | reading / pairs |")
    print("| --- | --- | --- | --- | --- | --- | --- | --- |")
    for scale in args.scales:
        change = "A/A" if scale == 1.0 else "%s ×%g" % (args.method, scale)
        for n in args.fixed:
            cells = [fixed(d[0], d[1], (d[2], d[3]), n, scale, args.method) for d in data]
            s = {k: sum(c[k] for c in cells) for k in cells[0] if k not in ("gate", "paired")}
            print("| %d runs a side | %s | %d | %s | %s | %s | %s | paired in %d |" % (
                n, change, len(cells), pct(s["called"], s["planted"]) if scale != 1 else "",
                pct(s["false"], s["rows"] - s["planted"]), pct(s["covered"], s["bounded"]),
                gates(cells), sum(c["paired"] for c in cells)))
        jobs = [(t, scale, args.method, max(args.budgets)) for t in trials]
        with multiprocessing.Pool(args.jobs) as pool:
            replays = pool.map(_replay_job, jobs)
        for budget in args.budgets:
            cells = [until(states, budget) for states in replays]
            s = {k: sum(c[k] for c in cells) for k in
                 ("rows", "planted", "called", "false", "covered", "bounded", "ever")}
            used = [c["pairs"] for c in cells]
            print("| until decided, budget %d | %s | %d | %s | %s (at any look to %d: %d "
                  "rows in %d trials) | %s | %s | decided in %d; pairs %g (%d-%d) |" % (
                      budget, change, len(cells),
                      pct(s["called"], s["planted"]) if scale != 1 else "",
                      pct(s["false"], s["rows"] - s["planted"]), budget, s["ever"],
                      sum(c["ever"] > 0 for c in cells), pct(s["covered"], s["bounded"]),
                      gates(cells), sum(c["decided"] for c in cells),
                      statistics.median(used), min(used), max(used)))


def spreads(data):
    """Each row's spread of a pair's log ratio, pooled over the trials (as a fraction)."""
    ss, df = {}, {}
    for old, new, _, _, _ in data:
        keys = sorted({(r.arrangement, r.method, r.size) for r in old[0].results})
        series = ab.sequential.pair_log_ratios(old, new, keys)
        for k, v in series.items():
            if len(v) < 2:
                continue
            mean = math.fsum(v) / len(v)
            ss[k] = ss.get(k, 0.0) + math.fsum((x - mean) ** 2 for x in v)
            df[k] = df.get(k, 0) + len(v) - 1
    return {k: math.expm1(math.sqrt(ss[k] / df[k])) for k in ss}


def show_spreads(data, floor):
    fast = {(r.arrangement, r.method, r.size) for d in data for r in d[0][0].results
            if r.seconds < floor}
    sd = {k: v for k, v in spreads(data).items() if k not in fast}
    worst = sorted(sd, key=sd.get, reverse=True)[:6]
    print("a pair's spread (sd of its log ratio) over %d rows: median %.1f%%; the largest: %s"
          % (len(sd), 100 * statistics.median(sd.values()),
             "; ".join("%s %s %d %.1f%%" % (k[1], k[0], k[2], 100 * sd[k]) for k in worst)))


def numbers(kind):
    def read(text):
        try:
            return [kind(x) for x in text.split(",")]
        except ValueError:
            raise argparse.ArgumentTypeError("expected numbers separated by commas: %r" % text)
    return read


def main():
    p = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    p.add_argument("out", type=pathlib.Path)
    p.add_argument("--program", type=pathlib.Path)
    p.add_argument("--trials", type=int, default=5)
    p.add_argument("--first", type=int, default=1)
    p.add_argument("--cpu", type=int, default=11)
    p.add_argument("--pairs", type=int, default=40)
    p.add_argument("--repeats", type=int, default=ab.UNTIL_REPEATS)
    p.add_argument("--script", type=pathlib.Path)
    p.add_argument("--analyse", action="store_true")
    p.add_argument("--scales", type=numbers(float), default=[1.0, 1.1, 1.3])
    p.add_argument("--method", default="Heapsort")
    p.add_argument("--fixed", type=numbers(int), default=[3, 5, 10])
    p.add_argument("--budgets", type=numbers(int), default=[ab.MAX_RUNS])
    p.add_argument("--jobs", type=int, default=4, help="processes for the replays")
    args = p.parse_args()
    if min(args.budgets) < ab.FIRST_LOOK:
        p.error("--budgets: the runner's first look is at %d pairs" % ab.FIRST_LOOK)
    if args.analyse:
        analyse(args)
    elif not args.program:
        p.error("give --program, or --analyse")
    else:
        make(args)


if __name__ == "__main__":
    main()
