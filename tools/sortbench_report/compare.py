"""Two runs side by side: experiments paired by method, arrangement and size."""

import math
from dataclasses import dataclass, field

from scipy import stats as sps

from . import labels
from .stats import median

DEFAULT_THRESHOLD = 0.05
DEFAULT_ALPHA = 0.05
MIN_REPEATS = 3
EXACT_UP_TO = 20  # repeats on both sides together


@dataclass
class Row:
    method: str
    arrangement: str
    size: int
    measure: str
    old: float               # medians
    new: float
    old_reps: int
    new_reps: int
    ratio: float             # new / old; inf when only new is above 0
    exact: bool              # a count on an arrangement without randomness
    p_value: float = None
    significant: bool = False
    change: str = "same"     # "slower", "faster" or "same"
    changed: bool = None     # exact counts only: the values differ
    values: tuple = None     # exact counts only: the distinct values, old and new
    note: str = None


@dataclass
class Comparison:
    old: object
    new: object
    threshold: float
    alpha: float
    rows: list = field(default_factory=list)
    only_old: list = field(default_factory=list)   # (arrangement, method, size)
    only_new: list = field(default_factory=list)

    def regressions(self):
        return [r for r in self.rows
                if r.changed or (r.measure == "seconds" and r.change == "slower")]

    def summary(self):
        times = [r for r in self.rows if r.measure == "seconds"]
        return {"slower": sum(r.change == "slower" for r in times),
                "faster": sum(r.change == "faster" for r in times),
                "changed_counts": sum(bool(r.changed) for r in self.rows)}


def _ratio(old, new):
    if old == 0:
        return 1.0 if new == 0 else math.inf
    return new / old


def smallest_p(k1, k2):
    """The smallest two-sided p the exact U test can give for samples of these sizes."""
    return min(1.0, 2.0 / math.comb(k1 + k2, k1))


def _test(row, old, new, alpha, threshold):
    if min(len(old), len(new)) < MIN_REPEATS:
        row.note = "needs >= %d repeats" % MIN_REPEATS
        return
    if len(set(old)) == 1 and set(old) == set(new):
        row.p_value = 1.0
    else:
        # The normal approximation, scipy's choice once values tie, is too generous for few
        # repeats (3 tied against 3 others gives 0.047, the exact answer is 0.1); times at
        # the clock's resolution and counts of one second's random array tie often.
        method = "exact" if len(old) + len(new) <= EXACT_UP_TO else "asymptotic"
        row.p_value = float(sps.mannwhitneyu(old, new, alternative="two-sided",
                                             method=method).pvalue)
    row.significant = row.p_value < alpha
    if row.significant and abs(row.ratio - 1) > threshold:
        row.change = "slower" if row.ratio > 1 else "faster"
    elif not row.significant and smallest_p(len(old), len(new)) >= alpha:
        row.note = "too few repeats for p < %g" % alpha


def _index(results):
    out = {}
    for r in results:
        out.setdefault((r.arrangement, r.method, r.size), []).append(r)
    return out


def _order(key):
    return (labels.arrangement_order(key[0]), labels.method_order(key[1]), key[2])


def compare(old_log, new_log, threshold=DEFAULT_THRESHOLD, alpha=DEFAULT_ALPHA):
    old, new = _index(old_log.results), _index(new_log.results)
    cmp = Comparison(old_log, new_log, threshold, alpha)
    cmp.only_old = sorted((k for k in old if k not in new), key=_order)
    cmp.only_new = sorted((k for k in new if k not in old), key=_order)
    for key in sorted((k for k in old if k in new), key=_order):
        arr, method, size = key
        for measure in labels.MEASURES:
            a = [getattr(r, measure) for r in old[key]]
            b = [getattr(r, measure) for r in new[key]]
            exact = measure != "seconds" and arr in labels.EXACT_ARRANGEMENTS
            row = Row(method, arr, size, measure, median(a), median(b), len(a), len(b),
                      _ratio(median(a), median(b)), exact)
            if exact:
                # Counts here depend on the size alone: one differing value is a change.
                row.values = (sorted(set(a)), sorted(set(b)))
                row.changed = row.values[0] != row.values[1]
                row.significant = row.changed
                if row.changed:
                    row.change = ("slower" if row.new > row.old else
                                  "faster" if row.new < row.old else "same")
            else:
                _test(row, a, b, alpha, threshold)
            cmp.rows.append(row)
    return cmp
