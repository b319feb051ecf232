"""The self-contained HTML report: tables, fits and inline SVG figures, nothing fetched."""

from .. import labels
from ..errors import Fail, os_message, shown
from ..outputs import replacing
from ..models.methods import arrangements
from ..models.summary import per_bound, per_nlogn
from . import figures, formats, phrases
from .formats import fmt_time
from .templating import environment

TEMPLATE = "report.html.j2"
# Beyond this many experiments the comparison's table lists only those with a call.
COMPARE_PAGE_ROWS = 1000


# A table longer than this is folded away under its heading; one longer than TABLE_ROWS is
# thinned to about that many rows (sizes spread evenly on a log scale), so that a log of 10^5
# sizes still gives a page a browser can show.
FOLD_ROWS = 100
TABLE_ROWS = 200


def _environment():
    env = environment()
    env.filters.update(count=formats.fmt_count, sig=formats.fmt_sig, pct=formats.fmt_pct,
                       secs=formats.fmt_seconds, ratio=formats.fmt_ratio, time=fmt_time,
                       exp=formats.fmt_exp,
                       opt=lambda x, fmt: formats.fmt_opt(x, fmt))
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
            for s in (figures.thin(g.rows, limit=share) if total > TABLE_ROWS else g.rows)]
    return {"rows": rows, "total": total, "folded": len(rows) > FOLD_ROWS}


def _fit_item(fit, floor):
    return {"fit": fit, "text": phrases.describe_fit(fit, floor),
            "verdict": phrases.verdict_text(fit) if fit.exponent is not None else None,
            "errors": phrases.errors_text(fit) if fit.exponent is not None else None}


def _sections(groups, fits, floor, prefix=""):
    fits_by = {(f.arrangement, f.method, f.measure): f for f in fits}
    out = []
    for arr in labels.ARRANGEMENTS:
        arr_groups = [g for g in groups if g.arrangement == arr]
        if not arr_groups:
            continue
        key = labels.ARRANGEMENT_CODES[arr]
        arr_fits = [_fit_item(fits_by[(arr, g.method, m)], floor)
                    for g in arr_groups for m in labels.MEASURES]
        out.append({"arrangement": arr, "id": prefix + "arr-" + key, "table": _table(arr_groups),
                    "fits": arr_fits,
                    "thinned": any(len(g.rows) > figures.MAX_POINTS for g in arr_groups),
                    "svg": figures.svg_text(groups, floor, arr, prefix=prefix + "fig-" + key)})
    return out


def _run(log, groups, fits, floor, prefix=""):
    sizes = sorted({s.size for g in groups for s in g.rows})
    return {"path": log.path, "results": len(log.results), "skipped": log.skipped,
            "methods": sorted({g.method for g in groups}, key=labels.method_order),
            "arrangements": [a for a in labels.ARRANGEMENTS
                             if any(g.arrangement == a for g in groups)],
            "sizes": sizes, "floor": floor,
            "sections": _sections(groups, fits, floor, prefix),
            "max_points": figures.MAX_POINTS, "table_rows": TABLE_ROWS}


def _banners(logs):
    return ["%s: %s; the run did not finish, so what was to follow is missing."
            % (log.path, phrases.ended_text(log)) for log in logs if not log.complete]


def _methods(pair, floor):
    sections = []
    for arr in arrangements(pair):
        rows = [r for r in pair.rows if r.arrangement == arr]
        sections.append({"arrangement": arr, "id": "methods-" + labels.ARRANGEMENT_CODES[arr],
                         "rows": figures.thin(rows, limit=TABLE_ROWS),
                         "total": len(rows), "summary": phrases.methods_summary(pair, arr, floor)})
    return {"a": pair.a, "b": pair.b, "legend": phrases.methods_legend(pair, floor),
            "blocks": phrases.methods_blocks_text(pair), "sections": sections,
            "cell": phrases.ratio_cell, "only_a": pair.only_a, "only_b": pair.only_b,
            "svg": figures.ratio_svg(pair, prefix="fig-methods"), "fold_rows": FOLD_ROWS}


def run_context(log, groups, fits, floor, pair=None):
    return {"title": "sortbench report: %s" % log.path, "run": _run(log, groups, fits, floor),
            "cmp": None, "methods": _methods(pair, floor) if pair else None,
            "banners": _banners([log])}


def compare_context(cmp, runs, floor):
    """runs: the old and the new side (registry.Side), each side's logs pooled."""
    by_key = phrases.rows_by_key(cmp)
    rows = [dict(arrangement=k[0], method=k[1], size=k[2], **by_key[k]) for k in
            sorted(by_key, key=lambda k: (labels.arrangement_order(k[0]),
                                          labels.method_order(k[1]), k[2]))]
    folded = 0
    if len(rows) > COMPARE_PAGE_ROWS:
        # A page of 10^5 rows is too heavy to open; the calls are what a reader looks for.
        called = [r for r in rows if any(r[m].changed or r[m].change in ("slower", "faster")
                                         for m in labels.MEASURES)]
        folded = len(rows) - len(called[:COMPARE_PAGE_ROWS])
        rows = called[:COMPARE_PAGE_ROWS]
    sides = []
    for which, one in zip(("old", "new"), runs):
        run = _run(one.log, one.groups, one.fits, floor, which + "-")
        run.update(which=which, prefix=which + "-", logs=one.side.logs)
        sides.append(run)
    svg, thinned = figures.compare_svg(cmp)
    s = cmp.run_summary
    return {"title": "sortbench comparison: %s vs %s" % (cmp.old.name, cmp.new.name),
            "run": sides[1], "banners": _banners(cmp.old.logs + cmp.new.logs), "methods": None,
            "cmp": {"old": cmp.old.name, "new": cmp.new.name, "rows": rows,
                    "sides": sides, "threshold": cmp.threshold, "alpha": cmp.alpha,
                    "method": phrases.method_text(cmp), "few_runs": phrases.few_runs_text(cmp),
                    "run_summary": phrases.summary_text(cmp), "together": s.together,
                    "svg": svg, "thinned": thinned, "folded": folded,
                    "experiments": len(by_key), "page_rows": COMPARE_PAGE_ROWS,
                    "only_old": cmp.only_old,
                    "only_new": cmp.only_new, "summary": cmp.summary(),
                    "verdict": phrases.verdict, "count_change": phrases.count_change,
                    "time_verdict": phrases.time_verdict, "time_cell": phrases.time_cell,
                    "fmt_p": phrases.fmt_p, "fmt_detectable": phrases.fmt_detectable,
                    "runs": phrases.meta_text(cmp), "warnings": cmp.warnings,
                    "inconclusive": (phrases.blind_text(cmp)
                                     if cmp.rows and cmp.inconclusive() else None),
                    "interval": formats.fmt_interval, "log_line": phrases.log_line}}


def render(context):
    return _environment().get_template(TEMPLATE).render(**context)


def write_page(path, context):
    text = render(context)
    try:
        with replacing(path, "w", encoding="utf-8") as f:
            f.write(text)
    except OSError as e:
        raise Fail("cannot write %s: %s" % (shown(path), os_message(e)), 2)


# The entry points every renderer offers (see registry).

def run(path, r):
    write_page(path, run_context(r.log, r.groups, r.fits, r.floor))


def methods(path, r):
    write_page(path, run_context(r.log, r.groups, r.fits, r.floor, r.pair))


def compare(path, r):
    write_page(path, compare_context(r.cmp, r.sides, r.floor))
