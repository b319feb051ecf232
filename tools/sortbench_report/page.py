"""The self-contained HTML report: tables, fits and inline SVG figures, nothing fetched."""

import os

import jinja2

from . import labels, plots, tables
from .errors import Fail, os_message
from .stats import per_bound, per_nlogn

TEMPLATE = "report.html.j2"


def _environment():
    env = jinja2.Environment(
        loader=jinja2.FileSystemLoader(os.path.join(os.path.dirname(__file__), "templates")),
        autoescape=True, trim_blocks=True, lstrip_blocks=True,
        undefined=jinja2.StrictUndefined)
    env.filters.update(count=tables.fmt_count, sig=tables.fmt_sig, pct=tables.fmt_pct,
                       secs=tables.fmt_seconds, ratio=tables.fmt_ratio,
                       opt=lambda x, fmt: tables.fmt_opt(x, fmt))
    return env


def _sections(groups, fits, floor):
    fits_by = {(f.arrangement, f.method, f.measure): f for f in fits}
    out = []
    for arr in labels.ARRANGEMENTS:
        arr_groups = [g for g in groups if g.arrangement == arr]
        if not arr_groups:
            continue
        rows = [{"method": g.method, "s": s,
                 "assign_nlg": per_nlogn(s.median["assignments"], s.size),
                 "comp_nlg": per_nlogn(s.median["comparisons"], s.size),
                 "comp_bound": per_bound(s.median["comparisons"], s.size),
                 "time_nlg": per_nlogn(s.median["seconds"], s.size)}
                for g in arr_groups for s in g.rows]
        arr_fits = [{"fit": fits_by[(arr, g.method, m)],
                     "text": tables.describe_fit(fits_by[(arr, g.method, m)], floor)}
                    for g in arr_groups for m in labels.MEASURES]
        out.append({"arrangement": arr, "rows": rows, "fits": arr_fits,
                    "svg": plots.svg_text(groups, floor, arr)})
    return out


def _run(log, groups, fits, floor):
    sizes = sorted({s.size for g in groups for s in g.rows})
    return {"path": log.path, "results": len(log.results), "skipped": log.skipped,
            "methods": [m for m in labels.METHODS if any(g.method == m for g in groups)],
            "arrangements": [a for a in labels.ARRANGEMENTS
                             if any(g.arrangement == a for g in groups)],
            "sizes": sizes, "floor": floor, "sections": _sections(groups, fits, floor)}


def run_context(log, groups, fits, floor):
    return {"title": "sortbench report: %s" % log.path, "run": _run(log, groups, fits, floor),
            "cmp": None}


def compare_context(cmp, new_run, floor):
    by_key = {}
    for row in cmp.rows:
        by_key.setdefault((row.arrangement, row.method, row.size), {})[row.measure] = row
    rows = [dict(arrangement=k[0], method=k[1], size=k[2], **by_key[k]) for k in
            sorted(by_key, key=lambda k: (labels.arrangement_order(k[0]),
                                          labels.method_order(k[1]), k[2]))]
    return {"title": "sortbench comparison: %s vs %s" % (cmp.old.path, cmp.new.path),
            "run": _run(*new_run, floor),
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
