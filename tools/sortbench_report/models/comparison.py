"""Runs side by side: experiments paired by method, arrangement and size.

Each side is one or more logs. With MIN_RUNS runs or more on both sides the unit of a time
comparison is the run (its median per experiment), so that whatever shifts a whole run (the
CPU's state, the neighbours, the memory layout) counts as noise; with fewer, the repeats are
the unit and such a shift cannot be told from a change. Runs made in pairs, old and new one
after the other, are read pair by pair when that pays: what the machine did to both runs of a
pair cancels, at the cost of half the degrees of freedom (choose_pairing).

A row's verdict, the gate's status and every renderer follow one decision table (decide
and gate below). The gate clears a comparison only when no time row's interval reaches the
threshold: a row that could still hide a regression of that size keeps it from 0.
"""

import math
from dataclasses import dataclass, field

import numpy as np

from .. import estimators, labels
from ..estimators import geometric_mean, median
from . import meta as run_meta
from .log import Log, pooled

DEFAULT_THRESHOLD = 0.05
DEFAULT_ALPHA = 0.05
MIN_RUNS = 3
# Summary: a warning when at least this share of the judged experiments moved the same way,
# as many hold the common ratio in their intervals, and the interval over the runs excludes 1.
TOGETHER_SHARE = 0.75
# How often a comparison with no change should clear the gate, for the runs it is told
# it needs.
GATE_POWER = 0.8
# A run whose level lies this far from its side's median run, and twice as far as any other
# run, is named.
OUTLIER = 0.05

# The key sortbench-ab sets in the run.json of a run it stopped before the end, and what
# such a log is said to have ended by.
INTERRUPTED = "interrupted"

# The verdicts of a judged row, and the reasons for "unclear".
SLOWER, FASTER, WITHIN, UNCLEAR = "slower", "faster", "within", "unclear"
TOO_FEW = "too few %s"
SMALLER = "significant, smaller than the threshold"
NOT_SIGNIFICANT = "not significant"
NOT_SIGNIFICANT_ALL = "not significant over all rows"
BELOW_FLOOR = "below the time floor"
ZERO = "values of 0"


@dataclass
class Side:
    logs: list
    metas: list = None       # each log's metadata or None, in the order of the logs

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
    old: float               # times: geometric mean of the runs' medians; counts: medians
    new: float
    old_reps: int
    new_reps: int
    old_runs: int            # logs that hold the experiment
    new_runs: int
    exact: bool              # a count that depends on the input alone
    unit: str = None         # "runs", "pairs" or "repeats": what the interval takes as
                             # independent
    ratio: float = None      # new / old; None where there is nothing to divide
    low: float = None        # its 95% interval; None where it cannot be had
    high: float = None
    p_value: float = None
    q_value: float = None    # p adjusted over the rows of its family (times, or counts)
    significant: bool = False
    change: str = "same"     # "slower", "faster", "within" (the threshold) or "unclear";
                             # exact counts: "same" or the way they changed
    changed: bool = None     # exact counts only: the values differ
    values: tuple = None     # exact counts only: the distinct values, old and new
    note: str = None         # why a row is "unclear"
    old_spread: float = None  # times: each side's spread over its units, as a fraction
    new_spread: float = None
    detectable: float = None  # the smallest change the interval tells from none (fraction)
    runs_needed: int = None   # runs a side for the interval to stay below 1 + threshold
                              # in GATE_POWER of comparisons with no change
    blocks: str = None        # why this row keeps the gate from 0; None when it does not
    detectable_low: float = None  # how much detectable may vary: its value at the ends of
    detectable_high: float = None  # the variance's 95% interval
    power: float = None       # share of comparisons like this one in which a change of
                              # 1 + 2 threshold in this row alone is called slower


