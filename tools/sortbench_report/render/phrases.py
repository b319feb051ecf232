"""The sentences and table rows that every renderer shares, so that the text, the Markdown and
the page say the same thing in the same words."""

import math
import textwrap

from .. import labels
from ..estimators import MOST_RUNS
from ..models.comparison import GATE_POWER, INTERRUPTED, MIN_RUNS, SLOWER
from ..models.fits import (BY_SLOPE, CLEAR_FACTOR, ERROR_FLOOR, LOWER_TERM, MIN_FIT_SIZES,
                           MIN_MODEL_SIZES, NEAR_ERROR, POWER_FACTOR, POWER_FAR)
from ..models.log import CUT
from ..models.meta import META_NAME
from ..models.methods import BELOW_FLOOR, CLOCK_STEPS
from ..models.summary import per_bound, per_nlogn
from .formats import (fmt_count, fmt_exp, fmt_interval, fmt_opt, fmt_pct, fmt_ratio,
                      fmt_seconds, fmt_sig, fmt_time, plural)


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


def formula(fit):
    """The named family with its constants: "0.87 n log2 n + 4.1 n", "2 n + 50"."""
    lower = LOWER_TERM[fit.model]
    b = fit.lower
    text = "%s %s" % (fmt_sig(fit.c), fit.model)
    # Exact counts leave a lower term of rounding error, a millionth of the cost or less.
    n = fit.largest
    lead = {"n": n, "n log2 n": n * math.log2(n), "n^2": float(n) * n}[fit.model]
    if abs(b) * (n if lower else 1) > 1e-6 * abs(fit.c) * lead:
        text += " %s %s" % ("-" if b < 0 else "+", fmt_sig(abs(b)))
        if lower:
            text += " " + lower
    return text


def power_text(fit):
    return "n^%s (%s to %s)" % (fmt_exp(fit.exponent), fmt_exp(fit.exponent_low),
                                fmt_exp(fit.exponent_high))


def verdict_text(fit):
    """What the fits decide: the family with its constants, the families the data cannot
    tell apart, or none (with the power law the data follow)."""
    if fit.verdict == "named":
        return "%s (95%%: %s to %s for the %s)" % (formula(fit), fmt_sig(fit.c_low),
                                                  fmt_sig(fit.c_high), fit.model)
    if fit.verdict == "undecided":
        return "undecided: %s - add sizes above %d" % (either(fit.candidates), fit.largest)
    if fit.verdict == "near":
        return "%s or a power n^%s: these sizes cannot tell them apart (%s)" % (
            fit.model, fmt_exp(fit.exponent), formula(fit))
    if fit.verdict == "none":
        return "none: grows like %s" % power_text(fit)
    return "too few sizes to name a model (%d; %d needed)" % (fit.sizes_used, MIN_MODEL_SIZES)


def errors_text(fit):
    """The relative error of every family not named and of the power law."""
    parts = ["%s %s" % (m, fmt_pct(fit.others[m])) for m in BY_SLOPE if m in fit.others]
    return ", ".join(parts + ["n^k %s" % fmt_pct(fit.power_error)])


def describe_fit(fit, floor):
    """One line: what the fits decide, the power law, the errors; or why there is no fit."""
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
    text = "%s: %s" % (fit.measure, verdict_text(fit))
    if fit.verdict != "none":
        text += "; grows like %s" % power_text(fit)
    if fit.model:
        text += "; err %s; others: " % fmt_pct(fit.error)
    else:
        text += "; err: "
    text += errors_text(fit)
    text += "; " + plural(fit.sizes_used, "size")
    if left_out:
        text += " (left out: " + ", ".join(left_out) + ")"
    return text


