"""sortbench-ab: two programs run alternately in fresh directories on one CPU with one seed,
a metadata file beside every log, then the comparison of the two sides."""

import argparse
import datetime
import hashlib
import json
import os
import random
import signal
import socket
import subprocess
import sys
import time

from . import cli, estimators
from .errors import Fail
from .models import comparison, sequential
from .models.comparison import INTERRUPTED
from .models.log import read_log
from .models.meta import META_NAME

PROG = "sortbench-ab"
USAGE = 2
# --until-decided: the pairs before the first look, and the budget, unless given.
FIRST_LOOK = 3
MAX_RUNS = 40
# --until-decided: each experiment sorted this many times a run unless --repeats says. On a
# shared machine one sort of a few ms is at the mercy of the moment it ran (a neighbour's
# memory traffic, where the arrays landed); the median of three taken at three moments of the
# run narrows a pair's spread where one sample could not, and the runner needs that to decide
# within its budget.
UNTIL_REPEATS = 3
DECISION_NAME = "decision.json"
# Undecided rows named at each look; the rest are counted.
SHOWN = 4


class Stop(Exception):
    pass


class Terminated(BaseException):
    """SIGTERM, raised where the runner waits, so that the running child is ended with it."""


def _terminate(signum, frame):
    raise Terminated()


def _checked(check):
    """An argparse type that checks the text as the comparison will, and keeps it as given
    (it is passed on to the comparison as it is)."""
    def parse(text):
        check(text)
        return text
    return parse


def _positive(text):
    try:
        v = int(text)
    except ValueError:
        raise argparse.ArgumentTypeError("not a whole number: %r" % text)
    if v < 1:
        raise argparse.ArgumentTypeError("must be 1 or more: %r" % text)
    return v


def _seed(text):
    try:
        v = int(text)
    except ValueError:
        raise argparse.ArgumentTypeError("not a whole number: %r" % text)
    if not 0 <= v <= 4294967295:
        raise argparse.ArgumentTypeError("must lie in 0 to 4294967295: %r" % text)
    return v


def parser():
    p = argparse.ArgumentParser(
        prog=PROG,
        description="Run two sortbench programs alternately, each pair in random order, in "
                    "fresh directories, pinned to one CPU and with one seed; write each run's "
                    "log and a metadata file (%s) beside it; then compare the two sides "
                    "pair by pair with sortbench-report." % META_NAME,
        epilog="Exit status: 0 done (with --fail-on-regression: no regression and the data "
               "could detect a change of the threshold); 1 a run failed; 2 bad arguments or "
               "files; 3 and 5 as sortbench-report compare --fail-on-regression (with "
               "--until-decided read from the sequential intervals; %s in --out holds "
               "them)." % DECISION_NAME)
    p.add_argument("old", metavar="OLD_PROGRAM")
    p.add_argument("new", metavar="NEW_PROGRAM")
    p.add_argument("script", metavar="in.txt", nargs="?", default="in.txt",
                   help="the experiments to run (default: in.txt here)")
    p.add_argument("--runs", type=_positive, metavar="N",
                   help="runs a side (3 or more for a verdict on times); with "
                        "--until-decided the pairs before the first look (default %d)"
                        % FIRST_LOOK)
    p.add_argument("--until-decided", action="store_true",
                   help="add pairs, looking after each, until every time row is slower, "
                        "faster or within the threshold, by intervals that hold at every "
                        "look (a confidence sequence), or until --max-runs")
    p.add_argument("--max-runs", type=_positive, metavar="M",
                   help="with --until-decided: the most runs a side (default %d)" % MAX_RUNS)
    p.add_argument("--repeats", type=_positive, metavar="K",
                   help="sort every experiment of the script K times a run: the script's "
                        "lines are run K times over, in its order each time, so that an "
                        "experiment's repeats fall at K moments of the run (default 1; "
                        "with --until-decided %d)" % UNTIL_REPEATS)
    p.add_argument("--cpu", type=int, metavar="C",
                   help="the CPU to pin every run to (default: the last one this process "
                        "may use)")
    p.add_argument("--seed", type=_seed, metavar="S",
                   help="the seed of every run (default: drawn at random and recorded)")
    p.add_argument("--out", metavar="DIR", default="ab",
                   help="the folder for the runs, created, not reused (default: ./ab)")
    p.add_argument("--threshold", metavar="PERCENT", type=_checked(cli._fraction),
                   help="passed to the comparison")
    p.add_argument("--alpha", metavar="Q", type=_checked(cli._alpha),
                   help="passed to the comparison")
    p.add_argument("--fail-on-regression", action="store_true",
                   help="passed to the comparison: its exit status becomes this one's")
    p.add_argument("--all", action="store_true", help="passed to the comparison")
    p.add_argument("--no-report", action="store_true",
                   help="only make the runs; compare them later with sortbench-report "
                        "compare DIR/old*/log.txt --to DIR/new*/log.txt")
    return p


