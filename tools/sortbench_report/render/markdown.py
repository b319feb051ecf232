"""GitHub-flavoured Markdown, to paste a report into a review or an issue.

A document is a title and a list of parts; each part is a list of lines made by the helpers
below. The run's tables and fits come from run_parts; any other output (a comparison of two
methods or of two logs) appends parts of its own before document() joins them.
"""

import re

from .. import labels
from ..errors import Fail, os_message, shown
from ..outputs import replacing
from ..models.methods import arrangements
from ..models.summary import thinned
from .formats import fmt_time
from .phrases import (COMPACT_HEADER, COMPACT_NUMERIC, COMPARE_HEADER, COMPARE_NUMERIC,
                      METHODS_HEADER, TABLE_HEADER, blind_text, compact_note, compact_rows,
                      compare_row, describe_fit, ended_text, few_runs_text, fits_heading,
                      log_line, meta_text, method_text, methods_blocks_text, methods_legend,
                      methods_summary, methods_table_rows, rows_by_key, run_line, summary_text,
                      table_rows, totals_line)

# Size rows per arrangement's table beyond which it is thinned, as on the page.
TABLE_ROWS = 200

# Characters that GitHub would read as markup (emphasis, tables, links, HTML, code).
_SPECIAL = re.compile(r"([\\`*_{}\[\]<>|#~])")


def escape(text):
    """Plain text as Markdown: markup characters escaped, line breaks turned into blanks
    so a cell cannot end its table row."""
    return _SPECIAL.sub(r"\\\1", " ".join(str(text).splitlines()))


def heading(level, text):
    return ["#" * level + " " + escape(text), ""]


def paragraph(text):
    return [escape(text), ""]


def bullets(items):
    return ["- " + escape(i) for i in items] + [""]


def table(header, rows, numeric=None):
    """A pipe table; numeric[i] right-aligns column i (all but the first by default)."""
    if numeric is None:
        numeric = [False] + [True] * (len(header) - 1)
    rule = ["---:" if n else ":---" for n in numeric]
    out = [_row(header), "| " + " | ".join(rule) + " |"]
    out += [_row(r) for r in rows]
    return out + [""]


def _row(cells):
    return "| " + " | ".join(escape(c) if c != "" else " " for c in cells) + " |"


def document(title, parts):
    lines = heading(1, title)
    for part in parts:
        lines += part
    while lines and lines[-1] == "":
        lines.pop()
    return "\n".join(lines) + "\n"


def run_parts(log, groups, fits, floor):
    """The run's summary line, then per arrangement its table and its fits."""
    parts = [paragraph(run_line(log))]
    if not log.complete:
        parts.append(["**INCOMPLETE:** " + escape(
            "%s; the run did not finish, so what was to follow is missing" % ended_text(log)),
            ""])
    fits_by = {(f.arrangement, f.method, f.measure): f for f in fits}
    for arr in labels.ARRANGEMENTS:
        arr_groups = [g for g in groups if g.arrangement == arr]
        if not arr_groups:
            continue
        part = heading(2, arr)
        # Thinned like the page's tables: a log of 10^6 sizes would make a document of
        # a hundred megabytes that no viewer shows.
        rows, thin = thinned(arr_groups, TABLE_ROWS)
        part += table(TABLE_HEADER, [r for g in arr_groups for r in table_rows(g, rows[id(g)])])
        if thin:
            part += paragraph("The table shows %d of the %d sizes, spread evenly on a log "
                              "scale, the smallest and largest of each method kept; --csv "
                              "has every result line." % (
                                  sum(len(r) for r in rows.values()),
                                  sum(len(g.rows) for g in arr_groups)))
        part += heading(3, "Fits: %s" % arr)
        part += paragraph(fits_heading(floor).replace("\n", ""))
        part += bullets("%s, %s" % (g.method, describe_fit(
            fits_by[(arr, g.method, m)], floor)) for g in arr_groups for m in labels.MEASURES)
        parts.append(part)
    return parts