@dataclass
class Summary:
    rows: int = 0            # time rows judged
    ratio: float = None      # geometric mean of their ratios
    low: float = None
    high: float = None
    unit: str = None         # "runs" or "pairs"; None: no interval
    no_interval: str = None  # why there is none
    slower_side: int = 0     # judged rows with a ratio above 1, and below
    faster_side: int = 0
    together: bool = False   # most experiments moved the same way, beyond the runs' spread
    experiments: int = 0     # experiments every run holds, over which the levels are taken
    levels: tuple = None     # (old, new): each run's level against its side's median run
    outlier: tuple = None    # (side, index, level) of a run far from the others
    detectable: float = None
    runs_needed: int = None
    between_share: float = None  # share of a run's variance that is between runs
    detectable_low: float = None
    detectable_high: float = None
    power_change: float = None   # the change the rows' power is given for (1 + 2 threshold)
    power: float = None          # the median row's power at it, and the range over the rows
    power_low: float = None
    power_high: float = None
    half_change: float = None    # the change the median row calls slower half the time
    gate_runs: int = None        # runs a side for the gate to reach 0 in GATE_POWER of
                                 # comparisons with no change, every row at once


@dataclass
class Pairing:
    recorded: bool           # the runs' metadata says they were made in pairs
    by: str                  # "data", "--paired" or "--unpaired"
    width_ratio: float = None  # the paired interval's expected width over the unpaired one's
    rows: int = 0            # time rows the ratio is pooled over
    pairs: int = 0


@dataclass
class Comparison:
    old: Side
    new: Side
    threshold: float
    alpha: float
    floor: float
    same_seed: bool = False
    paired: bool = False     # read pair by pair: old[i] beside new[i]
    seed: int = None         # the one seed every run recorded, if they did
    warnings: list = field(default_factory=list)  # about the runs' metadata
    rows: list = field(default_factory=list)
    only_old: list = field(default_factory=list)   # (arrangement, method, size)
    only_new: list = field(default_factory=list)
    run_summary: Summary = None
    pairing: "Pairing" = None  # how the reading was chosen; None when the runs were not
                               # made in pairs and nothing asked for them

    @property
    def by_runs(self):
        return min(len(self.old.logs), len(self.new.logs)) >= MIN_RUNS

    @property
    def incomplete(self):
        return self.old.incomplete + self.new.incomplete

    def regressions(self):
        return [r for r in self.rows
                if r.changed or (r.measure == "seconds" and r.change == "slower")]

    def judged_times(self):
        return [r for r in self.rows if r.measure == "seconds" and not r.exact
                and r.note not in (BELOW_FLOOR, ZERO)]

    def blind(self):
        """The judged time rows that keep the gate from 0: their interval reaches 1 +
        threshold, or they have none."""
        return [r for r in self.judged_times() if r.blocks]

    def summary_blocks(self):
        """Why the run summary keeps the gate from 0; None when it does not."""
        s = self.run_summary
        if s is None or not s.rows:
            return None
        if s.low is None:
            return "no interval (%s)" % s.no_interval
        return None

    def inconclusive(self):
        """Nothing is slower, yet the data allow a regression of the threshold."""
        return bool(self.blind()) or self.summary_blocks() is not None

    def gate(self):
        """The status of --fail-on-regression on a complete comparison: 3 some time row is
        slower or an exact count changed; 0 no time row's interval reaches 1 + threshold (and
        the run summary has an interval over the runs); 5 otherwise."""
        if self.regressions():
            return 3
        return 5 if self.inconclusive() else 0

    def summary(self):
        times = [r for r in self.rows if r.measure == "seconds"]
        return {"slower": sum(r.change == "slower" for r in times),
                "faster": sum(r.change == "faster" for r in times),
                "unclear": sum(r.change == "unclear" for r in times),
                "within": sum(r.change == WITHIN for r in times),
                "changed_counts": sum(bool(r.changed) for r in self.rows)}


def _index(logs):
    """key -> {log index: results of that log}."""
    out = {}
    for i, log in enumerate(logs):
        for r in log.results:
            out.setdefault((r.arrangement, r.method, r.size), {}).setdefault(i, []).append(r)
    return out


def _order(key):
    return (labels.arrangement_order(key[0]), labels.method_order(key[1]), key[2])


def _spread(values):
    """The standard deviation of the log values as a fraction; None below two values."""
    var, _ = estimators.log_variance([values])
    return None if var is None else math.expm1(math.sqrt(var))


def _run_power(row, old_runs, new_runs, pairs, threshold):
    """runs_needed from the variance of a run's (or a pair's) log value; the variance, its
    degrees of freedom and the standard error's scale are kept for the power."""
    if pairs:
        var, df = estimators.log_variance([[n / o for o, n in pairs]])
        scale = math.sqrt(1 / len(pairs))
    else:
        var, df = estimators.log_variance([[median(r) for r in old_runs],
                                           [median(r) for r in new_runs]])
        scale = math.sqrt(1 / len(old_runs) + 1 / len(new_runs))
    row.variance = (var, df, scale)
    row.runs_needed = _at_least_min(estimators.runs_needed(var, threshold, pairs=bool(pairs),
                                                           power=GATE_POWER))