def sha256(path):
    h = hashlib.sha256()
    with open(path, "rb") as f:
        for block in iter(lambda: f.read(1 << 20), b""):
            h.update(block)
    return h.hexdigest()


def _read_text(path):
    try:
        with open(path, encoding="utf-8", errors="replace") as f:
            return f.read()
    except OSError:
        return None


def cpu_model():
    text = _read_text("/proc/cpuinfo") or ""
    for line in text.splitlines():
        key, _, value = line.partition(":")
        if key.strip() in ("model name", "Model", "cpu model"):
            return value.strip()
    return None


def governor(cpu):
    text = _read_text("/sys/devices/system/cpu/cpu%d/cpufreq/scaling_governor" % cpu)
    return text.strip() if text else None


def load_average():
    try:
        return [round(x, 2) for x in os.getloadavg()]
    except OSError:
        return None


def version(program):
    try:
        done = subprocess.run([program, "--version"], capture_output=True, timeout=30,
                              stdin=subprocess.DEVNULL)
    except (OSError, subprocess.SubprocessError):
        return None
    return done.stdout.decode("utf-8", "replace").strip() or None


def now():
    return datetime.datetime.now(datetime.timezone.utc).isoformat(timespec="seconds")


def machine():
    """What a comparison must find equal on both sides, and what else a reader wants."""
    u = os.uname()
    return {"host": socket.gethostname(), "cpu_model": cpu_model(), "kernel": u.release,
            "machine": u.machine}


def plan(runs, rng):
    """(pair, side) in the order they run, drawn as the runs go (a plan of a billion runs is
    never held whole). Pairs come in twos, one old first and one new first in random order,
    so that over two pairs or more each side runs first in some pair: what running first
    does to a time (a cold cache, a CPU still clocking up) falls on both sides alike."""
    for i in range(1, runs + 1, 2):
        firsts = ["old", "new"]
        rng.shuffle(firsts)
        for pair, first in zip((i, i + 1), firsts):
            if pair > runs:
                break
            yield pair, first
            yield pair, "new" if first == "old" else "old"


def script_text(script, repeats):
    """The in.txt a run sorts: the script's header, then its other lines repeats times over
    (the script itself, byte for byte, with one)."""
    with open(script, "rb") as f:
        data = f.read()
    if repeats == 1:
        return data
    head, newline, body = data.partition(b"\n")
    if body and not body.endswith(b"\n"):
        body += b"\n"
    return head + newline + body * repeats


def _pin(cpu):
    return lambda: os.sched_setaffinity(0, {cpu})


def _write_meta(folder, meta):
    with open(os.path.join(folder, META_NAME), "w", encoding="utf-8") as f:
        json.dump(meta, f, indent=2, sort_keys=True)
        f.write("\n")


