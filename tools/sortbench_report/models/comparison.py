"""Runs side by side: experiments paired by method, arrangement and size.

Each side is one or more logs. With MIN_RUNS runs or more on both sides the unit of a time
comparison is the run (its median per experiment), so that whatever shifts a whole run (the
CPU's state, the neighbours, the memory layout) counts as noise; with fewer, the repeats are
the unit and such a shift cannot be told from a change.
"""

import math
from dataclasses import dataclass, field

from scipy import stats as sps

from .. import estimators, labels
from ..estimators import median
from .log import Log, pooled

DEFAULT_THRESHOLD = 0.05
DEFAULT_ALPHA = 0.05
MIN_RUNS = 3
# Summary: a warning when at least this share of the judged experiments moved the same way
# and a sign test says that is no accident.
TOGETHER_SHARE = 0.75
TOGETHER_P = 0.01

# Reasons for "unclear".
TOO_FEW = "too few %s"
NOISY = "too noisy"
NOT_SIGNIFICANT = "not significant over all rows"
BELOW_FLOOR = "below the time floor"
ZERO = "values of 0"


@dataclass
class Side:
    logs: list

    @property
    def paths(self):
        return [log.path for log in self.logs]

    @property
    def name(self):
        return ", ".join(self.paths)

    @property
    def incomplete(self):
        return [log for log in self.logs if not log.complete]

    def pooled(self):
        """The side's logs as one, for its tables and fits."""
        return Log(self.name, pooled([log.results for log in self.logs]),
                   sum(log.skipped for log in self.logs))


@dataclass
class Row:
    method: str
    arrangement: str
    size: int
    measure: str
    old: float               # medians over every repeat of the side
    new: float
    old_reps: int
    new_reps: int
    old_runs: int            # logs that hold the experiment
    new_runs: int
    exact: bool              # a count that depends on the input alone
    unit: str = None         # "runs" or "repeats": what the interval treats as independent
    ratio: float = None      # new / old; None where there is nothing to divide
    low: float = None        # its 95% interval; None where it cannot be had
    high: float = None
    p_value: float = None
    q_value: float = None    # p adjusted over the rows of its family (times, or counts)
    significant: bool = False
    change: str = "same"     # "slower", "faster", "same" or "unclear"
    changed: bool = None     # exact counts only: the values differ
    values: tuple = None     # exact counts only: the distinct values, old and new
    note: str = None         # why a row is "unclear"


@dataclass
class Summary:
    rows: int = 0            # time rows judged
    ratio: float = None      # geometric mean of their ratios
    low: float = None
    high: float = None
    unit: str = None         # "runs" or "experiments"
    slower_side: int = 0     # judged rows with a ratio above 1, and below
    faster_side: int = 0
    together: bool = False   # most experiments moved the same way


@dataclass
class Comparison:
    old: Side
    new: Side
    threshold: float
    alpha: float
    floor: float
    same_seed: bool = False
    rows: list = field(default_factory=list)
    only_old: list = field(default_factory=list)   # (arrangement, method, size)
    only_new: list = field(default_factory=list)
    run_summary: Summary = None

    @property
    def by_runs(self):
        return min(len(self.old.logs), len(self.new.logs)) >= MIN_RUNS

    @property
    def incomplete(self):
        return self.old.incomplete + self.new.incomplete

    def regressions(self):
        return [r for r in self.rows
                if r.changed or (r.measure == "seconds" and r.change == "slower")]

    def summary(self):
        times = [r for r in self.rows if r.measure == "seconds"]
        return {"slower": sum(r.change == "slower" for r in times),
                "faster": sum(r.change == "faster" for r in times),
                "unclear": sum(r.change == "unclear" for r in times),
                "same": sum(r.change == "same" for r in times),
                "changed_counts": sum(bool(r.changed) for r in self.rows)}


def _index(logs):
    """key -> one list of values per log that holds the key."""
    out = {}
    for i, log in enumerate(logs):
        for r in log.results:
            per_log = out.setdefault((r.arrangement, r.method, r.size), {})
            per_log.setdefault(i, []).append(r)
    return {k: list(v.values()) for k, v in out.items()}


def _order(key):
    return (labels.arrangement_order(key[0]), labels.method_order(key[1]), key[2])


def _estimate(row, old_runs, new_runs, by_runs):
    """Fill in ratio, interval and p of a row that is judged by its spread."""
    a = [v for run in old_runs for v in run]
    b = [v for run in new_runs for v in run]
    if min(a + b) <= 0:
        if set(a) == set(b) and len(set(a)) == 1:
            row.ratio, row.low, row.high, row.p_value = 1.0, 1.0, 1.0, 1.0
        else:
            row.note = ZERO
            if row.old > 0 and row.new > 0:
                row.ratio = row.new / row.old
        return
    if by_runs and min(len(old_runs), len(new_runs)) >= MIN_RUNS:
        row.unit = "runs"
        est = estimators.welch([median(r) for r in old_runs], [median(r) for r in new_runs])
    else:
        row.unit = "repeats"
        est = estimators.hodges_lehmann(a, b)
    row.ratio, row.low, row.high, row.p_value = est
    if row.low is None:
        row.note = TOO_FEW % row.unit