def compare_parts(cmp, show_all=False):
    parts = [heading(2, "Comparison")]
    logs = [("old", log) for log in cmp.old.logs] + [("new", log) for log in cmp.new.logs]
    parts.append(bullets("%s: %s" % (which, log_line(log))
                         for which, log in logs))
    part = []
    runs = meta_text(cmp)
    if runs:
        part += paragraph(runs)
    part += sum((["**Warning:** " + escape(w), ""] for w in cmp.warnings), [])
    part += sum((paragraph(n) for n in method_text(cmp)), [])
    few = few_runs_text(cmp)
    if few:
        part += ["**Warning:** " + escape(few), ""]
    parts.append(part)
    summary = [totals_line(cmp)]
    summary += summary_text(cmp)
    if cmp.rows and cmp.inconclusive():
        summary.append("Inconclusive: %s." % blind_text(cmp))
    parts.append(sum((paragraph(t) for t in summary), []))
    rows = compact_rows(cmp, False)
    if show_all:
        rows = [r for r in rows[-1:] if r[0].startswith("geomean")]
    if cmp.rows:
        part = heading(3, "Calls" if not show_all else "Geometric mean")
        part += (table(COMPACT_HEADER, rows, COMPACT_NUMERIC) if rows else paragraph(
            "No time was called slower or faster and no count changed."))
        note = compact_note(cmp, show_all)
        if note:
            part += paragraph(note)
        parts.append(part)
    by_key = rows_by_key(cmp)
    for arr in labels.ARRANGEMENTS if show_all else ():
        keys = sorted((k for k in by_key if k[0] == arr),
                      key=lambda k: (labels.method_order(k[1]), k[2]))
        if not keys:
            continue
        part = heading(3, "Comparison: %s" % arr)
        part += table(COMPARE_HEADER, [compare_row(key, by_key[key]) for key in keys],
                      COMPARE_NUMERIC)
        parts.append(part)
    for which, missing in (("old", cmp.only_old), ("new", cmp.only_new)):
        if missing:
            parts.append(heading(3, "Only in the %s logs" % which) +
                         bullets("%s %s %d" % (m, a, n) for a, m, n in missing))
    return parts


def methods_parts(cmp, floor):
    part = heading(2, "%s against %s" % (cmp.b, cmp.a)) + paragraph(
        methods_legend(cmp, floor))
    blocks = methods_blocks_text(cmp)
    if blocks:
        part += paragraph(blocks)
    for arr in arrangements(cmp):
        part += heading(3, "%s against %s: %s" % (cmp.b, cmp.a, arr))
        part += table(METHODS_HEADER, methods_table_rows(cmp, arr, fmt_time))
        s = methods_summary(cmp, arr, floor)
        if s:
            part += paragraph(s)
    return [part]


def write_markdown(path, text):
    try:
        with replacing(path, "w", encoding="utf-8") as f:
            f.write(text)
    except OSError as e:
        raise Fail("cannot write %s: %s" % (shown(path), os_message(e)), 2)


# The entry points every renderer offers (see registry).

def run(path, r):
    write_markdown(path, document("sortbench report: %s" % r.log.path,
                                  run_parts(r.log, r.groups, r.fits, r.floor)))


def methods(path, r):
    parts = run_parts(r.log, r.groups, r.fits, r.floor) + methods_parts(r.pair, r.floor)
    write_markdown(path, document("sortbench report: %s" % r.log.path, parts))


def compare(path, r):
    cmp = r.cmp
    parts = compare_parts(cmp, r.show_all)
    for s in r.sides:
        parts.append(heading(2, "The %s run%s" % ("old" if s.side is cmp.old else "new",
                                                   "s" if len(s.side.logs) > 1 else "")))
        parts += run_parts(s.log, s.groups, s.fits, r.floor)
    write_markdown(path, document("sortbench comparison: %s vs %s" % (cmp.old.name,
                                                                      cmp.new.name), parts))