def _estimate(row, old_runs, new_runs, by_runs, pairs, threshold):
    """Fill in ratio, interval and p of a row that is judged by its spread.

    old_runs, new_runs: the values of each run holding the experiment; pairs: (old median,
    new median) of the pairs that both hold it, or None when the runs are not paired.
    """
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
    if pairs is not None and len(pairs) >= MIN_RUNS:
        row.unit = "pairs"
        est = estimators.paired([o for o, _ in pairs], [n for _, n in pairs])
        _run_power(row, old_runs, new_runs, pairs, threshold)
    elif by_runs and min(len(old_runs), len(new_runs)) >= MIN_RUNS:
        row.unit = "runs"
        est = estimators.student([median(r) for r in old_runs], [median(r) for r in new_runs])
        _run_power(row, old_runs, new_runs, None, threshold)
    else:
        row.unit = "repeats"
        est = estimators.hodges_lehmann(a, b)
    row.ratio, row.low, row.high, row.p_value = est
    row.detectable = estimators.detectable(row.low, row.high)
    if getattr(row, "variance", None):
        row.detectable_low, row.detectable_high = estimators.detectable_range(
            row.detectable, row.variance[1])
    if row.low is None:
        row.note = TOO_FEW % row.unit


def decide(ratio, low, high, significant, threshold):
    """The decision table of a row with an interval, for threshold t:

        slower   significant, the interval above 1 and the ratio above 1 + t
        faster   significant, the interval below 1 and the ratio below 1 / (1 + t)
        within   the whole interval inside [1 / (1 + t), 1 + t]
        unclear  otherwise: SMALLER when significant and the interval excludes 1 (a change,
                 smaller than t or not yet known to be larger), else NOT_SIGNIFICANT

    Returns (verdict, note)."""
    top, bottom = 1 + threshold, 1 / (1 + threshold)
    if significant and low > 1 and ratio > top:
        return SLOWER, None
    if significant and high < 1 and ratio < bottom:
        return FASTER, None
    if bottom <= low and high <= top:
        return WITHIN, None
    if significant and (low > 1 or high < 1):
        return UNCLEAR, SMALLER
    return UNCLEAR, NOT_SIGNIFICANT


def blocks(row, threshold):
    """Why a judged time row keeps the gate from 0: it could hide a regression of the
    threshold. None when its interval lies below 1 + threshold."""
    if row.low is None:
        return "no interval (%s)" % (row.note or "none")
    if row.high >= 1 + threshold:
        return "its interval reaches %.3f" % (1 + threshold)
    return None


def _judge(row, threshold, alpha):
    if row.low is None:
        row.change = UNCLEAR
        return
    row.significant = row.q_value is not None and row.q_value < alpha
    row.change, row.note = decide(row.ratio, row.low, row.high, row.significant, threshold)
    if (row.note == NOT_SIGNIFICANT and row.p_value is not None and row.p_value < alpha
            and (row.low > 1 or row.high < 1)):
        # Significant alone, not once the other rows are counted.
        row.note = NOT_SIGNIFICANT_ALL


def _control(rows, alpha, threshold):
    """Benjamini-Hochberg over one family of rows, then the verdicts."""
    tested = [r for r in rows if r.p_value is not None and r.low is not None]
    for r, q in zip(tested, estimators.benjamini_hochberg([r.p_value for r in tested])):
        r.q_value = q
    for r in rows:
        _judge(r, threshold, alpha)


def _levels(values):
    """Each run's level against the median of its side's levels."""
    mid = median(values)
    return [v / mid for v in values]


def _outlier(levels):
    """(side, index, level) of the run farthest from its side's median run, when it lies
    more than OUTLIER away and twice as far as any other run; else None."""
    runs = [(abs(math.log(v)), side, i, v) for side, vs in enumerate(levels)
            for i, v in enumerate(vs)]
    if len(runs) < 3:
        return None
    runs.sort(reverse=True)
    worst, second = runs[0], runs[1]
    if worst[0] > math.log1p(OUTLIER) and worst[0] > 2 * second[0]:
        return ("old", "new")[worst[1]], worst[2], worst[3]
    return None