def fits_heading(floor):
    text = (
        "Fits: a*f(n) + b*g(n) for f in {n, n log2 n, n^2} (g = 1 for n, else n), by least "
        "squares on relative error. A family counts when its a is significant and a*f(n) is "
        "half the cost or more at the largest size (a fifth, or a tenth for the next f up from "
        "k, when no such family errs at most %g times as much as the best c*n^k, or it "
        "reaches c*n^k's growth only by cancelling part of a*f(n)). The best one is named unless another errs less than %g times as much "
        "whose a may carry half the cost (or, when c*n^k outgrows the best, the next family up "
        "with a tenth, erring less than %g times as much as the best or c*n^k): then "
        "undecided. It is named when it errs at most %g times as much as "
        "c*n^k (whose error counts as %g%% at least) and c*n^k is no rival; it is one when k's "
        "interval lies above f's own slope at these sizes and a J test at 5%% cannot reject "
        "c*n^k, or when the interval reaches above that slope and the family errs more than %g "
        "times as much. Otherwise, up to %g times, the sizes "
        "cannot tell the two apart; beyond, none fits. grows like n^k: the power law's exponent "
        "with its 95%% interval; err = root mean square relative deviation; times below %s s "
        "left out):" % (POWER_FACTOR, CLEAR_FACTOR, CLEAR_FACTOR, POWER_FACTOR,
                        100 * ERROR_FLOOR, NEAR_ERROR, POWER_FAR, fmt_seconds(floor)))
    # Lines after the first start with a space, so that joining them gives the text back.
    return textwrap.fill(text, 93, subsequent_indent=" ", break_on_hyphens=False)


def verdict(row):
    if row.changed:
        return "CHANGED"
    if row.change in ("slower", "faster"):
        return row.change.upper() if row.measure == "seconds" else row.change
    if row.change == "unclear":
        return "unclear" + (" (%s)" % row.note if row.note else "")
    return row.change


def log_line(log):
    text = run_line(log)
    if not log.complete:
        text += "; INCOMPLETE: %s" % ended_text(log)
    return text


def ended_text(log):
    """Where and how a run that did not finish stopped."""
    if log.ended_by == CUT:
        return "line %d is cut in mid-line" % log.ended_line
    if log.ended_by == INTERRUPTED:
        return "its run was stopped before the end (its %s says %s)" % (META_NAME, INTERRUPTED)
    return "the run ended at line %d with \"%s\"" % (log.ended_line, log.ended_by)


def method_text(cmp):
    """How the comparison reads the data, for the heading of the text, page and Markdown."""
    t = 100 * cmp.threshold
    if cmp.by_runs and cmp.paired:
        unit = ("Times: the unit is the pair of runs (%d pairs, old and new run one after the "
                "other); ratio = geometric mean over the pairs of new/old of the runs' medians, "
                "with the t interval (95%%) on their logs, so what the machine did to both "
                "runs of a pair cancels." % len(cmp.old.logs))
    elif cmp.by_runs:
        unit = ("Times: the unit is the run (each run's median per experiment, %d and %d runs); "
                "ratio = geometric mean of the new runs' medians / that of the old, with "
                "Student's t interval (95%%) on log times, their variance pooled over both "
                "sides." % (len(cmp.old.logs),
                                                              len(cmp.new.logs)))
    else:
        unit = ("Times: the unit is the repeat; ratio = Hodges-Lehmann shift of log times "
                "new/old over the repeats, with the Mann-Whitney U test's p and its "
                "95% interval.")
    unit += (" Shown times: the geometric mean of each run's median, \u00b1 the spread (standard "
             "deviation on the log scale) of the %s." % ("runs' medians" if min(
                 len(cmp.old.logs), len(cmp.new.logs)) > 1 else "repeats"))
    judged = ("Counts on random input: the same over the repeats. " if not cmp.same_seed
              else "")
    exact = labels.EXACT_ARRANGEMENTS + (labels.SEEDED_ARRANGEMENTS if cmp.same_seed else ())
    seeded = (" (every run recorded seed %d)" % cmp.seed if cmp.seed is not None else "")
    pairs = pairing_text(cmp)
    return [unit] + ([pairs] if pairs else []) + [
            "%sCounts on %s are exact%s: any difference is CHANGED." % (
                judged, ", ".join(exact[:-1]) + " and " + exact[-1], seeded),
            "Verdict: slower when q < %g and the interval lies above 1 with the ratio above "
            "%s (faster: below 1 and below %s; q: p adjusted by Benjamini-Hochberg over the "
            "time rows, and over the count rows); within when the whole interval lies in "
            "%s to %s; otherwise unclear, either significant but smaller than %g%% or not "
            "significant. The gate (--fail-on-regression) is 3 when a time is slower or an "
            "exact count changed, 0 only when no time row's interval reaches %s, else 5. "
            "Detectable: the smallest change the row's interval tells from none (its "
            "half-width, as a factor). Times below %s are not judged." % (
                cmp.alpha, _top(cmp), _bottom(cmp), _bottom(cmp), _top(cmp), t, _top(cmp),
                fmt_time(cmp.floor))]


