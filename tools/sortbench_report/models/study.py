"""A study's table (sortbench.study, or its CSV) summarised: per method, arrangement and size
the mean with its 95% interval, the standard deviation and quantiles of each count, and the
theory the mean can be held against."""

import math
from dataclasses import dataclass, field

from .. import estimators, labels
from ..errors import Fail

NEEDED = ("method", "arrangement", "size", "seed", "assignments", "comparisons")
QUANTILES = (0.0, 0.05, 0.25, 0.5, 0.75, 0.95, 1.0)
# The arrangements whose arrays are uniformly random permutations, on which the averages
# below are exact or asymptotic; ran is compared with them to show what its bias moves.
UNIFORM = "shu"


@dataclass
class Spread:
    measure: str
    count: int
    mean: float
    low: float        # the mean's 95% interval (Student's t); equal to mean for one row
    high: float
    sd: float
    quantiles: tuple  # at QUANTILES


@dataclass
class Theory:
    name: str
    value: float
    exact: bool       # an exact average on uniform permutations, not a bound or a leading term


@dataclass
class Cell:
    method: str
    arrangement: str
    size: int
    counts: dict                  # measure -> Spread
    comparisons: list = field(default_factory=list)   # Theory of the comparisons
    verdict: str = None           # how the mean stands against the exact average, if any


@dataclass
class Study:
    source: str
    cells: list
    values: dict                  # (method, arrangement, size) -> {measure: [values]}


def log2_factorial(n):
    return math.lgamma(n + 1) / math.log(2)


def few_bound(n, k):
    """log2 of the orders of n elements holding floor(i*k/n): n! over each value's count!."""
    counts = {}
    for i in range(n):
        v = i * k // n
        counts[v] = counts.get(v, 0) + 1
    return (math.lgamma(n + 1) - sum(math.lgamma(c + 1) for c in counts.values())) / math.log(2)


def mergesort_average(n, _memo={0: 0.0, 1: 0.0}):
    """The exact average comparisons of a top-down mergesort on a uniform permutation of n
    (Knuth): halves of ceil(n/2) and floor(n/2), and a merge of runs a, b costs on average
    a + b - a/(b+1) - b/(a+1), for every n."""
    stack = [n]
    while stack:
        m = stack[-1]
        if m in _memo:
            stack.pop()
            continue
        a, b = (m + 1) // 2, m // 2
        missing = [x for x in (a, b) if x not in _memo]
        if missing:
            stack.extend(missing)
            continue
        _memo[m] = _memo[a] + _memo[b] + m - a / (b + 1) - b / (a + 1)
        stack.pop()
    return _memo[n]


def _family(method):
    entry = labels.METHOD_BY_CODE.get(method)
    return entry.name if entry is not None else ""


def theories(method, arrangement, n):
    """What is known of the average comparisons of method on arrangement at size n."""
    if arrangement.startswith("few") and arrangement[3:].isdigit():
        return [Theory("log2 of the orders", few_bound(n, int(arrangement[3:])), False)]
    if arrangement not in (UNIFORM, "ran"):
        return []
    out = [Theory("log2(n!)", log2_factorial(n), False)]
    name = _family(method)
    if name == "top-down mergesort":
        out.append(Theory("exact average", mergesort_average(n), True))
    elif "quicksort" in name:
        # Median-of-three's (12/7) n ln n; the counting rule here charges less (counting.md).
        out.append(Theory("(12/7) n ln n", 12 / 7 * n * math.log(n) if n > 1 else 0.0, False))
    elif "heapsort" in name:
        out.append(Theory("2 n log2 n", 2 * n * math.log2(n) if n > 1 else 0.0, False))
    return out


def spread(measure, values):
    values = [float(v) for v in values]
    k = len(values)
    mean = math.fsum(values) / k
    sd = math.sqrt(math.fsum((v - mean) ** 2 for v in values) / (k - 1)) if k > 1 else 0.0
    half = estimators.t_half_width(sd, k - 1, math.sqrt(k)) if k > 1 else 0.0
    s = sorted(values)
    return Spread(measure, k, mean, mean - half, mean + half, sd,
                  tuple(estimators.quantile(s, q) for q in QUANTILES))


def _verdict(cell, uniform_cell):
    exact = [t for t in cell.comparisons if t.exact]
    if not exact:
        return None
    c = cell.counts["comparisons"]
    e = exact[0].value
    if cell.arrangement == UNIFORM:
        inside = c.low <= e <= c.high
        return ("the exact average %.1f lies %s the mean's interval [%.1f, %.1f]" % (
            e, "within" if inside else "outside", c.low, c.high))
    if cell.arrangement == "ran":
        text = ("ran's non-uniformity moves the mean by %+.1f (%+.3f%%) from the exact average "
                "%.1f" % (c.mean - e, 100 * (c.mean - e) / e if e else 0.0, e))
        if uniform_cell is not None:
            u = uniform_cell.counts["comparisons"]
            text += "; %+.1f from shu's mean" % (c.mean - u.mean)
        return text
    return None


def rows_of(table):
    """(method, arrangement, size, seed, assignments, comparisons) of a DataFrame or a list of
    dicts, checked."""
    columns = list(getattr(table, "columns", []))
    if columns:
        missing = [c for c in NEEDED if c not in columns]
        if missing:
            raise Fail("the study table lacks the columns %s" % ", ".join(missing), 2)
        records = table[list(NEEDED)].itertuples(index=False, name=None)
    else:
        records = ((r[c] for c in NEEDED) for r in table)
    out = []
    for k, record in enumerate(records):
        m, a, n, seed, asg, cmp = record
        try:
            out.append((str(m), str(a), int(n), int(seed), int(asg), int(cmp)))
        except (TypeError, ValueError):
            raise Fail("row %d of the study table is not method, arrangement and whole "
                       "numbers: %r" % (k + 1, tuple(record)), 2) from None
    if not out:
        raise Fail("the study table has no rows", 1)
    return out


def summarise(table, source="the study"):
    values = {}
    for m, a, n, _, asg, cmp in rows_of(table):
        got = values.setdefault((m, a, n), {"assignments": [], "comparisons": []})
        got["assignments"].append(asg)
        got["comparisons"].append(cmp)
    cells = []
    for (m, a, n), got in values.items():
        cells.append(Cell(m, a, n, {k: spread(k, v) for k, v in got.items()},
                          theories(m, a, n)))
    by_key = {(c.method, c.arrangement, c.size): c for c in cells}
    for c in cells:
        c.verdict = _verdict(c, by_key.get((c.method, UNIFORM, c.size)))
    return Study(source, cells, values)


def read_table(path):
    """The rows of a study's CSV, as sortbench.study's table.to_csv(path, index=False)
    writes it."""
    import csv
    try:
        with open(path, newline="", encoding="utf-8") as f:
            reader = csv.DictReader(f)
            missing = [c for c in NEEDED if c not in (reader.fieldnames or [])]
            if missing:
                raise Fail("%s is not a study table: it lacks the columns %s" % (
                    path, ", ".join(missing)), 2)
            return list(reader)
    except UnicodeDecodeError:
        raise Fail("%s is not a study table: it is not text" % path, 2) from None
    except csv.Error as e:
        raise Fail("%s is not a study table: %s" % (path, e), 2) from None
