"""Plain-text reports: of one log, of a comparison of runs, of one method against another."""

from .. import labels
from ..models.methods import arrangements
from .formats import fmt_time, plural
from .phrases import (COMPACT_HEADER, COMPARE_HEADER, METHODS_HEADER, TABLE_HEADER,
                      blind_text, compact_note, compact_rows, compare_row, describe_fit,
                      ended_text, few_runs_text, fits_heading, log_line, meta_text,
                      method_text, methods_blocks_text, methods_legend, methods_summary,
                      methods_table_rows, rows_by_key, run_line, summary_text, table_rows,
                      totals_line)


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


def compare_report(cmp, show_all=False):
    """The comparison: its logs and method, then the calls in one table (every experiment
    per arrangement with show_all), the totals, the run summary and the power."""
    lines = ["old: " + log_line(log) for log in cmp.old.logs]
    lines += ["new: " + log_line(log) for log in cmp.new.logs]
    runs = meta_text(cmp)
    if runs:
        lines.append(runs)
    lines += ["Warning: " + w for w in cmp.warnings]
    lines += method_text(cmp)
    few = few_runs_text(cmp)
    if few:
        lines.append(few)
    if show_all:
        by_key = rows_by_key(cmp)
        for arr in labels.ARRANGEMENTS:
            keys = [k for k in by_key if k[0] == arr]
            if not keys:
                continue
            rows = [compare_row(key, by_key[key]) for key in
                    sorted(keys, key=lambda k: (labels.method_order(k[1]), k[2]))]
            lines += ["", "== %s ==" % arr] + render_table(COMPARE_HEADER, rows)
        last = compact_rows(cmp)[-1:]
        if last and last[0][0].startswith("geomean"):
            lines += [""] + render_table(COMPACT_HEADER, last)
    elif cmp.rows:
        rows = compact_rows(cmp)
        lines += [""] + (render_table(COMPACT_HEADER, rows) if rows else
                         ["No time was called slower or faster and no count changed."])
        note = compact_note(cmp, show_all)
        if note:
            lines.append(note)
    for which, missing in (("old", cmp.only_old), ("new", cmp.only_new)):
        if missing:
            lines += ["", "Only in the %s logs (%s):" % (which, plural(len(missing),
                                                                      "experiment"))]
            lines += ["  %s %s %d" % (m, a, n) for a, m, n in missing]
    lines += ["", totals_line(cmp)]
    lines += summary_text(cmp)
    if cmp.rows and cmp.inconclusive():
        lines.append("Inconclusive: %s." % blind_text(cmp))
    if not cmp.rows:
        lines.append("No experiment is in both sides: nothing was compared.")
    return "\n".join(lines) + "\n"


def methods_report(cmp, floor):
    lines = ["", "== %s against %s ==" % (cmp.b, cmp.a), methods_legend(cmp, floor)]
    blocks = methods_blocks_text(cmp)
    if blocks:
        lines.append(blocks)
    for arr in arrangements(cmp):
        lines += ["", "-- %s --" % arr]
        lines += render_table(METHODS_HEADER, methods_table_rows(cmp, arr, fmt_time))
        s = methods_summary(cmp, arr, floor)
        if s:
            lines.append(s)
    for which, method, missing in (("A", cmp.a, cmp.only_a), ("B", cmp.b, cmp.only_b)):
        if missing:
            lines += ["", "Only %s (%s) has %s:" % (which, method, plural(len(missing),
                                                                        "experiment"))]
            lines += ["  %s %d" % (a, n) for a, n in missing]
    return "\n".join(lines) + "\n"


# The entry points every renderer offers (see registry); the target is standard output.

def run(out, r):
    out.write(report(r.log, r.groups, r.fits, r.floor))
    out.flush()


def methods(out, r):
    out.write(report(r.log, r.groups, r.fits, r.floor))
    out.write(methods_report(r.pair, r.floor))
    out.flush()


def compare(out, r):
    out.write(compare_report(r.cmp, r.show_all))
    out.flush()
