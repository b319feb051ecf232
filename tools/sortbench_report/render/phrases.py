"""The sentences and table rows that every renderer shares, so that the text, the Markdown and
the page say the same thing in the same words."""

from .. import labels
from ..models.comparison import MIN_RUNS
from ..models.fits import BY_SLOPE, MIN_FIT_SIZES
from ..models.log import CUT
from ..models.summary import per_bound, per_nlogn
from .formats import (fmt_count, fmt_exp, fmt_interval, fmt_opt, fmt_pct, fmt_ratio,
                      fmt_seconds, fmt_sig, plural)


def run_line(log):
    """The log's name and how many lines it held."""
    return "%s: %s, %s skipped" % (log.path, plural(len(log.results), "result line"),
                                   plural(log.skipped, "other line"))


TABLE_HEADER = ["method", "size", "reps", "assignments", "comparisons",
                "time med", "time IQR", "time min", "time max",
                "assign/nlg", "comp/nlg", "comp/lg n!", "time/nlg"]


def table_rows(group, sizes=None):
    """The table's rows of a group: of every size, or of the SizeStats in sizes."""
    rows = []
    for s in group.rows if sizes is None else sizes:
        n, med = s.size, s.median
        rows.append([
            group.method, str(n), str(s.reps),
            fmt_count(med["assignments"]), fmt_count(med["comparisons"]),
            fmt_seconds(med["seconds"]), fmt_seconds(s.iqr["seconds"]),
            fmt_seconds(s.minimum["seconds"]),
            fmt_seconds(s.maximum["seconds"]),
            fmt_opt(per_nlogn(med["assignments"], n), "%.3f"),
            fmt_opt(per_nlogn(med["comparisons"], n), "%.3f"),
            fmt_opt(per_bound(med["comparisons"], n), "%.3f"),
            fmt_opt(per_nlogn(med["seconds"], n), "%.3e"),
        ])
    return rows


def either(names):
    """"n", "n or n log2 n", "n, n log2 n or n^2"."""
    return names[0] if len(names) == 1 else ", ".join(names[:-1]) + " or " + names[-1]


def verdict_text(fit):
    """What the exponent's interval decides: one model, several it cannot tell apart, or
    none (saying where the exponent lies against the models' slopes over these sizes)."""
    consistent = fit.models_consistent
    if len(consistent) == 1:
        return consistent[0]
    if consistent:
        return "%s: the interval holds %s; add larger sizes" % (
            either(consistent), "both" if len(consistent) == 2 else "all three")
    # None: say which model comes nearest and by how much its slope misses the interval, so
    # that a sort whose lower-order terms bend the curve reads differently from n^1.70.
    def gap(m):
        return max(fit.exponent_low - fit.slopes[m], fit.slopes[m] - fit.exponent_high)
    near = min(BY_SLOPE, key=gap)
    g = gap(near)
    return "none of %s; nearest %s, whose slope here, %s, lies %s %s the interval" % (
        ", ".join(BY_SLOPE), near, fmt_exp(fit.slopes[near]),
        "%.3f" % g if g < 0.005 else fmt_exp(g),
        "below" if fit.slopes[near] < fit.exponent_low else "above")


def constants_text(fit):
    """c with its interval for every model the exponent's interval allows."""
    return ", ".join("c = %s for %s (95%%: %s to %s)" % (
        fmt_sig(c), m, fmt_sig(lo), fmt_sig(hi)) for m, (c, lo, hi) in fit.constants.items())