def _run_summary(cmp, old, new):
    """Geometric mean of the time ratios above the floor, the interval over the runs (or the
    pairs), the runs' levels, and whether everything moved together beyond the runs' spread."""
    judged = [r for r in cmp.judged_times() if r.ratio is not None]
    s = Summary(rows=len(judged))
    if not judged:
        return s
    s.slower_side = sum(r.ratio > 1 for r in judged)
    s.faster_side = sum(r.ratio < 1 for r in judged)
    n_old, n_new = len(cmp.old.logs), len(cmp.new.logs)

    def run_medians(index, key, count):
        return [median([r.seconds for r in index[key][i]]) for i in range(count)]

    # Experiments every run holds, with a time above 0 in each.
    full = [k for k in ((r.arrangement, r.method, r.size) for r in judged)
            if len(old[k]) == n_old and len(new[k]) == n_new
            and min(run_medians(old, k, n_old) + run_medians(new, k, n_new)) > 0]
    s.experiments = len(full)
    ratio_mean = geometric_mean([r.ratio for r in judged])
    if not full:
        s.ratio = ratio_mean
        s.no_interval = "no experiment is held by every run"
        return s
    # One value per run: the geometric mean over the experiments of its medians, so that
    # the interval holds the spread from run to run.
    per_old = [geometric_mean([run_medians(old, k, n_old)[i] for k in full])
               for i in range(n_old)]
    per_new = [geometric_mean([run_medians(new, k, n_new)[i] for k in full])
               for i in range(n_new)]
    s.levels = (_levels(per_old), _levels(per_new))
    s.outlier = _outlier(s.levels)
    if min(n_old, n_new) < MIN_RUNS:
        s.ratio = ratio_mean
        s.no_interval = ("fewer than %d runs a side: an interval over the experiments would "
                         "leave out the variance between runs" % MIN_RUNS)
        return s
    if cmp.paired:
        est = estimators.paired(per_old, per_new)
        s.unit = "pairs"
        var, _ = estimators.log_variance([[b / a for a, b in zip(per_old, per_new)]])
    else:
        est = estimators.student(per_old, per_new)
        s.unit = "runs"
        var, _ = estimators.log_variance([per_old, per_new])
    s.ratio, s.low, s.high = est.ratio, est.low, est.high
    s.detectable = estimators.detectable(s.low, s.high)
    s.detectable_low, s.detectable_high = estimators.detectable_range(
        s.detectable, len(per_old) - 1 if cmp.paired else len(per_old) + len(per_new) - 2)
    s.runs_needed = _at_least_min(estimators.runs_needed(var, cmp.threshold, pairs=cmp.paired,
                                                         power=GATE_POWER))
    s.between_share = _between_share(cmp, old, new, full)
    most = max(s.slower_side, s.faster_side)
    # Alike in size, not only in sign: one method 7% slower and the rest a hair above 1
    # is no machine-wide change, so most rows' intervals must hold the common ratio.
    bounded = [r for r in judged if r.low is not None and r.high is not None]
    alike = sum(r.low <= s.ratio <= r.high for r in bounded)
    s.together = bool(most >= TOGETHER_SHARE * len(judged) and s.low is not None
                      and (s.low > 1 or s.high < 1)
                      and alike >= TOGETHER_SHARE * len(bounded))
    return s


def _between_share(cmp, old, new, keys):
    """Kalibera and Jones: of the variance of a run's median, the share that lies between
    runs rather than in the repeats within them, pooled over the experiments; None when the
    runs have one repeat each."""
    between = within = 0.0
    for key in keys:
        for index in (old, new):
            runs = [[r.seconds for r in results] for results in index[key].values()]
            if min(len(r) for r in runs) < 2:
                continue  # one repeat a run: nothing to tell within from between
            w, _ = estimators.log_variance(runs)
            b, _ = estimators.log_variance([[median(r) for r in runs]])
            reps = sum(len(r) for r in runs) / len(runs)
            within += w / reps
            between += max(0.0, b - w / reps)
    total = between + within
    return between / total if total > 0 else None


def _seconds(runs):
    """The time a side shows: the geometric mean of its runs' medians, which is what the
    ratio divides; the median of a side's values when one of them is 0."""
    medians = [median(r) for r in runs]
    if min(medians) <= 0:
        return median([v for r in runs for v in r])
    return geometric_mean(medians)


