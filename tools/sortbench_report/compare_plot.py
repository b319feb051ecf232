"""The comparison's figure: every experiment's time ratio with its interval, against the
threshold band, one panel per arrangement."""

import matplotlib
matplotlib.use("Agg")
import matplotlib.pyplot as plt  # noqa: E402
from matplotlib.lines import Line2D  # noqa: E402
from matplotlib.patches import Patch  # noqa: E402
from matplotlib.ticker import FormatStrFormatter  # noqa: E402

from . import labels, plots  # noqa: E402
from .plots import STYLE  # noqa: E402

# More points than this per panel are thinned evenly: the page must stay light and readable.
MAX_POINTS = 300
WIDTH_IN = 15
PANEL_HEIGHT_IN = 3.2


def time_rows(cmp, arrangement):
    return [r for r in cmp.rows
            if r.measure == "seconds" and r.arrangement == arrangement and r.ratio]


def thinned(rows):
    if len(rows) <= MAX_POINTS:
        return rows
    step = len(rows) / MAX_POINTS
    return [rows[int(i * step)] for i in range(MAX_POINTS)]


def svg_text(cmp):
    """The figure as an inline <svg> element, and how many points were left out."""
    arrangements = [a for a in labels.ARRANGEMENTS if time_rows(cmp, a)]
    if not arrangements:
        return None, 0
    fig, axes = plt.subplots(len(arrangements), 1, squeeze=False,
                             figsize=(WIDTH_IN, PANEL_HEIGHT_IN * len(arrangements)))
    left_out = 0
    t = cmp.threshold
    for ax, arr in zip(axes[:, 0], arrangements):
        all_rows = time_rows(cmp, arr)
        rows = thinned(all_rows)
        left_out += len(all_rows) - len(rows)
        ax.axhspan(1 - t, 1 + t, color="0.85", zorder=0)
        ax.axhline(1, color="0.5", linewidth=0.8, zorder=1)
        for x, r in enumerate(rows):
            colour, _, marker = STYLE[r.method]
            if r.low is not None:
                ax.errorbar([x], [r.ratio], yerr=[[r.ratio - r.low], [r.high - r.ratio]],
                            color=colour, marker=marker, markersize=4, linewidth=1,
                            capsize=2)
            else:
                # No interval (below the floor, too few repeats): the ratio alone, hollow.
                ax.plot([x], [r.ratio], linestyle="none", marker=marker, markersize=5,
                        markerfacecolor="none", markeredgecolor=colour)
        ax.set_yscale("log")
        ax.yaxis.set_major_formatter(FormatStrFormatter("%.2f"))
        ax.yaxis.set_minor_formatter(FormatStrFormatter("%.2f"))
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
        handles = [Line2D([], [], color=STYLE[m][0], marker=STYLE[m][2], label=m)
                   for m in labels.METHODS if any(r.method == m for r in rows)]
        handles.append(Patch(color="0.85", label="within %g%%" % (100 * t)))
        ax.legend(handles=handles, fontsize="x-small", loc="upper left", ncol=4)
    fig.tight_layout()
    return plots._svg(fig, "fig-compare"), left_out
