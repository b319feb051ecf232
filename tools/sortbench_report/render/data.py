"""CSV of the result lines, and JSON of everything the tables of each report show."""

import csv
import json
import math
from dataclasses import asdict

from .. import labels
from ..errors import Fail, os_message
from ..models.methods import arrangements
from ..models.summary import per_bound
from .phrases import methods_summary


def write_csv(path, log):
    try:
        with open(path, "w", newline="", encoding="utf-8") as f:
            w = csv.writer(f)
            w.writerow(["method", "arrangement", "size", "assignments", "comparisons",
                        "seconds"])
            for r in log.results:
                w.writerow([r.method, r.arrangement, r.size, r.assignments, r.comparisons,
                            r.seconds_text])
    except OSError as e:
        raise Fail("cannot write %s: %s" % (path, os_message(e)), 2)


def _finite(x):
    # JSON has no infinity or NaN; should one turn up, it becomes null.
    return None if isinstance(x, float) and not math.isfinite(x) else x


def group_json(g):
    out = {"method": g.method, "arrangement": g.arrangement, "sizes": g.sizes,
           "repeats": [r.reps for r in g.rows]}
    for m in labels.MEASURES:
        # values: every repeat's value per size, in log order, for other tools to redo the
        # statistics.
        out[m] = {"median": g.column("median", m), "min": g.column("minimum", m),
                  "max": g.column("maximum", m), "iqr": g.column("iqr", m),
                  "values": g.column("samples", m)}
    out["comparisons_per_log2_factorial"] = [per_bound(r.median["comparisons"], r.size)
                                             for r in g.rows]
    return out


def fit_json(f):
    d = {k: _finite(v) for k, v in asdict(f).items() if k != "families"}
    d["families"] = {name: {k: _finite(v) for k, v in asdict(fam).items()}
                     for name, fam in f.families.items()}
    d["interval"] = [f.c_low, f.c_high] if f.model else None
    d["exponent_interval"] = ([f.exponent_low, f.exponent_high] if f.exponent is not None
                              else None)
    return d


def log_json(log):
    return {"log": log.path, "result_lines": len(log.results), "skipped_lines": log.skipped,
            "complete": log.complete, "ended_by": log.ended_by, "ended_line": log.ended_line}


def run_json(log, groups, fits, floor):
    out = log_json(log)
    out.update({"time_floor": floor, "groups": [group_json(g) for g in groups],
                "fits": [fit_json(f) for f in fits]})
    return out


def side_json(side, groups, fits, floor):
    """One side of a comparison: its logs, and the tables and fits of all of them pooled."""
    return {"logs": [log_json(log) for log in side.logs],
            "complete": not side.incomplete,
            "result_lines": sum(len(log.results) for log in side.logs),
            "time_floor": floor, "groups": [group_json(g) for g in groups],
            "fits": [fit_json(f) for f in fits]}


def compare_json(cmp, old_run, new_run):
    rows = []
    for r in cmp.rows:
        d = {k: _finite(v) for k, v in asdict(r).items()}
        d["interval"] = None if r.low is None else [r.low, r.high]
        rows.append(d)

    def keys(ks):
        return [{"arrangement": a, "method": m, "size": n} for a, m, n in ks]
    return {"old": old_run, "new": new_run, "threshold": cmp.threshold, "alpha": cmp.alpha,
            "time_floor": cmp.floor, "same_seed": cmp.same_seed,
            "unit": ("pairs" if cmp.paired else "runs") if cmp.by_runs else "repeats",
            "paired": cmp.paired, "seed": cmp.seed, "warnings": cmp.warnings,
            "metadata": {"old": cmp.old.metas, "new": cmp.new.metas},
            "complete": not cmp.incomplete,
            "rows": rows, "only_old": keys(cmp.only_old), "only_new": keys(cmp.only_new),
            "summary": cmp.summary(),
            "run_summary": {k: _finite(v) for k, v in asdict(cmp.run_summary).items()},
            "regression": bool(cmp.regressions()),
            "inconclusive": bool(cmp.rows) and cmp.inconclusive()}


def methods_json(cmp, floor):
    def ratio_json(r):
        return {"a": r.a, "b": r.b, "ratio": r.ratio, "exact": r.exact,
                "low": r.low, "high": r.high, "a_values": r.a_values, "b_values": r.b_values}
    return {"a": cmp.a, "b": cmp.b,
            "rows": [{"arrangement": r.arrangement, "size": r.size, "a_reps": r.a_reps,
                      "b_reps": r.b_reps,
                      **{m: ratio_json(v) for m, v in r.measures.items()}} for r in cmp.rows],
            "summary": {arr: methods_summary(cmp, arr, floor) for arr in arrangements(cmp)},
            "only_a": [{"arrangement": a, "size": n} for a, n in cmp.only_a],
            "only_b": [{"arrangement": a, "size": n} for a, n in cmp.only_b]}


def write_json(path, data):
    try:
        with open(path, "w", encoding="utf-8") as f:
            json.dump(data, f, indent=1, allow_nan=False)
            f.write("\n")
    except OSError as e:
        raise Fail("cannot write %s: %s" % (path, os_message(e)), 2)