def pairing_text(cmp):
    """Which reading of runs made in pairs was used, and why; None when there were no pairs
    to read."""
    p = cmp.pairing
    if p is None or not cmp.by_runs:
        return None
    made = "The runs were made in pairs" if p.recorded else "--paired: the runs are pairs"
    read = "read pair by pair" if cmp.paired else "read as independent runs"
    n = p.pairs
    if p.width_ratio is None:
        why = ("no time row every pair holds to weigh the pairing by" if p.by == "data"
               else None)
    else:
        width = ("%.2f" % p.width_ratio if math.isfinite(p.width_ratio) else "infinitely")
        why = ("over %s, the paired interval would be %s times as wide as the independent "
               "runs' (%d against %d degrees of freedom a row; the drift the pairs share %s)"
               % (plural(p.rows, "time row"), width, n - 1, 2 * n - 2,
                  "outweighs that" if p.width_ratio < 1 else "does not make up for it"))
    if p.by != "data":
        text = "%s; %s as %s asks" % (made, read, p.by)
        return text + ("; " + why if why else "") + "."
    return "%s; %s: %s." % (made, read, why)


def _share(x):
    """0.8 as "4 in 5"."""
    return "%d in %d" % (round(x * 5), 5)


def _top(cmp):
    return fmt_ratio(1 + cmp.threshold)


def _bottom(cmp):
    return fmt_ratio(1 / (1 + cmp.threshold))


def few_runs_text(cmp):
    if cmp.by_runs:
        return None
    return ("With fewer than %d runs per side the repeats are taken as independent, so a "
            "shift of the whole machine between the runs cannot be told from a change, and "
            "no interval holds the variance between runs: for a verdict that can, give %d "
            "or more runs per side, made interleaved on the same idle CPU with the same "
            "--seed (sortbench-ab OLD NEW --runs %d does that)." % (MIN_RUNS, MIN_RUNS,
                                                                   MIN_RUNS))


def fmt_p(p):
    if p is None:
        return "-"
    return "p<0.001" if p < 0.001 else "p=%.3f" % p


def fmt_spread(x):
    return "" if x is None else " \u00b1%s" % fmt_pct(x)


def time_cell(value, spread):
    """"412 \u00b5s \u00b12.1%": the time a side shows, and its spread."""
    return fmt_time(value) + fmt_spread(spread)


def fmt_detectable(x):
    """A half-width on the log scale as the factor it allows either way: "\u00d7/\u00f71.052"."""
    return "-" if x is None else "\u00d7/\u00f7" + fmt_ratio(1 + x)


def fmt_runs(n):
    if n is None:
        return "-"
    return "more than %d" % MOST_RUNS if n > MOST_RUNS else str(n)


def _run_name(cmp, side, index):
    logs = cmp.old.logs if side == "old" else cmp.new.logs
    return "%s run %d (%s)" % (side, index + 1, logs[index].path)