def run_one(program, script, folder, seed, cpu, common, extra):
    os.mkdir(folder)
    with open(os.path.join(folder, "in.txt"), "wb") as f:
        f.write(script)
    command = [program, "--seed", str(seed)]
    meta = dict(common)
    meta.update(extra)
    meta.update({"command": command, "cwd": os.path.abspath(folder),
                 "load_before": load_average(), "start": now()})
    started = time.monotonic()
    with open(os.path.join(folder, "stdout.txt"), "wb") as out:
        try:
            # subprocess.run ends the child on any exception, a Ctrl-C or SIGTERM included.
            done = subprocess.run(command, cwd=folder, stdout=out, stderr=subprocess.STDOUT,
                                  stdin=subprocess.DEVNULL, preexec_fn=_pin(cpu))
            status = done.returncode
        except OSError as e:
            raise Stop("cannot run %s: %s" % (program, e.strerror or e))
        except BaseException:
            # The log holds what the run wrote before it was stopped; mark it so.
            meta.update({"end": now(), INTERRUPTED: True, "exit_status": None})
            _write_meta(folder, meta)
            raise
    meta.update({"end": now(), "wall_seconds": round(time.monotonic() - started, 3),
                 "load_after": load_average(), "exit_status": status})
    _write_meta(folder, meta)
    return status


class Progress:
    def __init__(self, total):
        self.total = total
        self.tty = sys.stderr.isatty()
        self.started = time.monotonic()

    def show(self, done, what):
        if not self.tty:
            return
        left = ""
        if done:
            rest = (time.monotonic() - self.started) / done * (self.total - done)
            left = ", about %d s left" % round(rest) if rest >= 1 else ""
        sys.stderr.write("\r\033[K%s: run %d of %d (%s)%s" % (PROG, done + 1, self.total,
                                                              what, left))
        sys.stderr.flush()

    def end(self):
        if self.tty:
            sys.stderr.write("\r\033[K")
            sys.stderr.flush()


def _readable(path, what):
    try:
        with open(path, "rb"):
            pass
    except OSError as e:
        raise Stop("cannot read %s %s: %s" % (what, path, e.strerror or e))


def _check(args):
    for which in ("old", "new"):
        path = getattr(args, which)
        if not os.path.isfile(path) or not os.access(path, os.X_OK):
            raise Stop("%s program %s is not an executable file" % (which, path))
        # Its sha256 goes into every run.json (what tells the two sides' programs apart), so
        # one that cannot be read would stop the runner after it started.
        _readable(path, "the %s program" % which)
    if not os.path.isfile(args.script):
        raise Stop("no script %s (give in.txt as the third argument)" % args.script)
    _readable(args.script, "the script")
    allowed = sorted(os.sched_getaffinity(0))
    if args.cpu is None:
        args.cpu = allowed[-1]
    elif args.cpu not in allowed:
        raise Stop("--cpu %d: this process may use CPUs %s only" % (
            args.cpu, ",".join(map(str, allowed))))
    if os.path.lexists(args.out) and (not os.path.isdir(args.out) or os.listdir(args.out)):
        raise Stop("%s exists and is not an empty folder: give another --out" % args.out)


def _log_path(out, side, pair):
    path = os.path.join(out, "%s%d" % (side, pair), "log.txt")
    # A folder named "-ab" would read as an option to the comparison.
    return os.path.join(".", path) if path.startswith("-") else path


def _options(p, args):
    """What argparse cannot check alone; p.error ends with status 2."""
    if args.repeats is None:
        args.repeats = UNTIL_REPEATS if args.until_decided else 1
    if args.until_decided:
        if args.no_report:
            p.error("--until-decided compares after every pair; it cannot be --no-report")
        args.runs = args.runs or FIRST_LOOK
        args.max_runs = args.max_runs or max(MAX_RUNS, args.runs)
        if args.max_runs < args.runs:
            p.error("--max-runs %d is below --runs %d" % (args.max_runs, args.runs))
    else:
        if args.max_runs is not None:
            p.error("--max-runs needs --until-decided")
        if args.runs is None:
            p.error("give --runs N, or --until-decided")


def _key_text(key):
    arrangement, method, size = key
    return "%s %s %d" % (method, arrangement, size)


