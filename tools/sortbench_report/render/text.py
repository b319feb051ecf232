"""Plain-text reports: of one log, of a comparison of runs, of one method against another."""

from .. import labels
from ..models.methods import arrangements
from .formats import fmt_interval, fmt_opt, fmt_ratio, fmt_seconds, plural
from .phrases import (COMPARE_HEADER, METHODS_HEADER, TABLE_HEADER, count_cell, describe_fit,
                      ended_text, few_runs_text, fits_heading, log_line, method_text,
                      methods_legend, methods_summary, methods_table_rows, rows_by_key,
                      run_line, summary_text, table_rows, totals_line, verdict)


def render_table(header, rows):
    widths = [max(len(h), *(len(r[i]) for r in rows)) for i, h in enumerate(header)]
    out = []
    for r in [header] + rows:
        cells = [r[0].ljust(widths[0])] + [c.rjust(w) for c, w in zip(r[1:], widths[1:])]
        out.append("  ".join(cells).rstrip())
    return out


def report(log, groups, fits, floor):
    lines = [run_line(log)]
    if not log.complete:
        lines.append("INCOMPLETE: %s; the run did not finish, so what was to follow is "
                     "missing" % ended_text(log))
    fits_by = {(f.arrangement, f.method, f.measure): f for f in fits}
    for arr in labels.ARRANGEMENTS:
        arr_groups = [g for g in groups if g.arrangement == arr]
        if not arr_groups:
            continue
        lines += ["", "== %s ==" % arr]
        lines += render_table(TABLE_HEADER, [r for g in arr_groups for r in table_rows(g)])
        lines += ["", fits_heading(floor)]
        for g in arr_groups:
            lines.append("  %s" % g.method)
            for measure in labels.MEASURES:
                lines.append("    " + describe_fit(fits_by[(arr, g.method, measure)], floor))
    return "\n".join(lines) + "\n"


def compare_report(cmp):
    lines = ["old: " + log_line(log) for log in cmp.old.logs]
    lines += ["new: " + log_line(log) for log in cmp.new.logs]
    lines += method_text(cmp)
    few = few_runs_text(cmp)
    if few:
        lines.append(few)
    by_key = rows_by_key(cmp)
    for arr in labels.ARRANGEMENTS:
        keys = [k for k in by_key if k[0] == arr]
        if not keys:
            continue
        rows = []
        for key in sorted(keys, key=lambda k: (labels.method_order(k[1]), k[2])):
            m = by_key[key]
            t = m["seconds"]
            rows.append([key[1], str(key[2]), "%d/%d" % (t.old_runs, t.new_runs),
                         "%d/%d" % (t.old_reps, t.new_reps),
                         fmt_seconds(t.old), fmt_seconds(t.new), fmt_ratio(t.ratio),
                         fmt_interval(t.low, t.high), fmt_opt(t.p_value, "%.3f"),
                         fmt_opt(t.q_value, "%.3f"), verdict(t),
                         count_cell(m["assignments"]), count_cell(m["comparisons"])])
        lines += ["", "== %s ==" % arr] + render_table(COMPARE_HEADER, rows)
    for which, missing in (("old", cmp.only_old), ("new", cmp.only_new)):
        if missing:
            lines += ["", "Only in the %s logs (%s):" % (which, plural(len(missing),
                                                                      "experiment"))]
            lines += ["  %s %s %d" % (m, a, n) for a, m, n in missing]
    lines += ["", totals_line(cmp)]
    lines += summary_text(cmp)
    if not cmp.rows:
        lines.append("No experiment is in both sides: nothing was compared.")
    return "\n".join(lines) + "\n"


def methods_report(cmp, floor):
    lines = ["", "== %s against %s ==" % (cmp.b, cmp.a), methods_legend(cmp)]
    for arr in arrangements(cmp):
        lines += ["", "-- %s --" % arr]
        lines += render_table(METHODS_HEADER, methods_table_rows(cmp, arr, fmt_seconds))
        s = methods_summary(cmp, arr, floor)
        if s:
            lines.append(s)
    for which, method, missing in (("A", cmp.a, cmp.only_a), ("B", cmp.b, cmp.only_b)):
        if missing:
            lines += ["", "Only %s (%s) has %s:" % (which, method, plural(len(missing),
                                                                        "experiment"))]
            lines += ["  %s %d" % (a, n) for a, n in missing]
    return "\n".join(lines) + "\n"