def describe_fit(fit, floor):
    """One line: the measured exponent with its interval, what it decides, c for every model
    it allows and the models' errors; or why there is no fit."""
    floor_text = "%s s" % fmt_seconds(floor)
    left_out = []
    if fit.below_floor:
        left_out.append("%d below %s" % (fit.below_floor, floor_text))
    if fit.unusable:
        left_out.append("%d with n < 2 or a value of 0" % fit.unusable)
    if fit.exponent is None:
        if fit.reason == "0 at every size":
            return "%s: 0 at every size" % fit.measure
        text = "%s: too few sizes (%s" % (fit.measure, plural(fit.sizes_used, "usable size"))
        if left_out:
            text += "; left out: " + ", ".join(left_out)
        return text + "); a fit needs %d" % MIN_FIT_SIZES
    text = "%s: grows like n^%s (95%%: %s to %s): %s" % (
        fit.measure, fmt_exp(fit.exponent), fmt_exp(fit.exponent_low),
        fmt_exp(fit.exponent_high), verdict_text(fit))
    if fit.constants:
        text += "; " + constants_text(fit)
    if fit.model:
        text += ", err %s; other models: " % fmt_pct(fit.error)
    else:
        text += "; err: "
    text += ", ".join("%s %s" % (m, fmt_pct(fit.others[m])) for m in BY_SLOPE
                      if m in fit.others)
    text += "; " + plural(fit.sizes_used, "size")
    if left_out:
        text += " (left out: " + ", ".join(left_out) + ")"
    return text


def fits_heading(floor):
    return ("Fits: grows like n^k is the slope of log y against log n, with its 95%% interval; "
            "a model of\n c*f(n), f in {n, n log2 n, n^2}, is named when its slope over the "
            "sizes used is the only one\n inside that interval; c by least squares on log "
            "scales (every size weighs the same), with its\n 95%% interval; err = typical "
            "relative deviation; times below %s s left out):" % fmt_seconds(floor))


def verdict(row):
    if row.changed:
        return "CHANGED"
    if row.change in ("slower", "faster"):
        return row.change.upper() if row.measure == "seconds" else row.change
    if row.change == "unclear":
        return "unclear" + (" (%s)" % row.note if row.note else "")
    return "same"


def log_line(log):
    text = run_line(log)
    if not log.complete:
        text += "; INCOMPLETE: %s" % ended_text(log)
    return text


def ended_text(log):
    """Where and how a run that did not finish stopped."""
    if log.ended_by == CUT:
        return "line %d is cut in mid-line" % log.ended_line
    return "the run ended at line %d with \"%s\"" % (log.ended_line, log.ended_by)


def method_text(cmp):
    """How the comparison reads the data, for the heading of the text, page and Markdown."""
    t = 100 * cmp.threshold
    if cmp.by_runs:
        unit = ("Times: the unit is the run (each run's median per experiment, %d and %d runs); "
                "ratio = geometric mean of the new runs' medians / that of the old, with "
                "Welch's t interval (95%%) on log times." % (len(cmp.old.logs),
                                                              len(cmp.new.logs)))
    else:
        unit = ("Times: the unit is the repeat; ratio = Hodges-Lehmann shift of log times "
                "new/old over the repeats, with the Mann-Whitney U test's p and its "
                "95% interval.")
    judged = ("Counts on random input: the same over the repeats. " if not cmp.same_seed
              else "")
    exact = labels.EXACT_ARRANGEMENTS + (labels.SEEDED_ARRANGEMENTS if cmp.same_seed else ())
    return [unit,
            "%sCounts on %s are exact: any difference is CHANGED." % (
                judged, ", ".join(exact[:-1]) + " and " + exact[-1]),
            "Verdict: slower/faster when the interval lies wholly beyond %g%% and q < %g "
            "(q: p adjusted by Benjamini-Hochberg over the time rows, and over the count "
            "rows); same when it lies within %g%%; otherwise unclear. Times below %s s are "
            "not judged." % (t, cmp.alpha, t, fmt_seconds(cmp.floor))]


def few_runs_text(cmp):
    if cmp.by_runs:
        return None
    return ("With fewer than %d runs per side the repeats are taken as independent, so a "
            "shift of the whole machine between the runs cannot be told from a change: for "
            "a verdict that can, give %d or more runs per side (--compare OLD1 OLD2 OLD3 "
            "--to NEW1 NEW2 NEW3), made interleaved on the same idle CPU with the same "
            "--seed." % (MIN_RUNS, MIN_RUNS))


