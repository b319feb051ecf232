"""GitHub-flavoured Markdown, to paste a report into a review or an issue.

A document is a title and a list of parts; each part is a list of lines made by the helpers
below. The run's tables and fits come from run_parts; any other output (a comparison of two
methods or of two logs) appends parts of its own before document() joins them.
"""

import re

from .errors import Fail, os_message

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
    from . import labels, tables
    parts = [paragraph("%s: %s, %s skipped" % (
        log.path, tables.plural(len(log.results), "result line"),
        tables.plural(log.skipped, "other line")))]
    fits_by = {(f.arrangement, f.method, f.measure): f for f in fits}
    for arr in labels.ARRANGEMENTS:
        arr_groups = [g for g in groups if g.arrangement == arr]
        if not arr_groups:
            continue
        part = heading(2, arr)
        part += table(tables.TABLE_HEADER, [r for g in arr_groups for r in tables.table_rows(g)])
        part += heading(3, "Fits: %s" % arr)
        part += paragraph(tables.fits_heading(floor).replace("\n", ""))
        part += bullets("%s, %s" % (g.method, tables.describe_fit(
            fits_by[(arr, g.method, m)], floor)) for g in arr_groups for m in labels.MEASURES)
        parts.append(part)
    return parts


def write_markdown(path, text):
    try:
        with open(path, "w", encoding="utf-8") as f:
            f.write(text)
    except OSError as e:
        raise Fail("cannot write %s: %s" % (path, os_message(e)), 2)
