"""The self-contained HTML report: tables, fits and inline SVG figures, nothing fetched."""

import os

import jinja2

from . import labels, plots, tables
from .errors import Fail, os_message
from .stats import BY_SLOPE, per_bound, per_nlogn

TEMPLATE = "report.html.j2"


# A table longer than this is folded away under its heading; one longer than TABLE_ROWS is
# thinned to about that many rows (sizes spread evenly on a log scale), so that a log of 10^5
# sizes still gives a page a browser can show.
FOLD_ROWS = 100
TABLE_ROWS = 200


def fmt_time(x):
    """A time in the unit that suits it: s, ms or \u00b5s, three significant digits."""
    if x is None:
        return "-"
    if x == 0:
        return "0"
    for unit, scale in (("s", 1.0), ("ms", 1e-3)):
        if abs(x) >= scale:
            return "%s %s" % (tables.fmt_sig(x / scale), unit)
    return "%s \u00b5s" % tables.fmt_sig(x / 1e-6)


def _environment():
    env = jinja2.Environment(
        loader=jinja2.FileSystemLoader(os.path.join(os.path.dirname(__file__), "templates")),
        autoescape=True, trim_blocks=True, lstrip_blocks=True,
        undefined=jinja2.StrictUndefined)
    env.filters.update(count=tables.fmt_count, sig=tables.fmt_sig, pct=tables.fmt_pct,
                       secs=tables.fmt_seconds, ratio=tables.fmt_ratio, time=fmt_time,
                       exp=tables.fmt_exp,
                       opt=lambda x, fmt: tables.fmt_opt(x, fmt))
    return env


def _table(arr_groups):
    """The rows of one arrangement's table, thinned per method when there are too many."""
    total = sum(len(g.rows) for g in arr_groups)
    share = max(2, TABLE_ROWS // len(arr_groups))
    rows = [{"method": g.method, "s": s,
             "assign_nlg": per_nlogn(s.median["assignments"], s.size),
             "comp_nlg": per_nlogn(s.median["comparisons"], s.size),
             "comp_bound": per_bound(s.median["comparisons"], s.size),
             "time_nlg": per_nlogn(s.median["seconds"], s.size)}
            for g in arr_groups
            for s in (plots.thin(g.rows, limit=share) if total > TABLE_ROWS else g.rows)]
    return {"rows": rows, "total": total, "folded": len(rows) > FOLD_ROWS}


def _fit_item(fit, floor):
    return {"fit": fit, "text": tables.describe_fit(fit, floor),
            "verdict": tables.verdict_text(fit) if fit.exponent is not None else None,
            "errors": ", ".join("%s %s" % (m, tables.fmt_pct(fit.others[m]))
                                for m in BY_SLOPE if m in fit.others)}


def _sections(groups, fits, floor):
    fits_by = {(f.arrangement, f.method, f.measure): f for f in fits}
    out = []
    for arr in labels.ARRANGEMENTS:
        arr_groups = [g for g in groups if g.arrangement == arr]
        if not arr_groups:
            continue
        key = labels.ARRANGEMENT_CODES[arr]
        arr_fits = [_fit_item(fits_by[(arr, g.method, m)], floor)
                    for g in arr_groups for m in labels.MEASURES]
        out.append({"arrangement": arr, "id": "arr-" + key, "table": _table(arr_groups),
                    "fits": arr_fits,
                    "thinned": any(len(g.rows) > plots.MAX_POINTS for g in arr_groups),
                    "svg": plots.svg_text(groups, floor, arr, prefix="fig-" + key)})
    return out


def _run(log, groups, fits, floor):
    sizes = sorted({s.size for g in groups for s in g.rows})
    return {"path": log.path, "results": len(log.results), "skipped": log.skipped,
            "methods": [m for m in labels.METHODS if any(g.method == m for g in groups)],
            "arrangements": [a for a in labels.ARRANGEMENTS
                             if any(g.arrangement == a for g in groups)],
            "sizes": sizes, "floor": floor, "sections": _sections(groups, fits, floor),
            "max_points": plots.MAX_POINTS, "table_rows": TABLE_ROWS}


def _methods(pair, floor):
    from . import methods
    sections = []
    for arr in methods.arrangements(pair):
        rows = [r for r in pair.rows if r.arrangement == arr]
        sections.append({"arrangement": arr, "id": "methods-" + labels.ARRANGEMENT_CODES[arr],
                         "rows": plots.thin(rows, limit=TABLE_ROWS),
                         "total": len(rows), "summary": methods.summary(pair, arr, floor)})
    return {"a": pair.a, "b": pair.b, "legend": methods.legend(pair), "sections": sections,
            "cell": methods.ratio_cell, "only_a": pair.only_a, "only_b": pair.only_b,
            "svg": plots.ratio_svg(pair, prefix="fig-methods"), "fold_rows": FOLD_ROWS}


def run_context(log, groups, fits, floor, pair=None):
    return {"title": "sortbench report: %s" % log.path, "run": _run(log, groups, fits, floor),
            "cmp": None, "methods": _methods(pair, floor) if pair else None}


def compare_context(cmp, new_run, floor):
    by_key = {}
    for row in cmp.rows:
        by_key.setdefault((row.arrangement, row.method, row.size), {})[row.measure] = row
    rows = [dict(arrangement=k[0], method=k[1], size=k[2], **by_key[k]) for k in
            sorted(by_key, key=lambda k: (labels.arrangement_order(k[0]),
                                          labels.method_order(k[1]), k[2]))]
    return {"title": "sortbench comparison: %s vs %s" % (cmp.old.path, cmp.new.path),
            "run": _run(*new_run, floor), "methods": None,
            "cmp": {"old": cmp.old.path, "new": cmp.new.path, "rows": rows,
                    "threshold": cmp.threshold, "alpha": cmp.alpha,
                    "exact": labels.EXACT_ARRANGEMENTS, "only_old": cmp.only_old,
                    "only_new": cmp.only_new, "summary": cmp.summary(),
                    "verdict": tables.verdict, "count_change": tables.count_change}}


def render(context):
    return _environment().get_template(TEMPLATE).render(**context)


def write_page(path, context):
    text = render(context)
    try:
        with open(path, "w", encoding="utf-8") as f:
            f.write(text)
    except OSError as e:
        raise Fail("cannot write %s: %s" % (path, os_message(e)), 2)
