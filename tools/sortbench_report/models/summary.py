"""Medians and spread per experiment: a log's results grouped by method and arrangement."""

import math
from array import array
from dataclasses import dataclass, field

from .. import labels
from ..estimators import quantile, sorted_median
from .log import TIME_FORMAT, Results, pooled


@dataclass(slots=True)
class SizeStats:
    size: int
    reps: int
    median: dict
    minimum: dict
    maximum: dict
    samples: dict  # measure -> values of the repeats, in log order (an array.array)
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
    """Groups of results by method and arrangement, in report order. results is a Results, or
    any iterable of Result records: this package's, or those of the module sortbench
    (sortbench.run, sortbench.read_log; its Message records are left out)."""
    if not isinstance(results, Results):
        results = pooled([_collect(r for r in results if not _is_message(r))])
    columns = (results.assignments, results.comparisons, results.seconds)
    buckets = {}
    for (method, arr, size), lines in results.by_experiment().items():
        buckets.setdefault((arr, method), {})[size] = lines
    groups = []
    for (arr, method) in sorted(buckets, key=lambda k: (labels.arrangement_order(k[0]),
                                                         labels.method_order(k[1]))):
        g = Group(method, arr)
        for size, lines in sorted(buckets[(arr, method)].items()):
            if len(lines) == 1:
                # Logs with one line per size are common and can be long: one shared dict.
                k = lines[0]
                only = {m: c[k] for m, c in zip(labels.MEASURES, columns)}
                g.rows.append(SizeStats(size, 1, only, only, only,
                                        {m: array(c.typecode, (c[k],))
                                         for m, c in zip(labels.MEASURES, columns)},
                                        NO_SPREAD))
                continue
            # The repeats' values stay in flat arrays: a log of millions of repeats would
            # otherwise hold a Python object for each of them.
            samples = {m: array(c.typecode, (c[k] for k in lines))
                       for m, c in zip(labels.MEASURES, columns)}
            ordered = {m: sorted(v) for m, v in samples.items()}
            g.rows.append(SizeStats(
                size=size, reps=len(lines),
                median={m: sorted_median(c) for m, c in ordered.items()},
                minimum={m: c[0] for m, c in ordered.items()},
                maximum={m: c[-1] for m, c in ordered.items()},
                samples=samples,
                iqr={m: quantile(c, 0.75) - quantile(c, 0.25) for m, c in ordered.items()}))
        groups.append(g)
    return groups


def thin_rows(rows, size=lambda r: r.size, limit=60):
    """At most about limit of the rows, evenly spread over the log of the size; the first
    and last always kept."""
    if len(rows) <= limit:
        return rows
    lo, hi = math.log(max(size(rows[0]), 1)), math.log(max(size(rows[-1]), 1))
    kept, next_at, step = [], lo, (hi - lo) / (limit - 1)
    for r in rows:
        if math.log(max(size(r), 1)) >= next_at - 1e-12:
            kept.append(r)
            next_at += step
    if kept[-1] is not rows[-1]:
        kept.append(rows[-1])
    return kept


def thinned(groups, limit):
    """group -> its rows, each group's thinned alike when all of them hold more than limit
    rows together; and whether any was thinned."""
    total = sum(len(g.rows) for g in groups)
    if total <= limit:
        return {id(g): g.rows for g in groups}, False
    share = max(2, limit // max(1, len(groups)))
    return {id(g): thin_rows(g.rows, limit=share) for g in groups}, True


def _collect(records):
    out = Results()
    for r in records:
        if hasattr(r, "method_label"):
            # The module sortbench's records name by code and carry the labels beside.
            out.append(r.method_label, r.arrangement_label, r.size, r.assignments,
                       r.comparisons, r.seconds, TIME_FORMAT % r.seconds)
        else:
            out.append(*r)
    return out


def _is_message(record):
    return hasattr(record, "line") and not hasattr(record, "method_label")


NO_SPREAD = {m: 0 for m in labels.MEASURES}
