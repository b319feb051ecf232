"""The figures of every report: log-log grids of counts and times against the size with the
spread of the repeats, one method's ratios to another's, and a comparison's time ratios."""

import io
import math
import os
import re

# The backend is the caller's: the command line picks Agg (cli.main), a notebook keeps its own.
import matplotlib.pyplot as plt  # noqa: E402
from matplotlib.lines import Line2D  # noqa: E402
from matplotlib.patches import Patch  # noqa: E402
from matplotlib.ticker import (FixedLocator, FuncFormatter, LogFormatterSciNotation,  # noqa: E402
                               LogLocator, NullLocator)

from .. import labels  # noqa: E402
from ..errors import Fail, os_message, shown  # noqa: E402
from ..outputs import replacing  # noqa: E402
from ..models.methods import arrangements as pair_arrangements  # noqa: E402
from ..models.summary import thin_rows  # noqa: E402

FIG_WIDTH_IN = 15
FIG_ROW_HEIGHT_IN = 4
FIG_DPI = 100

# A colour and a marker of its own for every method, so lines that run close stay apart; the
# second form of each algorithm is also dashed.
METHOD_COLOURS = ("tab:blue", "tab:orange", "tab:green", "tab:red", "tab:purple", "tab:brown")
METHOD_MARKERS = ("o", "s", "^", "v", "D", "X")
STYLE = {m: (METHOD_COLOURS[i], "--" if i % 2 else "-", METHOD_MARKERS[i])
         for i, m in enumerate(labels.METHODS)}
# Users' routines take these in the order of their labels, dash-dotted, so that none is drawn
# like one of the six; beyond eight they repeat, the legend still tells them apart.
OWN_COLOURS = ("tab:pink", "tab:olive", "tab:cyan", "tab:gray", "black", "gold", "navy",
               "magenta")
OWN_MARKERS = ("P", "*", "h", "<", ">", "p", "d", "8")


def styles(methods):
    """The (colour, dash, marker) of every method drawn in one figure."""
    out = {m: STYLE[m] for m in methods if m in STYLE}
    own = sorted((m for m in set(methods) if m not in STYLE), key=labels.method_order)
    for i, m in enumerate(own):
        out[m] = (OWN_COLOURS[i % len(OWN_COLOURS)], "-.", OWN_MARKERS[i % len(OWN_MARKERS)])
    return out
ARRANGEMENT_STYLE = {a: (c, mk) for a, c, mk in zip(
    labels.ARRANGEMENTS, ("tab:blue", "tab:orange", "tab:green", "tab:red"), ("o", "s", "^", "v"))}

# Beyond this many sizes a line is thinned to about this many, spread evenly on the log axis:
# more points than pixels only make the page heavy.
MAX_POINTS = 60


# Where a value of 0 is drawn: log axes cannot hold it, and dropping it would hide that the
# clock did not see the sort at all. Half the log's resolution for times, 1/2 for counts.
ZERO_LEVEL = {"seconds": labels.TIME_RESOLUTION / 2, "assignments": 0.5, "comparisons": 0.5}
ZERO_LABEL = {"seconds": "0: below the log's 1 \u00b5s resolution",
              "assignments": "0", "comparisons": "0"}


def plot_format(path):
    ext = os.path.splitext(path)[1].lower()
    if ext not in (".png", ".svg"):
        raise Fail("--plot %s: file name must end in .png or .svg" % path, 2)
    return ext[1:]


def _reference(ax, points):
    """An n log2 n line through the middle of the panel's points, to judge slopes by eye."""
    pts = [(n, y) for n, y in points if n >= 2 and y > 0]
    if len(pts) < 2:
        return False
    ln_c = sum(math.log(y) - math.log(n * math.log2(n)) for n, y in pts) / len(pts)
    lo, hi = min(n for n, _ in pts), max(n for n, _ in pts)
    if lo == hi:
        return False
    steps = 50
    xs = [lo * (hi / lo) ** (i / steps) for i in range(steps + 1)]
    ax.plot(xs, [math.exp(ln_c) * x * math.log2(x) for x in xs], color="0.55",
            linestyle=":", linewidth=1.5, zorder=1)
    return True