def _judge(row, threshold, alpha):
    if row.low is None:
        row.change = "unclear"
        return
    row.significant = row.q_value is not None and row.q_value < alpha
    beyond = row.low > 1 + threshold or row.high < 1 - threshold
    if beyond and row.significant:
        row.change = "slower" if row.low > 1 else "faster"
    elif row.low >= 1 - threshold and row.high <= 1 + threshold:
        row.change = "same"
    else:
        row.change = "unclear"
        row.note = NOT_SIGNIFICANT if beyond else NOISY


def _control(rows, alpha, threshold):
    """Benjamini-Hochberg over one family of rows, then the verdicts."""
    tested = [r for r in rows if r.p_value is not None and r.low is not None]
    for r, q in zip(tested, estimators.benjamini_hochberg([r.p_value for r in tested])):
        r.q_value = q
    for r in rows:
        _judge(r, threshold, alpha)


def _run_summary(cmp, old, new):
    """Geometric mean of the time ratios above the floor, and whether they moved together."""
    judged = [r for r in cmp.rows if r.measure == "seconds" and r.ratio is not None
              and r.note not in (ZERO, BELOW_FLOOR)]
    s = Summary(rows=len(judged))
    if not judged:
        return s
    s.slower_side = sum(r.ratio > 1 for r in judged)
    s.faster_side = sum(r.ratio < 1 for r in judged)
    most = max(s.slower_side, s.faster_side)
    s.together = bool(most >= TOGETHER_SHARE * len(judged) and
                       sps.binomtest(most, s.slower_side + s.faster_side).pvalue < TOGETHER_P)

    def run_medians(index, key):
        return [median([r.seconds for r in run]) for run in index[key]]

    # Experiments every run holds, with a time above 0 in each.
    full = [k for k in ((r.arrangement, r.method, r.size) for r in judged)
            if len(old[k]) == len(cmp.old.logs) and len(new[k]) == len(cmp.new.logs)
            and min(run_medians(old, k) + run_medians(new, k)) > 0]
    if cmp.by_runs and full:
        # One value per run: the mean over the experiments of the log of its medians, so the
        # interval holds the spread from run to run.
        def per_run(index, count):
            medians = [run_medians(index, k) for k in full]
            return [estimators.geometric_mean([m[i] for m in medians]) for i in range(count)]
        est = estimators.welch(per_run(old, len(cmp.old.logs)), per_run(new, len(cmp.new.logs)))
        s.ratio, s.low, s.high, s.unit = est.ratio, est.low, est.high, "runs"
    else:
        s.ratio, s.low, s.high = estimators.mean_interval([math.log(r.ratio) for r in judged])
        s.unit = "experiments"
    return s


def compare(old_logs, new_logs, threshold=DEFAULT_THRESHOLD, alpha=DEFAULT_ALPHA,
            floor=labels.DEFAULT_TIME_FLOOR, same_seed=False):
    """Compare one or more logs per side (a single Log is taken as a list of one)."""
    if not isinstance(old_logs, (list, tuple)):
        old_logs = [old_logs]
    if not isinstance(new_logs, (list, tuple)):
        new_logs = [new_logs]
    old, new = _index(old_logs), _index(new_logs)
    cmp = Comparison(Side(list(old_logs)), Side(list(new_logs)), threshold, alpha, floor,
                     same_seed)
    cmp.only_old = sorted((k for k in old if k not in new), key=_order)
    cmp.only_new = sorted((k for k in new if k not in old), key=_order)
    exact_arrangements = labels.EXACT_ARRANGEMENTS + (
        labels.SEEDED_ARRANGEMENTS if same_seed else ())
    keys = sorted((k for k in old if k in new), key=_order)
    for key in keys:
        arr, method, size = key
        for measure in labels.MEASURES:
            a_runs = [[getattr(r, measure) for r in run] for run in old[key]]
            b_runs = [[getattr(r, measure) for r in run] for run in new[key]]
            a = [v for run in a_runs for v in run]
            b = [v for run in b_runs for v in run]
            exact = measure != "seconds" and arr in exact_arrangements
            row = Row(method, arr, size, measure, median(a), median(b), len(a), len(b),
                      len(a_runs), len(b_runs), exact)
            if exact:
                # These counts depend on the input alone: one differing value is a change.
                row.values = (sorted(set(a)), sorted(set(b)))
                row.changed = row.values[0] != row.values[1]
                row.significant = row.changed
                if row.old > 0:
                    row.ratio = row.new / row.old
                if row.changed:
                    row.change = ("slower" if row.new > row.old else
                                  "faster" if row.new < row.old else "same")
            elif measure == "seconds" and min(row.old, row.new) < floor:
                # The clock's resolution is a large part of such times.
                row.note = BELOW_FLOOR
                row.change = "unclear"
                if row.old > 0 and row.new > 0:
                    row.ratio = row.new / row.old
            else:
                # Counts vary with the array, not with the machine: their repeats are
                # independent whatever the runs.
                _estimate(row, a_runs, b_runs, cmp.by_runs and measure == "seconds")
            cmp.rows.append(row)
    for family in (lambda r: r.measure == "seconds", lambda r: r.measure != "seconds"):
        _control([r for r in cmp.rows if family(r) and not r.exact
                  and r.note != BELOW_FLOOR], alpha, threshold)
    cmp.run_summary = _run_summary(cmp, old, new)
    return cmp