def choose_pairing(old_logs, new_logs, floor=labels.DEFAULT_TIME_FLOOR):
    """Whether runs made in pairs (old_logs[i] beside new_logs[i]) are better read pair by
    pair: (paired, width_ratio, rows).

    Pairing removes the drift the two runs of a pair share and costs half the degrees of
    freedom (n - 1 against 2n - 2). Over the time rows every pair holds (at or above the
    floor), the variance of a pair's log ratio and the variance of a run's log median are
    pooled, and the expected half-widths compared: t(n-1) sqrt(var_d / n) against
    t(2n-2) sqrt(2 var / n). Pooling over all rows keeps the choice from following one row's
    luck, and it looks at spreads only, never at the ratios. Read paired when the paired
    interval is the narrower; with fewer than MIN_RUNS pairs or nothing to pool, as
    recorded (width_ratio None)."""
    n = len(old_logs)
    if n != len(new_logs) or n < MIN_RUNS:
        return True, None, 0
    old, new = _index(old_logs), _index(new_logs)
    ss_d = ss_r = 0.0
    rows = 0
    for key in old:
        if key not in new or len(old[key]) != n or len(new[key]) != n:
            continue
        a = [median([r.seconds for r in old[key][i]]) for i in range(n)]
        b = [median([r.seconds for r in new[key][i]]) for i in range(n)]
        if min(a + b) < floor or min(a + b) <= 0:
            continue
        la, lb = np.log(a), np.log(b)
        d = lb - la
        ss_d += float(np.sum((d - d.mean()) ** 2))
        ss_r += float(np.sum((la - la.mean()) ** 2) + np.sum((lb - lb.mean()) ** 2))
        rows += 1
    if not rows:
        return True, None, 0
    var_d, var_r = ss_d / (rows * (n - 1)), ss_r / (rows * (2 * n - 2))
    if var_r == 0:
        return var_d == 0, None if var_d == 0 else math.inf, rows
    ratio = float(estimators.t_critical(n - 1) / estimators.t_critical(2 * n - 2)
                  * math.sqrt(var_d / (2 * var_r)))
    return ratio < 1, ratio, rows