def summary_text(cmp):
    """The run summary: the geometric mean with its interval over the runs (or why there
    is none), the runs' levels, an outlying run, and the machine-wide warning."""
    s = cmp.run_summary
    if not s.rows:
        return ["Run summary: no time was judged."]
    if s.low is not None:
        interval = "95%%: %s to %s, over the %s" % (fmt_ratio(s.low), fmt_ratio(s.high),
                                                    s.unit)
    else:
        interval = "no interval: %s" % s.no_interval
    lines = ["Run summary: geometric mean of %s %s (%s); %d above 1, %d below." % (
        plural(s.rows, "time ratio"), fmt_ratio(s.ratio), interval, s.slower_side,
        s.faster_side)]
    if s.levels and len(s.levels[0]) + len(s.levels[1]) > 2:
        lines.append("Run levels (each run's geometric mean time over the %s every run "
                     "holds, against its side's median run): old %s; new %s." % (
                         plural(s.experiments, "experiment"),
                         ", ".join(fmt_ratio(v) for v in s.levels[0]),
                         ", ".join(fmt_ratio(v) for v in s.levels[1])))
    if s.outlier:
        side, index, level = s.outlier
        lines.append("Warning: %s is %s %s than its side's median run, and further off than "
                     "any other run: the machine was not the same while it ran; rerun it, or "
                     "compare without it." % (_run_name(cmp, side, index),
                                              fmt_pct(abs(level - 1)),
                                              "slower" if level > 1 else "faster"))
    if s.detectable is not None:
        text = ("Power: the run summary tells a change of %s from none%s; for its interval "
                "to stay below %s in %s comparisons with no change, about %s runs a side "
                "would do" % (fmt_detectable(s.detectable),
                              _range(s.detectable_low, s.detectable_high), _top(cmp),
                              _share(GATE_POWER), fmt_runs(s.runs_needed)))
        if s.between_share is not None:
            text += ("; %s of a run's variance lies between runs (Kalibera and Jones), so "
                     "%s" % (fmt_pct(s.between_share),
                             "more runs help, more repeats per run hardly"
                             if s.between_share >= 0.5 else
                             "more repeats per run help as much as more runs"))
        lines.append(text + ".")
    if s.power is not None:
        lines.append(calls_text(cmp))
    if s.together:
        lines.append("Warning: %d of %d experiments moved the same way and the interval over "
                     "the runs excludes 1: either every method changed alike, or the machine "
                     "did between the two sides%s." % (
                         max(s.slower_side, s.faster_side), s.rows,
                         "" if cmp.paired or cmp.pairing else
                         "; runs made in pairs (sortbench-ab) tell the two apart"))
    return lines


def _range(low, high):
    """" (at its variance's 95% limits ×/÷1.06 to ×/÷1.61)": how much a detectable change
    may vary."""
    if low is None or high is None:
        return ""
    return " (at its variance's 95%% limits %s to %s)" % (fmt_detectable(low),
                                                         fmt_detectable(high))


def _pct(x):
    """A share of comparisons, rounded as a simulation of a few thousand draws allows."""
    return "%d%%" % round(100 * x) if x >= 0.01 or x == 0 else "under 1%"


def calls_text(cmp):
    """What a change would get: "a change of X would be called slower in about Y% of
    comparisons like this one", by the report's own rule."""
    s = cmp.run_summary
    half = ("more than %s" % fmt_ratio(50) if math.isinf(s.half_change)
            else "×" + fmt_ratio(s.half_change)) if s.half_change is not None else None
    text = ("Power: a change of ×%s in one experiment would be called slower in about %s "
            "of comparisons like this one (the median row; %s to %s over the rows), "
            % (fmt_ratio(s.power_change), _pct(s.power), _pct(s.power_low), _pct(s.power_high)))
    if half:
        text += "and one of %s in about half; " % half
    return text + ("simulated from each row's own variance between and within runs with the "
                   "calling rule above, seeded.")