def summary_text(cmp):
    s = cmp.run_summary
    if not s.rows:
        return ["Run summary: no time was judged."]
    lines = ["Run summary: geometric mean of %s %s (95%%: %s, over the %s); %d above 1, "
             "%d below." % (plural(s.rows, "time ratio"), fmt_ratio(s.ratio),
                            fmt_interval(s.low, s.high).replace("-", " to ")
                            if s.low is not None else "no interval", s.unit,
                            s.slower_side, s.faster_side)]
    if s.together:
        lines.append("Warning: %d of %d experiments moved the same way, the sign of a "
                     "machine-wide shift rather than of a change in the code; compare runs "
                     "made interleaved on the same idle CPU." % (
                         max(s.slower_side, s.faster_side), s.rows))
    return lines


COMPARE_HEADER = ["method", "size", "runs", "reps", "time old", "time new", "ratio",
                  "95% interval", "p", "q", "time", "assignments", "comparisons"]


def count_change(row):
    """An exact count that changed, as "old -> new" (all distinct values if repeats differ)."""
    old, new = ("/".join(fmt_count(v) for v in vs) for vs in row.values)
    return "%s -> %s" % (old, new)


def count_cell(row):
    if row.exact:
        return "CHANGED " + count_change(row) if row.changed else "="
    return "%s %s" % (fmt_ratio(row.ratio), verdict(row))


def rows_by_key(cmp):
    by_key = {}
    for row in cmp.rows:
        by_key.setdefault((row.arrangement, row.method, row.size), {})[row.measure] = row
    return by_key


def totals_line(cmp):
    """The comparison's verdicts counted, in one line."""
    s = cmp.summary()
    return ("%d slower, %d faster, %d same, %d unclear in time; %s changed; %d only in "
            "old, %d only in new" % (s["slower"], s["faster"], s["same"], s["unclear"],
                                     plural(s["changed_counts"], "exact count"),
                                     len(cmp.only_old), len(cmp.only_new)))


# --- one method against another ---------------------------------------------------------------

def ratio_cell(r):
    """"0.918 exact", "0.918 (0.905-0.931)" or "0.918" when nothing brackets it."""
    if r.ratio is None:
        return "-"
    if r.measure != "seconds" and r.exact:
        return "%.4f exact" % r.ratio
    if r.low is None:
        return fmt_ratio(r.ratio)
    return "%s (%s-%s)" % (fmt_ratio(r.ratio), fmt_ratio(r.low), fmt_ratio(r.high))


METHODS_HEADER = ["size", "reps A/B", "time A", "time B", "time B/A (95%)", "assignments B/A",
          "comparisons B/A"]


def methods_table_rows(cmp, arrangement, fmt_time):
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


def methods_summary(cmp, arrangement, floor):
    """The time ratio at the largest size and its range over the sizes whose medians are
    both above the floor; None if there are none."""
    rows = [r for r in cmp.rows if r.arrangement == arrangement
            and r.measures["seconds"].ratio is not None
            and min(r.measures["seconds"].a, r.measures["seconds"].b) >= floor]
    if not rows:
        return None
    ratios = [r.measures["seconds"].ratio for r in rows]
    top = rows[-1].measures["seconds"]
    text = "time B/A %s to %s over %s above the floor; at %d: %s" % (
        fmt_ratio(min(ratios)), fmt_ratio(max(ratios)), plural(len(rows), "size"),
        rows[-1].size, fmt_ratio(top.ratio))
    if top.low is not None:
        text += " (95%%: %s to %s)" % (fmt_ratio(top.low), fmt_ratio(top.high))
    return text


def methods_legend(cmp):
    return ("A = %s, B = %s; B/A below 1: B is cheaper or faster. Counts: ratio of the "
            "medians, exact on %s input where every repeat gave the same value, else with "
            "the range of B/A over pairs of repeats. Times: ratio of the geometric means of "
            "the repeats with its 95%% interval (Welch's t on log times; needs 2 repeats a "
            "side, else the ratio of the medians alone)." % (
                cmp.a, cmp.b, " and ".join(labels.EXACT_ARRANGEMENTS)))