def compare(old_logs, new_logs, threshold=DEFAULT_THRESHOLD, alpha=DEFAULT_ALPHA,
            floor=labels.DEFAULT_TIME_FLOOR, same_seed=False, paired=None, metas=None):
    """Compare one or more logs per side (a single Log is taken as a list of one).

    paired: True, old_logs[i] and new_logs[i] ran one after the other: read them so; False,
    take the runs as independent whatever their metadata says; None, runs the metadata says
    were made in pairs are read so when choose_pairing finds it pays. metas: (old,
    new), each run's metadata or None, from which the pairs and a seed every run shares are
    read.
    """
    if not isinstance(old_logs, (list, tuple)):
        old_logs = [old_logs]
    if not isinstance(new_logs, (list, tuple)):
        new_logs = [new_logs]
    old_logs, new_logs = list(old_logs), list(new_logs)
    warnings, seed, pair_order = [], None, None
    if metas is not None:
        warnings, seed, pair_order = run_meta.check(*metas)
    old_metas, new_metas = metas if metas is not None else ([None] * len(old_logs),
                                                            [None] * len(new_logs))
    for log, meta in zip(old_logs + new_logs, list(old_metas) + list(new_metas)):
        if meta and meta.get(INTERRUPTED) is True and log.complete:
            # The runner was stopped mid-run: the lines written so far look whole, but the
            # run is not.
            log.ended_by, log.ended_line = INTERRUPTED, None
    pairing = None
    if pair_order is not None:
        old_logs = [old_logs[i] for i in pair_order[0]]
        new_logs = [new_logs[i] for i in pair_order[1]]
        old_metas = [old_metas[i] for i in pair_order[0]]
        new_metas = [new_metas[i] for i in pair_order[1]]
    if pair_order is not None or paired:
        pairing = Pairing(pair_order is not None, "data" if paired is None else
                          "--paired" if paired else "--unpaired", pairs=len(old_logs))
        if len(old_logs) == len(new_logs):
            chosen, pairing.width_ratio, pairing.rows = choose_pairing(old_logs, new_logs,
                                                                       floor)
            if paired is None:
                paired = chosen
    paired = bool(paired)
    if paired and len(old_logs) != len(new_logs):
        paired = False
        warnings.append("the sides have %d and %d runs, so they cannot be taken in pairs" % (
            len(old_logs), len(new_logs)))
    if seed is False:
        same_seed, seed = False, None
    elif seed is not None:
        same_seed = True
    old, new = _index(old_logs), _index(new_logs)
    cmp = Comparison(Side(old_logs, list(old_metas)), Side(new_logs, list(new_metas)),
                     threshold, alpha, floor, same_seed, paired, seed, warnings)
    cmp.pairing = pairing
    cmp.only_old = sorted((k for k in old if k not in new), key=_order)
    cmp.only_new = sorted((k for k in new if k not in old), key=_order)
    exact_arrangements = labels.EXACT_ARRANGEMENTS + (
        labels.SEEDED_ARRANGEMENTS if same_seed else ())
    keys = sorted((k for k in old if k in new), key=_order)
    for key in keys:
        arr, method, size = key
        for measure in labels.MEASURES:
            a_by = {i: [getattr(r, measure) for r in rs] for i, rs in old[key].items()}
            b_by = {i: [getattr(r, measure) for r in rs] for i, rs in new[key].items()}
            a_runs, b_runs = list(a_by.values()), list(b_by.values())
            a = [v for run in a_runs for v in run]
            b = [v for run in b_runs for v in run]
            exact = measure != "seconds" and arr in exact_arrangements
            row = Row(method, arr, size, measure, median(a), median(b), len(a), len(b),
                      len(a_runs), len(b_runs), exact)
            if measure == "seconds":
                row.old, row.new = _seconds(a_runs), _seconds(b_runs)
                if min(a + b) > 0:
                    # The spread of the runs' medians, or of the repeats with one run a side.
                    by_runs = len(a_runs) > 1 and len(b_runs) > 1
                    row.old_spread, row.new_spread = (
                        _spread([median(r) for r in runs] if by_runs else
                                [v for r in runs for v in r]) for runs in (a_runs, b_runs))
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
                pairs = None
                if paired and measure == "seconds":
                    pairs = [(median(a_by[i]), median(b_by[i])) for i in a_by if i in b_by]
                _estimate(row, a_runs, b_runs, cmp.by_runs and measure == "seconds", pairs,
                          threshold)
            cmp.rows.append(row)
    for family in (lambda r: r.measure == "seconds", lambda r: r.measure != "seconds"):
        _control([r for r in cmp.rows if family(r) and not r.exact
                  and r.note != BELOW_FLOOR], alpha, threshold)
    for r in cmp.judged_times():
        r.blocks = blocks(r, threshold)
    cmp.run_summary = _run_summary(cmp, old, new)
    _power(cmp)
    return cmp


def _power(cmp):
    """What the rows could call: each row's chance of calling a change of 1 + 2 threshold
    slower, by the report's own rule, simulated from its own variance; the change the median
    row calls half the time; the runs a side the gate needs to reach 0."""
    s, t = cmp.run_summary, cmp.threshold
    tested = sum(1 for r in cmp.rows if r.measure == "seconds" and r.q_value is not None)
    rows = [r for r in cmp.judged_times() if getattr(r, "variance", None)
            and r.variance[0] is not None]
    if s is None or not rows:
        return
    s.power_change = 1 + 2 * t
    for r in rows:
        var, df, scale = r.variance
        r.power = estimators.called_share(var, df, scale, s.power_change, t, tested, cmp.alpha)
    known = sorted((r for r in rows if r.power is not None), key=lambda r: r.variance[0])
    if known:
        mid = known[(len(known) - 1) // 2]
        s.power = mid.power
        s.power_low = min(r.power for r in known)
        s.power_high = max(r.power for r in known)
        s.half_change = estimators.change_called(*mid.variance, t, tested, cmp.alpha)
    need = estimators.gate_runs([r.variance[0] for r in rows], t, pairs=cmp.paired,
                                power=GATE_POWER)
    s.gate_runs = _at_least_min(need)


def _at_least_min(runs):
    """Fewer than MIN_RUNS a side give no interval over the runs, so the gate could only
    say 5 with them."""
    return None if runs is None else max(runs, MIN_RUNS)
