"""Medians and spread per experiment: a log's results grouped by method and arrangement."""

import math
from dataclasses import dataclass, field

from .. import labels
from ..estimators import quantile, sorted_median


@dataclass(slots=True)
class SizeStats:
    size: int
    reps: int
    median: dict
    minimum: dict
    maximum: dict
    samples: dict  # measure -> values of the repeats, in log order
    iqr: dict      # measure -> interquartile range of the repeats (0 for one repeat)


@dataclass
class Group:
    """One method on one arrangement: a row per size, sizes ascending."""
    method: str
    arrangement: str
    rows: list = field(default_factory=list)

    def column(self, what, measure):
        return [getattr(r, what)[measure] for r in self.rows]

    @property
    def sizes(self):
        return [r.size for r in self.rows]


def log2_factorial(n):
    """log2(n!), the fewest comparisons any comparison sort needs in the worst case."""
    return math.lgamma(n + 1) / math.log(2)


def per_bound(comparisons, n):
    """Comparisons relative to log2(n!); None where the bound is 0 (n < 2)."""
    return comparisons / log2_factorial(n) if n >= 2 else None


def per_nlogn(value, n):
    return value / (n * math.log2(n)) if n >= 2 else None


def summarise(results):
    """Groups of results by method and arrangement, in report order."""
    buckets = {}
    for r in results:
        buckets.setdefault((r.arrangement, r.method), {}).setdefault(r.size, []).append(
            (r.assignments, r.comparisons, r.seconds))
    groups = []
    for (arr, method) in sorted(buckets, key=lambda k: (labels.arrangement_order(k[0]),
                                                         labels.method_order(k[1]))):
        g = Group(method, arr)
        for size, values in sorted(buckets[(arr, method)].items()):
            if len(values) == 1:
                # Logs with one line per size are common and can be long: one shared dict.
                only = dict(zip(labels.MEASURES, values[0]))
                g.rows.append(SizeStats(size, 1, only, only, only,
                                        {m: [v] for m, v in only.items()}, NO_SPREAD))
                continue
            columns = [sorted(c) for c in zip(*values)]
            g.rows.append(SizeStats(
                size=size, reps=len(values),
                median={m: sorted_median(c) for m, c in zip(labels.MEASURES, columns)},
                minimum={m: c[0] for m, c in zip(labels.MEASURES, columns)},
                maximum={m: c[-1] for m, c in zip(labels.MEASURES, columns)},
                samples={m: [v[i] for v in values] for i, m in enumerate(labels.MEASURES)},
                iqr={m: quantile(c, 0.75) - quantile(c, 0.25)
                     for m, c in zip(labels.MEASURES, columns)}))
        groups.append(g)
    return groups


NO_SPREAD = {m: 0 for m in labels.MEASURES}