def blind_text(cmp):
    """What keeps the gate from 0: the rows that could hide a regression of the threshold."""
    blind = cmp.blind()
    parts = []
    if blind:
        highest = max(blind, key=lambda r: math.inf if r.high is None else r.high)
        worst = ("no interval" if highest.high is None
                 else "up to %s" % fmt_ratio(highest.high))
        parts.append("%d of %d judged time rows allow a slowdown of %s or more (the "
                     "highest: %s %s %d, %s)" % (len(blind), len(cmp.judged_times()),
                                                 _top(cmp), highest.method,
                                                 highest.arrangement, highest.size, worst))
        need = cmp.run_summary.gate_runs if cmp.run_summary else None
        if need is not None:
            parts.append("for no row's interval to reach %s in %s comparisons with no "
                         "change, every row at once, about %s %s a side would do" % (
                             _top(cmp), _share(GATE_POWER), fmt_runs(need),
                             "pairs" if cmp.paired else "runs"))
    s = cmp.summary_blocks()
    if s is not None:
        parts.append("the run summary has %s" % s)
    return "; ".join(parts)


def meta_text(cmp):
    """What the runs' metadata says, in one line; None without metadata."""
    metas = [m for m in cmp.old.metas + cmp.new.metas if m]
    if not metas:
        return None

    def values(key, side=None):
        ms = metas if side is None else [m for m in side.metas if m]
        return sorted({str(m[key]) for m in ms if m.get(key) is not None})

    parts = []
    machine = [", ".join(values(k)) for k in ("host", "cpu_model", "kernel") if values(k)]
    if machine:
        parts.append("on " + "; ".join(machine))
    for key, word in (("seed", "seed"), ("cpu", "CPU"), ("governor", "governor")):
        if values(key):
            parts.append("%s %s" % (word, ", ".join(values(key))))
    for which, side in (("old", cmp.old), ("new", cmp.new)):
        v = values("version", side)
        sums = values("program_sha256", side)
        if v or sums:
            parts.append("%s %s (sha256 %s)" % (which, ", ".join(v) or "?",
                                                ", ".join(x[:12] for x in sums)))
    loads = [x for m in metas for key in ("load_before", "load_after")
             if isinstance(m.get(key), list) and m[key] for x in m[key][:1]]
    if loads:
        parts.append("load average %s to %s" % (min(loads), max(loads)))
    if cmp.paired:
        parts.append("made in pairs")
    return "Runs (from their %s): %s." % (META_NAME, "; ".join(parts))


COMPARE_HEADER = ["method", "size", "runs", "reps", "time old", "time new", "ratio",
                  "95% interval", "p", "q", "detectable", "time", "assignments",
                  "comparisons"]
# Which columns are numbers, for the Markdown table's alignment.
COMPARE_NUMERIC = [False] + [True] * 10 + [False] * 3


def time_verdict(row):
    """verdict() with, for a row that keeps the gate from 0 without being slower, why."""
    text = verdict(row)
    if row.blocks and row.change != SLOWER:
        text += "; gate: %s" % row.blocks
    return text


def compare_row(key, m):
    """One experiment's row of the full table (--all)."""
    t = m["seconds"]
    return [key[1], str(key[2]), "%d/%d" % (t.old_runs, t.new_runs),
            "%d/%d" % (t.old_reps, t.new_reps), time_cell(t.old, t.old_spread),
            time_cell(t.new, t.new_spread), fmt_ratio(t.ratio), fmt_interval(t.low, t.high),
            fmt_p(t.p_value), fmt_opt(t.q_value, "%.3f"), fmt_detectable(t.detectable),
            time_verdict(t), count_cell(m["assignments"]), count_cell(m["comparisons"])]


COMPACT_HEADER = ["experiment", "old", "new", "ratio", "95% interval", "p", "verdict"]
COMPACT_NUMERIC = [False] + [True] * 5 + [False]


