"""The study report's outputs, one function per format the registry offers it: text (the
terminal's table), markdown, json and plot (the distributions, one panel per size)."""

import json as _json
import math

from ..models.study import QUANTILES
from ..outputs import replacing

_MEASURES = ("comparisons", "assignments")
_QUANTILE_NAMES = ("min", "p5", "p25", "median", "p75", "p95", "max")


def _num(v):
    return "%.1f" % v if abs(v) < 1e15 else "%.4g" % v


def _rows(study):
    return sorted(study.cells, key=lambda c: (c.arrangement, c.size, c.method))


def lines(study):
    """The report as text lines: per arrangement and size, one row per method and measure."""
    out = ["Study of %d sorts from %s: per method, arrangement and size the mean with its 95%%"
           " interval, the standard deviation and quantiles." % (
               sum(c.counts["comparisons"].count for c in study.cells), study.source)]
    header = ["method", "measure", "sorts", "mean", "95% interval", "sd"] + list(
        _QUANTILE_NAMES)
    last = None
    table = []
    for c in _rows(study):
        if (c.arrangement, c.size) != last:
            if table:
                out.extend(_aligned(header, table))
                table = []
            last = (c.arrangement, c.size)
            out.extend(["", "%s, %d elements" % (c.arrangement, c.size)])
        for m in _MEASURES:
            s = c.counts[m]
            table.append([c.method, m, str(s.count), _num(s.mean),
                          "%s-%s" % (_num(s.low), _num(s.high)), _num(s.sd)]
                         + [_num(q) for q in s.quantiles])
    if table:
        out.extend(_aligned(header, table))
    theory = [c for c in _rows(study) if c.comparisons]
    if theory:
        out.extend(["", "Mean comparisons against theory (log2(n!) and the multiset bound are "
                        "lower bounds; (12/7) n ln n and 2 n log2 n leading terms; the exact "
                        "average is the top-down mergesort's on uniform permutations):"])
        for c in theory:
            mean = c.counts["comparisons"].mean
            parts = ["%s %s (mean / it %s)" % (
                t.name, _num(t.value), "%.4f" % (mean / t.value) if t.value else "-")
                     for t in c.comparisons]
            out.append("  %s %s %d: mean %s; %s" % (c.method, c.arrangement, c.size,
                                                  _num(mean), "; ".join(parts)))
            if c.verdict:
                out.append("    %s" % c.verdict)
    return out


def _aligned(header, rows):
    widths = [max(len(r[k]) for r in [header] + rows) for k in range(len(header))]
    fmt = lambda r: "  ".join(v.ljust(w) if k < 2 else v.rjust(w)
                               for k, (v, w) in enumerate(zip(r, widths))).rstrip()
    return [fmt(header)] + [fmt(r) for r in rows]


def text(out, study):
    out.write("\n".join(lines(study)) + "\n")


def to_json(study):
    return {"format": "sortbench-study-report", "source": study.source,
            "quantiles": list(QUANTILES),
            "cells": [{"method": c.method, "arrangement": c.arrangement, "size": c.size,
                       **{m: {"sorts": s.count, "mean": s.mean, "interval": [s.low, s.high],
                              "sd": s.sd, "quantiles": list(s.quantiles)}
                          for m, s in c.counts.items()},
                       "theory": [{"name": t.name, "comparisons": t.value, "exact": t.exact}
                                  for t in c.comparisons],
                       "verdict": c.verdict} for c in _rows(study)]}


def json(path, study):
    with replacing(path, "w", encoding="utf-8") as f:
        _json.dump(to_json(study), f, indent=1, allow_nan=False)
        f.write("\n")


def markdown_text(study):
    from .markdown import escape
    out = ["# Study of %s" % escape(study.source)]
    last = None
    for c in _rows(study):
        if (c.arrangement, c.size) != last:
            last = (c.arrangement, c.size)
            out += ["", "## %s, %d elements" % (escape(c.arrangement), c.size), "",
                    "| method | measure | sorts | mean | 95% interval | sd | "
                    + " | ".join(_QUANTILE_NAMES) + " |",
                    "|---|---|" + "---:|" * (4 + len(_QUANTILE_NAMES))]
        for m in _MEASURES:
            s = c.counts[m]
            out.append("| %s | %s | %d | %s | %s–%s | %s | %s |" % (
                escape(c.method), m, s.count, _num(s.mean), _num(s.low), _num(s.high),
                _num(s.sd), " | ".join(_num(q) for q in s.quantiles)))
    theory = [c for c in _rows(study) if c.comparisons]
    if theory:
        out += ["", "## Against theory", ""]
        for c in theory:
            out.append("- %s on %s at %d: mean %s; %s%s" % (
                escape(c.method), escape(c.arrangement), c.size,
                _num(c.counts["comparisons"].mean),
                "; ".join("%s %s" % (escape(t.name), _num(t.value)) for t in c.comparisons),
                ". " + escape(c.verdict) if c.verdict else ""))
    return "\n".join(out) + "\n"


def markdown(path, study):
    with replacing(path, "w", encoding="utf-8") as f:
        f.write(markdown_text(study))


def figure(study, arrangement=None):
    """A matplotlib Figure of the comparisons' distributions: one panel per size, the
    methods side by side, the theory where known as short lines across each method."""
    import matplotlib
    from matplotlib.figure import Figure

    arrangements = sorted({c.arrangement for c in study.cells})
    arrangement = arrangement or ("shu" if "shu" in arrangements else arrangements[0])
    cells = [c for c in study.cells if c.arrangement == arrangement]
    sizes = sorted({c.size for c in cells})
    fig = Figure(figsize=(max(4.0, 3.2 * len(sizes)), 4.2), dpi=100)
    styles = {"exact average": ("black", "-"), "log2(n!)": ("tab:red", ":")}
    for k, n in enumerate(sizes):
        ax = fig.add_subplot(1, len(sizes), k + 1)
        here = sorted((c for c in cells if c.size == n), key=lambda c: c.method)
        data = [[v / (n * math.log2(n)) if n > 1 else v for v in
                 study.values[(c.method, c.arrangement, n)]["comparisons"]] for c in here]
        ax.violinplot(data, showmedians=True)
        scale = n * math.log2(n) if n > 1 else 1.0
        drawn = set()
        for x, c in enumerate(here, start=1):
            for t in c.comparisons:
                color, style = styles.get(t.name, ("tab:green", "--"))
                ax.hlines(t.value / scale, x - 0.4, x + 0.4, colors=color, linestyles=style,
                          label=None if t.name in drawn else t.name)
                drawn.add(t.name)
        ax.set_xticks(range(1, len(here) + 1), [c.method for c in here])
        ax.set_title("%s, n = %d" % (arrangement, n))
        ax.set_ylabel("comparisons / (n log2 n)" if n > 1 else "comparisons")
        if drawn:
            ax.legend(fontsize="small")
    fig.tight_layout()
    del matplotlib
    return fig


def plot(path, study):
    from .figures import plot_format
    kind = plot_format(path)
    fig = figure(study)
    with replacing(path, "wb") as f:
        fig.savefig(f, format=kind)
