"""JSON of everything the tables of each report show."""

from array import array
import json
import math
from dataclasses import asdict

from .. import labels
from ..errors import Fail, os_message, shown
from ..outputs import replacing
from ..models.methods import arrangements
from ..models.summary import per_bound, thinned
from .phrases import methods_summary


def _finite(x):
    # JSON has no infinity or NaN; should one turn up, it becomes null.
    return None if isinstance(x, float) and not math.isfinite(x) else x


# Beyond this many size rows in all, a JSON file runs to hundreds of megabytes (10^6 sizes:
# some 300 MB): every group's rows are then thinned alike, sizes spread evenly on a log scale,
# and the file says so. --csv keeps every line.
JSON_ROWS = 20000


def group_json(g, rows=None):
    rows = g.rows if rows is None else rows
    out = {"method": g.method, "arrangement": g.arrangement, "sizes": [r.size for r in rows],
           "repeats": [r.reps for r in rows]}
    for m in labels.MEASURES:
        # values: every repeat's value per size, in log order, for other tools to redo the
        # statistics.
        out[m] = {"median": [r.median[m] for r in rows], "min": [r.minimum[m] for r in rows],
                  "max": [r.maximum[m] for r in rows], "iqr": [r.iqr[m] for r in rows],
                  "values": [r.samples[m] for r in rows]}
    out["comparisons_per_log2_factorial"] = [per_bound(r.median["comparisons"], r.size)
                                             for r in rows]
    return out


def _groups_json(groups):
    """The groups' part of a run's JSON: "groups", and "thinned" (null when every row is
    there)."""
    rows, thin = thinned(groups, JSON_ROWS)
    out = {"groups": [group_json(g, rows[id(g)]) for g in groups], "thinned": None}
    if thin:
        out["thinned"] = {"sizes_shown": sum(len(r) for r in rows.values()),
                          "sizes": sum(len(g.rows) for g in groups),
                          "how": "every group's sizes spread evenly on a log scale, the "
                                 "smallest and largest kept; --csv has every result line"}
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
    out.update({"time_floor": floor, **_groups_json(groups), "fits": [fit_json(f) for f in fits]})
    return out


def side_json(side, groups, fits, floor):
    """One side of a comparison: its logs, and the tables and fits of all of them pooled."""
    return {"logs": [log_json(log) for log in side.logs],
            "complete": not side.incomplete,
            "result_lines": sum(len(log.results) for log in side.logs),
            "time_floor": floor, **_groups_json(groups), "fits": [fit_json(f) for f in fits]}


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
            "paired": cmp.paired,
            "pairing": None if cmp.pairing is None else {
                k: _finite(v) for k, v in asdict(cmp.pairing).items()},
            "seed": cmp.seed, "warnings": cmp.warnings,
            "metadata": {"old": cmp.old.metas, "new": cmp.new.metas},
            "complete": not cmp.incomplete,
            "rows": rows, "only_old": keys(cmp.only_old), "only_new": keys(cmp.only_new),
            "summary": cmp.summary(),
            "run_summary": {k: _finite(v) for k, v in asdict(cmp.run_summary).items()},
            "regression": bool(cmp.regressions()),
            "inconclusive": bool(cmp.rows) and cmp.inconclusive(),
            # What --fail-on-regression would end with; None when the comparison vouches
            # for nothing (a log incomplete, nothing in common).
            "gate": cmp.gate() if cmp.rows and not cmp.incomplete else None}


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


def _listed(value):
    if isinstance(value, array):
        return value.tolist()
    raise TypeError("%s cannot be written as JSON" % type(value).__name__)


def write_json(path, data):
    try:
        with replacing(path, "w", encoding="utf-8") as f:
            # Repeats are kept in flat arrays; each becomes a list only while it is written.
            json.dump(data, f, indent=1, allow_nan=False, default=_listed)
            f.write("\n")
    except ValueError as e:
        # A value JSON cannot hold, such as the infinite median of times near 1e308.
        raise Fail("cannot write %s: a number in the report is out of JSON's range (%s)"
                   % (shown(path), str(e).rsplit(": ", 1)[-1]), 2)
    except OSError as e:
        raise Fail("cannot write %s: %s" % (shown(path), os_message(e)), 2)


# The entry points every renderer offers (see registry).

def run(path, r):
    write_json(path, run_json(r.log, r.groups, r.fits, r.floor))


def methods(path, r):
    out = run_json(r.log, r.groups, r.fits, r.floor)
    out["methods"] = methods_json(r.pair, r.floor)
    write_json(path, out)


def compare(path, r):
    write_json(path, compare_json(r.cmp, *(side_json(s.side, s.groups, s.fits, r.floor)
                                           for s in r.sides)))
