"""One method against another within one log: ratios of their counts and times wherever
both ran the same arrangement and size."""

from dataclasses import dataclass, field

from . import labels, ratios
from .errors import Fail
from .stats import median


def resolve(text):
    """A method from its script code or its label, in any case; None if there is none."""
    t = text.strip().lower()
    for method, code in labels.METHOD_CODES.items():
        if t in (code, method.lower()):
            return method
    return None


def parse_pair(text):
    """"qui,quio" or "Quicksort,QuicksortO" -> the two labels; a Fail for anything else."""
    parts = text.split(",")
    if len(parts) != 2:
        raise Fail("--methods %s: give two methods, A,B" % text, 2)
    pair = [resolve(p) for p in parts]
    for p, m in zip(parts, pair):
        if m is None:
            raise Fail("--methods %s: unknown method %r (codes: %s; or their labels)" % (
                text, p, ", ".join(labels.METHOD_CODES.values())), 2)
    if pair[0] == pair[1]:
        raise Fail("--methods %s: the two methods are the same" % text, 2)
    return tuple(pair)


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


def time_interval(a_values, b_values):
    """The ratio b/a of geometric means with its 95% interval (Welch's t on log times), or
    None without two positive repeats a side."""
    if min(len(a_values), len(b_values)) < 2 or min(a_values + b_values) <= 0:
        return None
    return ratios.welch(a_values, b_values)


def _ratio(arrangement, measure, a_values, b_values):
    ma, mb = median(a_values), median(b_values)
    # Repeats on the random arrangements can agree only because they drew the same array
    # (the generator is seeded by the clock's second), so only the fixed arrangements give
    # exact counts.
    r = Ratio(measure, ma, mb, mb / ma if ma else None,
              exact=(arrangement in labels.EXACT_ARRANGEMENTS and len(set(a_values)) == 1
                     and len(set(b_values)) == 1),
              a_values=list(a_values), b_values=list(b_values))
    if measure == "seconds":
        estimate = time_interval(a_values, b_values)
        if estimate:
            # The point the interval brackets: the ratio of geometric means.
            r.ratio, r.low, r.high = estimate.ratio, estimate.low, estimate.high
    elif not r.exact and min(a_values) > 0:
        r.low, r.high = min(b_values) / max(a_values), max(b_values) / min(a_values)
    return r


def compare_methods(groups, a, b):
    by = {(g.arrangement, g.method): g for g in groups}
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
                row.measures[m] = _ratio(arr, m, sa.samples[m], sb.samples[m])
            cmp.rows.append(row)
    if not cmp.rows:
        raise Fail("%s and %s have no arrangement and size in common" % (a, b), 1)
    return cmp


def arrangements(cmp):
    return [arr for arr in labels.ARRANGEMENTS if any(r.arrangement == arr for r in cmp.rows)]


# --- output ---------------------------------------------------------------------------------

def fmt_ratio(x):
    return "-" if x is None else "%.3f" % x


def ratio_cell(r):
    """"0.918 exact", "0.918 (0.905-0.931)" or "0.918" when nothing brackets it."""
    if r.ratio is None:
        return "-"
    if r.measure != "seconds" and r.exact:
        return "%.4f exact" % r.ratio
    if r.low is None:
        return fmt_ratio(r.ratio)
    return "%s (%s-%s)" % (fmt_ratio(r.ratio), fmt_ratio(r.low), fmt_ratio(r.high))


HEADER = ["size", "reps A/B", "time A", "time B", "time B/A (95%)", "assignments B/A",
          "comparisons B/A"]


def table_rows(cmp, arrangement, fmt_time):
    out = []
    for row in cmp.rows:
        if row.arrangement != arrangement:
            continue
        m = row.measures
        out.append([str(row.size), "%d/%d" % (row.a_reps, row.b_reps),
                    fmt_time(m["seconds"].a), fmt_time(m["seconds"].b),
                    ratio_cell(m["seconds"]), ratio_cell(m["assignments"]),
                    ratio_cell(m["comparisons"])])
    return out


def summary(cmp, arrangement, floor):
    """The time ratio at the largest size and its range over the sizes whose medians are
    both above the floor; None if there are none."""
    rows = [r for r in cmp.rows if r.arrangement == arrangement
            and r.measures["seconds"].ratio is not None
            and min(r.measures["seconds"].a, r.measures["seconds"].b) >= floor]
    if not rows:
        return None
    ratios = [r.measures["seconds"].ratio for r in rows]
    top = rows[-1].measures["seconds"]
    from .tables import plural
    text = "time B/A %s to %s over %s above the floor; at %d: %s" % (
        fmt_ratio(min(ratios)), fmt_ratio(max(ratios)), plural(len(rows), "size"),
        rows[-1].size, fmt_ratio(top.ratio))
    if top.low is not None:
        text += " (95%%: %s to %s)" % (fmt_ratio(top.low), fmt_ratio(top.high))
    return text


def legend(cmp):
    return ("A = %s, B = %s; B/A below 1: B is cheaper or faster. Counts: ratio of the "
            "medians, exact on %s input where every repeat gave the same value, else with "
            "the range of B/A over pairs of repeats. Times: ratio of the geometric means of "
            "the repeats with its 95%% interval (Welch's t on log times; needs 2 repeats a "
            "side, else the ratio of the medians alone)." % (
                cmp.a, cmp.b, " and ".join(labels.EXACT_ARRANGEMENTS)))


def report(cmp, floor):
    from .tables import fmt_seconds, plural, render_table
    lines = ["", "== %s against %s ==" % (cmp.b, cmp.a), legend(cmp)]
    for arr in arrangements(cmp):
        lines += ["", "-- %s --" % arr]
        lines += render_table(HEADER, table_rows(cmp, arr, fmt_seconds))
        s = summary(cmp, arr, floor)
        if s:
            lines.append(s)
    for which, method, missing in (("A", cmp.a, cmp.only_a), ("B", cmp.b, cmp.only_b)):
        if missing:
            lines += ["", "Only %s (%s) has %s:" % (which, method, plural(len(missing),
                                                                        "experiment"))]
            lines += ["  %s %d" % (a, n) for a, n in missing]
    return "\n".join(lines) + "\n"


def to_json(cmp, floor):
    def ratio_json(r):
        return {"a": r.a, "b": r.b, "ratio": r.ratio, "exact": r.exact,
                "low": r.low, "high": r.high, "a_values": r.a_values, "b_values": r.b_values}
    return {"a": cmp.a, "b": cmp.b,
            "rows": [{"arrangement": r.arrangement, "size": r.size, "a_reps": r.a_reps,
                      "b_reps": r.b_reps,
                      **{m: ratio_json(v) for m, v in r.measures.items()}} for r in cmp.rows],
            "summary": {arr: summary(cmp, arr, floor) for arr in arrangements(cmp)},
            "only_a": [{"arrangement": a, "size": n} for a, n in cmp.only_a],
            "only_b": [{"arrangement": a, "size": n} for a, n in cmp.only_b]}


def markdown_parts(cmp, floor):
    from . import markdown
    from .tables import fmt_seconds
    part = markdown.heading(2, "%s against %s" % (cmp.b, cmp.a)) + markdown.paragraph(
        legend(cmp))
    for arr in arrangements(cmp):
        part += markdown.heading(3, "%s against %s: %s" % (cmp.b, cmp.a, arr))
        part += markdown.table(HEADER, table_rows(cmp, arr, fmt_seconds))
        s = summary(cmp, arr, floor)
        if s:
            part += markdown.paragraph(s)
    return [part]