def _interval_text(r):
    if r["ratio"] is None:
        return "no ratio"
    if r["low"] is None:
        return "%.3f (no interval yet)" % r["ratio"]
    return "%.3f (%.3f-%.3f)" % (r["ratio"], r["low"], r["high"])


class Looks:
    """The state of --until-decided between looks: each row's running bounds, and what each
    look found."""

    def __init__(self, args):
        self.threshold = (float(args.threshold) if args.threshold is not None else
                          100 * comparison.DEFAULT_THRESHOLD) / 100.0
        self.alpha = (float(args.alpha) if args.alpha is not None
                      else comparison.DEFAULT_ALPHA)
        self.bounds = {}
        self.history = []
        self.decided_at = {}     # key -> the pairs at the look that decided the row
        self.result = {}
        self.cmp = None
        self.family = None

    def look(self, out, pairs):
        """Compare the first pairs runs as they stand; True when every row is decided."""
        logs = {}
        for side in ("old", "new"):
            logs[side] = []
            for i in range(1, pairs + 1):
                try:
                    logs[side].append(read_log(_log_path(out, side, i)))
                except Fail as e:
                    raise Stop(str(e))
        return self.judge(logs["old"], logs["new"])

    def judge(self, old_logs, new_logs):
        """The look on the logs of the pairs so far, in pair order (what bench/ replays)."""
        pairs = len(old_logs)
        cmp = comparison.compare(old_logs, new_logs, self.threshold, self.alpha,
                                 same_seed=True, paired=True)
        if self.family is None:
            # Every time row shares alpha, whether or not it is judged at this look: the
            # floor is read from the data, and a share that moved between looks would not hold.
            self.family = sum(r.measure == "seconds" for r in cmp.rows)
        keys = [(r.arrangement, r.method, r.size) for r in cmp.judged_times()]
        series = sequential.pair_log_ratios(old_logs, new_logs, keys)
        self.result = sequential.look(series, self.alpha, self.threshold, self.bounds,
                                      self.family)
        self.bounds = {k: r["bounds"] for k, r in self.result.items()}
        self.cmp = cmp
        self._apply()
        undecided = [k for k, r in self.result.items() if not sequential.decided(r["change"])]
        for k in self.result:
            if k not in undecided:
                self.decided_at.setdefault(k, pairs)
        self.history.append({"pairs": pairs, "undecided": len(undecided)})
        return not undecided

    def _apply(self):
        """The rows' intervals become the sequential ones, so that the gate reads them."""
        for row in self.cmp.judged_times():
            r = self.result.get((row.arrangement, row.method, row.size))
            if r is None:
                continue
            row.ratio, row.low, row.high = r["ratio"], r["low"], r["high"]
            row.change, row.note = r["change"], r["note"]
            row.significant = row.low is not None and (row.low > 1 or row.high < 1)
            row.p_value = row.q_value = None
            row.unit = "pairs, sequential"
            row.detectable = estimators.detectable(row.low, row.high)
            row.runs_needed = None
            row.blocks = comparison.blocks(row, self.threshold)

    def undecided_text(self, pairs):
        rows = [(k, r) for k, r in self.result.items() if not sequential.decided(r["change"])]
        head = "%s: look %d after %d pairs: " % (PROG, len(self.history), pairs)
        if not rows:
            return head + "every time row decided"
        names = "; ".join("%s %s" % (_key_text(k), _interval_text(r)) for k, r in rows[:SHOWN])
        more = " and %d more" % (len(rows) - SHOWN) if len(rows) > SHOWN else ""
        first = sequential.first_look(sequential.row_alpha(self.alpha, self.family))
        wait = (" (no interval before %d pairs)" % first
                if first is not None and pairs < first else "")
        return head + "%d of %d time rows undecided%s: %s%s" % (
            len(rows), len(self.result), wait, names, more)

    def status(self):
        cmp = self.cmp
        if cmp is None or cmp.incomplete or not cmp.rows:
            return 4
        return cmp.gate()

    def report(self, show_all, stopped):
        """The closing text and the JSON of --until-decided."""
        counts = {}
        for r in self.result.values():
            counts[r["change"]] = counts.get(r["change"], 0) + 1
        pairs = self.history[-1]["pairs"] if self.history else 0
        lines = [
            "Until decided: %d looks, after %d to %d pairs; %s." % (
                len(self.history), self.history[0]["pairs"] if self.history else 0, pairs,
                "every time row decided" if stopped == "decided" else
                "the budget was spent with %d undecided" % self.history[-1]["undecided"]
                if stopped == "budget" else "stopped by a failed run"),
            "Intervals: the %s; %.4g per row (alpha %.3g over %d time rows, Bonferroni), "
            "threshold %.3g." % (sequential.NAME, sequential.row_alpha(self.alpha, self.family),
                                 self.alpha, self.family or 0, 1 + self.threshold),
            "%d time rows judged: %s." % (len(self.result), ", ".join(
                "%d %s" % (counts.get(v, 0), v) for v in (comparison.SLOWER, comparison.FASTER,
                                                            comparison.WITHIN,
                                                            comparison.UNCLEAR)))]
        for k, r in self.result.items():
            if show_all or r["change"] != comparison.WITHIN:
                lines.append("  %-40s %-24s %s%s" % (
                    _key_text(k), _interval_text(r), r["change"].upper()
                    if r["change"] in (comparison.SLOWER, comparison.FASTER) else r["change"],
                    " (%s)" % r["note"] if r["note"] else ""))
        changed = [r for r in self.cmp.rows if r.changed] if self.cmp else []
        lines.append("%d exact counts changed." % len(changed))
        lines.append("(sortbench-report compare on these runs gives fixed-sample intervals, "
                     "which do not hold once the runs stopped on what they showed.)")
        data = {"looks": len(self.history), "pairs": pairs, "stopped": stopped,
                "intervals": "sequential", "method": sequential.NAME,
                "alpha": self.alpha, "row_alpha": sequential.row_alpha(self.alpha,
                                                                       self.family),
                "family": self.family, "threshold": self.threshold,
                "history": self.history, "gate": self.status(),
                "changed_counts": len(changed),
                "rows": [{"method": k[1], "arrangement": k[0], "size": k[2],
                          "pairs": r["pairs"], "decided_at": self.decided_at.get(k),
                          "ratio": r["ratio"], "low": r["low"],
                          "high": r["high"], "change": r["change"], "note": r["note"]}
                         for k, r in self.result.items()]}
        return "\n".join(lines) + "\n", data


