"""One method against another within one log: ratios of their counts and times wherever
both ran the same arrangement and size."""

from dataclasses import dataclass, field

from .. import estimators, labels
from ..errors import Fail
from ..estimators import median


def resolve(text):
    """A method from its script code or its label, in any case; None if there is none."""
    t = text.strip().lower()
    for method, code in labels.METHOD_CODES.items():
        if t in (code, method.lower()):
            return method
    return None


def _own_name(text):
    """text as a user's routine's label, with or without its mark; None if it cannot be one."""
    return labels.own_label(text) or labels.own_label(text.strip() + labels.OWN_MARK)


def parse_pair(text):
    """"qui,quio" or "Quicksort,std::sort (own)" -> the two labels; a Fail for anything else.
    A name that is not one of the six is taken for a user's routine, which only the log can
    confirm (find_own)."""
    parts = text.split(",")
    if len(parts) != 2:
        raise Fail("--methods %s: give two methods, A,B" % text, 2)
    pair = [resolve(p) or _own_name(p) for p in parts]
    for p, m in zip(parts, pair):
        if m is None:
            raise Fail("--methods %s: unknown method %r (codes: %s; or their labels)" % (
                text, p, ", ".join(labels.METHOD_CODES.values())), 2)
    if pair[0] == pair[1]:
        raise Fail("--methods %s: the two methods are the same" % text, 2)
    return tuple(pair)


def find_own(name, methods):
    """The label among a log's methods that a user's routine named in --methods stands for, in
    any case; a Fail naming the log's own routines when there is none."""
    if not labels.is_own(name) or name in methods:
        return name
    own = sorted((m for m in methods if labels.is_own(m)), key=labels.method_order)
    for m in own:
        if m.lower() == name.lower():
            return m
    raise Fail("--methods: unknown method %r: not one of the six (codes: %s) nor a routine of "
               "the log's own (%s)" % (name[:-len(labels.OWN_MARK)], ", ".join(labels.METHOD_CODES.values()),
                                        ", ".join(own) or "it has none"), 2)


@dataclass
class Ratio:
    """b against a for one measure of one experiment: the ratio of medians, or for times
    with repeats the ratio of geometric means, which the interval brackets."""
    measure: str
    a: float                  # medians
    b: float
    ratio: float              # None when a's median is 0
    exact: bool               # every repeat of each method gave the same value
    low: float = None         # times: 95% interval; varying counts: range over repeat pairs
    high: float = None
    a_values: list = None
    b_values: list = None
    note: str = None          # times: why there is no interval


@dataclass
class Row:
    arrangement: str
    size: int
    a_reps: int
    b_reps: int
    measures: dict = field(default_factory=dict)  # measure -> Ratio


@dataclass
class MethodComparison:
    a: str
    b: str
    rows: list = field(default_factory=list)
    only_a: list = field(default_factory=list)   # (arrangement, size) that b lacks
    only_b: list = field(default_factory=list)
    # (arrangement, size) where each method's repeats ran as one block of consecutive lines
    blocks: list = field(default_factory=list)


def time_interval(a_values, b_values):
    """The ratio b/a of geometric means with its 95% interval (Welch's t on log times), or
    None without two positive repeats a side."""
    if min(len(a_values), len(b_values)) < 2 or min(a_values + b_values) <= 0:
        return None
    return estimators.welch(a_values, b_values)


# Notes of a time without an interval.
BELOW_FLOOR = "below the time floor"
CLOCK_STEPS = "every repeat of a method took the same number of clock steps"


def _ratio(arrangement, measure, a_values, b_values, floor):
    ma, mb = median(a_values), median(b_values)
    # Repeats on the random arrangements can agree only because they drew the same array
    # (the generator is seeded by the clock's second), so only the fixed arrangements give
    # exact counts.
    r = Ratio(measure, ma, mb, mb / ma if ma else None,
              exact=(arrangement in labels.EXACT_ARRANGEMENTS and len(set(a_values)) == 1
                     and len(set(b_values)) == 1),
              a_values=list(a_values), b_values=list(b_values))
    if measure == "seconds":
        estimate = None
        if min(ma, mb) < floor:
            # Mostly the clock's steps: the ratio of medians alone.
            r.note = BELOW_FLOOR
        elif len(set(a_values)) == 1 or len(set(b_values)) == 1:
            # Repeats that agree to the clock's last digit make a spread of 0 that is the
            # clock's, not the machine's: an interval of no width would claim too much.
            r.note = CLOCK_STEPS
        else:
            estimate = time_interval(a_values, b_values)
        if estimate:
            # The point the interval brackets: the ratio of geometric means.
            r.ratio, r.low, r.high = estimate.ratio, estimate.low, estimate.high
    elif not r.exact and min(a_values) > 0:
        r.low, r.high = min(b_values) / max(a_values), max(b_values) / min(a_values)
    return r


def blocks(results, a, b):
    """(arrangement, size) where a and b both ran more than once and each ran its repeats as
    one block of consecutive result lines, in log order."""
    where = {}
    for i, r in enumerate(results):
        if r.method in (a, b):
            where.setdefault((r.arrangement, r.size), {}).setdefault(r.method, []).append(i)
    out = []
    for key, by in where.items():
        if len(by) < 2:
            continue
        if all(len(p) > 1 and p[-1] - p[0] == len(p) - 1 for p in by.values()):
            out.append(key)
    return sorted(out, key=lambda k: (labels.arrangement_order(k[0]), k[1]))


def compare_methods(groups, a, b, floor=labels.DEFAULT_TIME_FLOOR, results=None):
    """b against a wherever both ran; results: the log's result lines in order, to find the
    experiments whose repeats ran in blocks."""
    by = {(g.arrangement, g.method): g for g in groups}
    logged = {g.method for g in groups}
    a, b = find_own(a, logged), find_own(b, logged)
    if a == b:
        raise Fail("--methods: the two methods are the same (%s)" % a, 2)
    cmp = MethodComparison(a, b)
    for arr in labels.ARRANGEMENTS:
        ga, gb = by.get((arr, a)), by.get((arr, b))
        rows_a = {s.size: s for s in ga.rows} if ga else {}
        rows_b = {s.size: s for s in gb.rows} if gb else {}
        for size in sorted(set(rows_a) | set(rows_b)):
            sa, sb = rows_a.get(size), rows_b.get(size)
            if sa is None or sb is None:
                (cmp.only_a if sb is None else cmp.only_b).append((arr, size))
                continue
            row = Row(arr, size, sa.reps, sb.reps)
            for m in labels.MEASURES:
                row.measures[m] = _ratio(arr, m, sa.samples[m], sb.samples[m], floor)
            cmp.rows.append(row)
    if not cmp.rows:
        raise Fail("%s and %s have no arrangement and size in common" % (a, b), 1)
    if results is not None:
        common = {(r.arrangement, r.size) for r in cmp.rows}
        cmp.blocks = [k for k in blocks(results, a, b) if k in common]
    return cmp


def arrangements(cmp):
    return [arr for arr in labels.ARRANGEMENTS if any(r.arrangement == arr for r in cmp.rows)]