def thin(rows, size=lambda r: r.size, limit=MAX_POINTS):
    return thin_rows(rows, size, limit)


# Markers only tell the lines apart; a few per line do that, and each costs the browser.
MAX_MARKERS = 16


def _marks(k):
    return max(1, -(-k // MAX_MARKERS))


def _normalised_panel(ax, groups, arrangement, measure):
    """A count divided by n log2 n on a linear axis, where methods a few percent apart show."""
    ax.set_title("%s \u2014 %s / (n log2 n)" % (arrangement, measure))
    ax.set_xlabel("size n")
    handles, sizes = [], []
    style = styles([g.method for g in groups])
    for g in groups:
        if g.arrangement != arrangement:
            continue
        colour, dash, marker = style[g.method]
        rows = [r for r in thin(g.rows) if r.size >= 2]
        xs = [r.size for r in rows]
        ys = [r.median[measure] / (r.size * math.log2(r.size)) for r in rows]
        lo = [r.minimum[measure] / (r.size * math.log2(r.size)) for r in rows]
        hi = [r.maximum[measure] / (r.size * math.log2(r.size)) for r in rows]
        if xs:
            ax.fill_between(xs, lo, hi, color=colour, alpha=0.15, linewidth=0)
            ax.plot(xs, ys, color=colour, linestyle=dash, marker=marker, markersize=4,
                    markevery=_marks(len(xs)))
            sizes += xs
        handles.append(Line2D([], [], color=colour, linestyle=dash, marker=marker,
                              markersize=4, label=g.method))
    if not sizes:
        ax.text(0.5, 0.5, "no sizes of 2 or more", ha="center", va="center",
                transform=ax.transAxes)
        return handles
    ax.set_xscale("log")
    ax.set_ylim(bottom=0)
    _log_ticks(ax.xaxis, sizes)
    ax.tick_params(axis="both", which="minor", labelsize="x-small")
    ax.grid(True, which="major", alpha=0.3)
    handles.append(Line2D([], [], color="0.3", alpha=0.3, linewidth=6,
                          label="min\u2013max of repeats"))
    return handles


def _panel(ax, groups, arrangement, measure, floor):
    ax.set_title("%s \u2014 %s" % (arrangement, measure))
    ax.set_xlabel("size n")
    all_points, zeros, handles = [], False, []
    style = styles([g.method for g in groups])
    for g in groups:
        if g.arrangement != arrangement:
            continue
        colour, dash, marker = style[g.method]
        xs, ys, lo, hi, zx = [], [], [], [], []
        for r in thin(g.rows):
            med = r.median[measure]
            if med > 0:
                xs.append(r.size)
                ys.append(med)
                # A repeat at 0 pulls the band down to the zero level, not off the axis.
                lo.append(max(r.minimum[measure], ZERO_LEVEL[measure]))
                hi.append(r.maximum[measure])
            else:
                zx.append(r.size)
        if xs:
            ax.fill_between(xs, lo, hi, color=colour, alpha=0.15, linewidth=0)
            ax.plot(xs, ys, color=colour, linestyle=dash, marker=marker, markersize=4,
                    markevery=_marks(len(xs)))
        if zx:
            zeros = True
            ax.plot(zx, [ZERO_LEVEL[measure]] * len(zx), linestyle="none", marker="v",
                    markersize=6, markerfacecolor="none", markeredgecolor=colour)
        all_points += list(zip(xs, ys))
        handles.append(Line2D([], [], color=colour, linestyle=dash, marker=marker,
                              markersize=4, label=g.method))
    if not handles:
        ax.text(0.5, 0.5, "no results", ha="center", va="center", transform=ax.transAxes)
        return handles
    ax.set_xscale("log")
    ax.set_yscale("log")
    if _reference(ax, all_points):
        handles.append(Line2D([], [], color="0.55", linestyle=":", linewidth=1.5,
                              label="n log2 n (slope reference)"))
    handles.append(Line2D([], [], color="0.3", alpha=0.3, linewidth=6,
                          label="min\u2013max of repeats"))
    if zeros:
        ax.axhline(ZERO_LEVEL[measure], color="0.7", linewidth=0.8, zorder=0)
        handles.append(Line2D([], [], color="0.3", linestyle="none", marker="v",
                              markerfacecolor="none", label=ZERO_LABEL[measure]))
    if measure == "seconds" and floor:
        ax.axhline(floor, color="0.5", linestyle="--", linewidth=0.8, zorder=0)
        handles.append(Line2D([], [], color="0.5", linestyle="--", linewidth=0.8,
                              label="fit floor %g s" % floor))
    ys = [y for _, y in all_points] + [ZERO_LEVEL[measure]] * zeros
    for axis, values in ((ax.xaxis, [g.size for g in _rows(groups, arrangement)]),
                         (ax.yaxis, ys)):
        _log_ticks(axis, values)
    ax.tick_params(axis="both", which="minor", labelsize="x-small")
    ax.grid(True, which="major", alpha=0.3)
    return handles


def _rows(groups, arrangement):
    return [r for g in groups if g.arrangement == arrangement for r in g.rows]


def _log_ticks(axis, values):
    """Labelled decades; labelled 2s, 3s and 5s only where the axis spans too few decades
    to show two decades. Minor ticks are costly to lay out, so wide axes get none."""
    values = [v for v in values if v > 0]
    span = math.log10(max(values) / min(values)) if values else 0
    axis.set_major_locator(LogLocator(base=10, numticks=12))
    axis.set_major_formatter(LogFormatterSciNotation(base=10))
    if span < 1.5:
        axis.set_minor_locator(LogLocator(base=10, subs=(2, 3, 5), numticks=12))
        axis.set_minor_formatter(LogFormatterSciNotation(base=10, labelOnlyBase=False,
                                                         minor_thresholds=(2, 1)))
    else:
        axis.set_minor_locator(NullLocator())


def figure(groups, floor, arrangements=None, normalised=False):
    """A row per arrangement, a column per measure; normalised draws the counts divided by
    n log2 n instead of on log scales."""
    if arrangements is None:
        arrangements = [a for a in labels.ARRANGEMENTS
                        if any(g.arrangement == a for g in groups)]
    fig, axes = plt.subplots(len(arrangements), len(labels.MEASURES), squeeze=False,
                             figsize=(FIG_WIDTH_IN, FIG_ROW_HEIGHT_IN * len(arrangements)),
                             dpi=FIG_DPI)
    for row, arr in enumerate(arrangements):
        for col, measure in enumerate(labels.MEASURES):
            if normalised and measure in labels.COUNTS:
                handles = _normalised_panel(axes[row][col], groups, arr, measure)
            else:
                handles = _panel(axes[row][col], groups, arr, measure, floor)
            if handles and (col == 0 or measure == "seconds"):
                axes[row][col].legend(handles=handles, fontsize="x-small", loc="upper left")
    # Fixed margins in inches instead of tight_layout, which draws the figure once more
    # just to measure it.
    height = FIG_ROW_HEIGHT_IN * len(arrangements)
    fig.subplots_adjust(left=0.6 / FIG_WIDTH_IN, right=1 - 0.2 / FIG_WIDTH_IN,
                        bottom=0.55 / height, top=1 - 0.4 / height, wspace=0.17,
                        hspace=1.0 / (FIG_ROW_HEIGHT_IN - 1.0))
    return fig


def write_plot(path, fmt, groups, floor):
    fig = figure(groups, floor)
    try:
        # No bbox_inches="tight": the pixel size must stay exactly figsize * dpi so scripts
        # can rely on it.
        with replacing(path, "wb") as f:
            fig.savefig(f, format=fmt, dpi=FIG_DPI)
    except OSError as e:
        raise Fail("cannot write %s: %s" % (shown(path), os_message(e)), 2)
    finally:
        plt.close(fig)


_ID = re.compile(r'(\bid="|xlink:href="#|href="#|url\(#)')


def _svg(fig, prefix):
    """The figure as an inline <svg> element whose ids (and references to them) carry the
    prefix, so that several figures on one page do not share ids."""
    buf = io.StringIO()
    try:
        fig.savefig(buf, format="svg")
    finally:
        plt.close(fig)
    text = buf.getvalue()
    return _ID.sub(lambda m: m.group(1) + prefix + "-", text[text.index("<svg"):])


def svg_text(groups, floor, arrangement, prefix="fig"):
    """One arrangement's row of panels, counts normalised, as an inline <svg> element."""
    return _svg(figure(groups, floor, [arrangement], normalised=True), prefix)


def ratio_figure(cmp):
    """B/A against the size for each measure, a line per arrangement; times with the band of
    their 95% interval. A line at 1 marks where the two methods cost the same. Ratios stay
    near 1, so the ratio axis is linear."""
    fig, axes = plt.subplots(1, len(labels.MEASURES), squeeze=False,
                             figsize=(FIG_WIDTH_IN, FIG_ROW_HEIGHT_IN), dpi=FIG_DPI)
    for ax, measure in zip(axes[0], labels.MEASURES):
        ax.set_title("%s / %s \u2014 %s" % (cmp.b, cmp.a, measure))
        ax.set_xlabel("size n")
        handles, sizes, ratios = [], [], []
        for arr in pair_arrangements(cmp):
            colour, marker = ARRANGEMENT_STYLE[arr]
            rows = thin([r for r in cmp.rows if r.arrangement == arr
                         and r.measures[measure].ratio])
            if not rows:
                continue
            xs = [r.size for r in rows]
            ys = [r.measures[measure].ratio for r in rows]
            banded = [r for r in rows if r.measures[measure].low]
            if banded:
                ax.fill_between([r.size for r in banded],
                                [r.measures[measure].low for r in banded],
                                [r.measures[measure].high for r in banded],
                                color=colour, alpha=0.15, linewidth=0)
            ax.plot(xs, ys, color=colour, marker=marker, markersize=4, markevery=_marks(len(xs)))
            sizes += xs
            ratios += ys
            handles.append(Line2D([], [], color=colour, marker=marker, markersize=4,
                                  label=arr))
        ax.axhline(1.0, color="0.4", linestyle=":", linewidth=1)
        if sizes:
            ax.set_xscale("log")
            _log_ticks(ax.xaxis, sizes)
            # The ratios set the range, not the bands: a time at the clock's resolution has
            # an interval of orders of magnitude that would flatten everything else.
            lo, hi = min(ratios + [1.0]), max(ratios + [1.0])
            pad = 0.08 * (hi - lo) or 0.05
            ax.set_ylim(max(0.0, lo - pad), hi + pad)
            ax.grid(True, which="major", alpha=0.3)
            ax.tick_params(axis="both", which="minor", labelsize="x-small")
            band = "95% interval" if measure == "seconds" else "range over repeats"
            handles.append(Line2D([], [], color="0.3", alpha=0.3, linewidth=6, label=band))
            ax.legend(handles=handles, fontsize="x-small", loc="best")
    fig.subplots_adjust(left=0.6 / FIG_WIDTH_IN, right=1 - 0.2 / FIG_WIDTH_IN,
                        bottom=0.55 / FIG_ROW_HEIGHT_IN, top=1 - 0.4 / FIG_ROW_HEIGHT_IN,
                        wspace=0.17)
    return fig


def ratio_svg(cmp, prefix="ratio"):
    return _svg(ratio_figure(cmp), prefix)


# --- the comparison of runs --------------------------------------------------------------

# More points than this per panel are thinned evenly: the page must stay light and readable.
COMPARE_MAX_POINTS = 300
COMPARE_WIDTH_IN = 15
COMPARE_PANEL_HEIGHT_IN = 3.2


def time_rows(cmp, arrangement):
    return [r for r in cmp.rows
            if r.measure == "seconds" and r.arrangement == arrangement and r.ratio]


def thinned(rows):
    if len(rows) <= COMPARE_MAX_POINTS:
        return rows
    step = len(rows) / COMPARE_MAX_POINTS
    return [rows[int(i * step)] for i in range(COMPARE_MAX_POINTS)]


# Ratios worth a label on a log axis, the roundest first.
NICE_RATIOS = (0.5, 2, 0.1, 10, 0.8, 1.25, 0.2, 5, 0.9, 1.1, 0.67, 1.5, 0.25, 4, 0.33, 3)


def _ratio_ticks(ax, threshold):
    """Labels at 1, at round ratios and at the threshold band's edges, none closer to another
    than a tenth of the axis: a log axis's own minor labels pile onto each other."""
    low, high = ax.get_ylim()
    gap = math.log(high / low) / 10
    ticks = [1.0]
    for v in NICE_RATIOS + (1 - threshold, 1 + threshold):
        if low <= v <= high and all(abs(math.log(v / t)) >= gap for t in ticks):
            ticks.append(v)
    ax.yaxis.set_major_locator(FixedLocator(sorted(ticks)))
    ax.yaxis.set_minor_locator(NullLocator())
    ax.yaxis.set_major_formatter(FuncFormatter(lambda v, _: "%g" % round(v, 3)))
    ax.set_ylim(low, high)


def compare_svg(cmp):
    """The figure as an inline <svg> element, and how many points were left out."""
    arrangements = [a for a in labels.ARRANGEMENTS if time_rows(cmp, a)]
    if not arrangements:
        return None, 0
    fig, axes = plt.subplots(len(arrangements), 1, squeeze=False,
                             figsize=(COMPARE_WIDTH_IN,
                                      COMPARE_PANEL_HEIGHT_IN * len(arrangements)))
    left_out = 0
    t = cmp.threshold
    style = styles([r.method for r in cmp.rows])
    for ax, arr in zip(axes[:, 0], arrangements):
        all_rows = time_rows(cmp, arr)
        rows = thinned(all_rows)
        left_out += len(all_rows) - len(rows)
        ax.axhspan(1 - t, 1 + t, color="0.85", zorder=0)
        ax.axhline(1, color="0.5", linewidth=0.8, zorder=1)
        for x, r in enumerate(rows):
            colour, _, marker = style[r.method]
            if r.low is not None:
                ax.errorbar([x], [r.ratio], yerr=[[r.ratio - r.low], [r.high - r.ratio]],
                            color=colour, marker=marker, markersize=4, linewidth=1,
                            capsize=2)
            else:
                # No interval (below the floor, too few repeats): the ratio alone, hollow.
                ax.plot([x], [r.ratio], linestyle="none", marker=marker, markersize=5,
                        markerfacecolor="none", markeredgecolor=colour)
        ax.set_yscale("log")
        _ratio_ticks(ax, t)
        ax.set_title("%s: time ratio new/old with its 95%% interval" % arr)
        ax.set_xlim(-0.5, len(rows) - 0.5)
        if len(rows) <= 60:
            ax.set_xticks(range(len(rows)))
            ax.set_xticklabels(["%s %d" % (r.method, r.size) for r in rows], rotation=90,
                               fontsize="x-small")
        else:
            ax.set_xlabel("experiments, by method and size")
            ax.set_xticks([])
        ax.grid(True, axis="y", alpha=0.3)
        handles = [Line2D([], [], color=style[m][0], marker=style[m][2], label=m)
                   for m in sorted({r.method for r in rows}, key=labels.method_order)]
        handles.append(Patch(color="0.85", label="within %g%%" % (100 * t)))
        ax.legend(handles=handles, fontsize="x-small", loc="upper left", ncol=4)
    fig.tight_layout()
    return _svg(fig, "fig-compare"), left_out


# The entry points every renderer offers (see registry); a comparison has no grid.

def check(path):
    plot_format(path)


def run(path, r):
    write_plot(path, plot_format(path), r.groups, r.floor)


# The methods report draws the log's grid; the two methods' ratios are on the page.
methods = run