def called(row):
    return bool(row.changed) or row.change in ("slower", "faster")


def listed(row):
    """In the compact view: a call, or a time row that keeps the gate from 0."""
    return called(row) or bool(row.blocks)


def compact_rows(cmp, show_all=False):
    """One line per experiment and measure with a call (every time row with show_all), the
    times first, then the counts; and the geometric mean of the time ratios last."""
    rows = []
    times = [r for r in cmp.rows if r.measure == "seconds"]
    counts = [r for r in cmp.rows if r.measure != "seconds"]
    for r in times:
        if show_all or listed(r):
            rows.append(["%s %s %d" % (r.method, r.arrangement, r.size),
                         time_cell(r.old, r.old_spread), time_cell(r.new, r.new_spread),
                         fmt_ratio(r.ratio), fmt_interval(r.low, r.high), fmt_p(r.p_value),
                         time_verdict(r)])
    for r in counts:
        if called(r):
            rows.append(["%s %s %d %s" % (r.method, r.arrangement, r.size, r.measure),
                         fmt_count(r.old), fmt_count(r.new), fmt_ratio(r.ratio),
                         "exact" if r.exact else fmt_interval(r.low, r.high),
                         "-" if r.exact else fmt_p(r.p_value),
                         ("CHANGED " + count_change(r)) if r.changed else verdict(r)])
    s = cmp.run_summary
    if s is not None and s.rows:
        rows.append(["geomean of %s" % plural(s.rows, "time row"), "", "", fmt_ratio(s.ratio),
                     fmt_interval(s.low, s.high), "",
                     "" if s.low is None else "holds 1" if s.low <= 1 <= s.high else
                     "moved" if not s.together else "moved together"])
    return rows


def compact_note(cmp, show_all):
    """What the compact view leaves out."""
    times = [r for r in cmp.rows if r.measure == "seconds"]
    shown = sum(listed(r) for r in times)
    if show_all or shown == len(times):
        return None
    return ("Only the calls and the rows that keep the gate from 0 are listed: %d of %s, and "
            "any count called or changed; --all lists every row." % (
                shown, plural(len(times), "time row")))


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
    return ("%d slower, %d faster, %d within, %d unclear in time; %s changed; %d only in "
            "old, %d only in new" % (s["slower"], s["faster"], s["within"], s["unclear"],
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
        short = {BELOW_FLOOR: "below floor", CLOCK_STEPS: "clock steps"}.get(r.note)
        return fmt_ratio(r.ratio) + (" (%s)" % short if short else "")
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


def methods_legend(cmp, floor):
    return ("A = %s, B = %s; B/A below 1: B is cheaper or faster. Counts: ratio of the "
            "medians, exact on %s input where every repeat gave the same value, else with "
            "the range of B/A over pairs of repeats. Times: ratio of the geometric means of "
            "the repeats with its 95%% interval (Welch's t on log times; needs 2 repeats a "
            "side, else the ratio of the medians alone; none when a median lies below the "
            "time floor, %s, or when every repeat of a method took the same number of the "
            "clock's steps: such spreads are the clock's)." % (
                cmp.a, cmp.b, " and ".join(labels.EXACT_ARRANGEMENTS), fmt_time(floor)))


def methods_blocks_text(cmp):
    """The warning for repeats that ran as blocks of consecutive lines; None if none did."""
    if not cmp.blocks:
        return None
    shown = ", ".join("%s %d" % k for k in cmp.blocks[:5])
    more = " and %d more" % (len(cmp.blocks) - 5) if len(cmp.blocks) > 5 else ""
    return ("Warning: at %s (%s%s) each method's repeats ran as one block of consecutive "
            "lines, so they share the machine's state of that moment and the time "
            "intervals there hold less than they seem: interleave the two methods' lines in "
            "in.txt." % (plural(len(cmp.blocks), "experiment"), shown, more))