def main(argv=None, compare=cli.main):
    p = parser()
    args = p.parse_args(argv)
    _options(p, args)
    signal.signal(signal.SIGTERM, _terminate)
    try:
        _check(args)
        os.makedirs(args.out, exist_ok=True)
    except Stop as e:
        sys.stderr.write("%s: %s\n" % (PROG, e))
        return USAGE
    except OSError as e:
        sys.stderr.write("%s: cannot create %s: %s\n" % (PROG, args.out, e.strerror or e))
        return USAGE
    rng = random.SystemRandom()
    seed = args.seed if args.seed is not None else rng.randrange(1 << 32)
    common = machine()
    try:
        script = script_text(args.script, args.repeats)
    except OSError as e:
        sys.stderr.write("%s: cannot read the script %s: %s\n" % (PROG, args.script,
                                                                  e.strerror or e))
        return USAGE
    except (MemoryError, OverflowError):
        sys.stderr.write("%s: the script %d times over does not fit in memory: give a smaller "
                         "--repeats\n" % (PROG, args.repeats))
        return USAGE
    common.update({"governor": governor(args.cpu), "seed": seed, "cpu": args.cpu,
                   "script": os.path.abspath(args.script), "repeats": args.repeats,
                   "script_sha256": hashlib.sha256(script).hexdigest(), "runner": PROG,
                   "series": os.path.abspath(args.out), "paired": True})
    programs = {}
    for which in ("old", "new"):
        path = os.path.abspath(getattr(args, which))
        programs[which] = {"program": path, "program_sha256": sha256(path),
                           "version": version(path)}
    total = args.max_runs if args.until_decided else args.runs
    order = plan(total, rng)
    progress = Progress(2 * total)
    failed = []
    looks = Looks(args) if args.until_decided else None
    stopped = "budget"
    try:
        for done, (pair, side) in enumerate(order):
            progress.show(done, "%s, pair %d" % (side, pair))
            folder = os.path.join(args.out, "%s%d" % (side, pair))
            extra = dict(programs[side])
            extra.update({"side": side, "pair": pair, "position": done + 1,
                          "first_in_pair": done % 2 == 0})
            status = run_one(programs[side]["program"], script, folder, seed, args.cpu,
                             common, extra)
            if status != 0:
                failed.append((folder, status))
            if looks is None or done % 2 == 0:
                continue
            if failed:
                stopped = "failed"
                break
            if pair < args.runs:
                continue
            decided = looks.look(args.out, pair)
            progress.end()
            sys.stdout.write(looks.undecided_text(pair) + "\n")
            sys.stdout.flush()
            if decided:
                stopped = "decided"
                break
    except Stop as e:
        progress.end()
        sys.stderr.write("%s: %s\n" % (PROG, e))
        return 1
    except OSError as e:
        progress.end()
        sys.stderr.write("%s: %s: %s\n" % (PROG, e.filename or args.out, e.strerror or e))
        return USAGE
    except (KeyboardInterrupt, Terminated) as e:
        progress.end()
        sys.stderr.write("%s: %s; the finished runs are in %s, the one stopped is marked "
                         "interrupted in its %s\n" % (
                             PROG, "terminated" if isinstance(e, Terminated) else "interrupted",
                             args.out, META_NAME))
        return 143 if isinstance(e, Terminated) else 130
    progress.end()
    # The comparison ends on SIGTERM as any tool does; nothing of it needs marking.
    signal.signal(signal.SIGTERM, signal.SIG_DFL)
    for folder, status in failed:
        sys.stderr.write("%s: %s ended with status %d (see its stdout.txt)\n" % (
            PROG, folder, status))
    if looks is not None:
        return _decided(args, looks, stopped, seed, failed)
    logs = {s: [_log_path(args.out, s, i) for i in range(1, args.runs + 1)]
            for s in ("old", "new")}
    report = ["compare"] + logs["old"] + ["--to"] + logs["new"]
    for name in ("threshold", "alpha"):
        if getattr(args, name) is not None:
            report += ["--" + name, getattr(args, name)]
    for flag in ("fail_on_regression", "all"):
        if getattr(args, flag):
            report.append("--" + flag.replace("_", "-"))
    sys.stdout.write("%s: %d runs a side in %s, CPU %d, seed %d%s\n" % (
        PROG, args.runs, args.out, args.cpu, seed, _repeats_text(args.repeats)))
    sys.stdout.flush()
    if args.no_report:
        return 1 if failed else 0
    status = compare(report)
    return status if status else (1 if failed else 0)


def _repeats_text(repeats):
    return "" if repeats == 1 else ", the script %d times a run" % repeats


def _decided(args, looks, stopped, seed, failed):
    pairs = looks.history[-1]["pairs"] if looks.history else 0
    sys.stdout.write("%s: %d runs a side in %s, CPU %d, seed %d%s, until decided (at most %d)\n"
                     % (PROG, pairs, args.out, args.cpu, seed, _repeats_text(args.repeats),
                        args.max_runs))
    if not looks.history:
        return 1
    text, data = looks.report(args.all, stopped)
    sys.stdout.write(text)
    sys.stdout.flush()
    try:
        with open(os.path.join(args.out, DECISION_NAME), "w", encoding="utf-8") as f:
            json.dump(data, f, indent=2, sort_keys=True, allow_nan=False)
            f.write("\n")
    except OSError as e:
        sys.stderr.write("%s: cannot write %s: %s\n" % (PROG, DECISION_NAME, e.strerror or e))
        return USAGE
    if failed:
        return 1
    if args.fail_on_regression:
        return data["gate"]
    return 0
