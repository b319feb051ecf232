"""Medians and spread per experiment, and fits of each measure to c*f(n) on log scales."""

import math
from dataclasses import dataclass, field

import numpy as np
from scipy import stats as sps

from . import labels

DEFAULT_TIME_FLOOR = labels.DEFAULT_TIME_FLOOR
MIN_FIT_SIZES = 3
CONFIDENCE = 0.95

# The models fitted; every one gets its c and its error.
MODELS = (
    ("n log2 n", lambda n: n * np.log2(n)),
    ("n", lambda n: n),
    ("n^2", lambda n: n * n),
)
MODEL_NAMES = tuple(name for name, _ in MODELS)
BY_SLOPE = ("n", "n log2 n", "n^2")


@dataclass(slots=True)
class SizeStats:
    size: int
    reps: int
    median: dict
    minimum: dict
    maximum: dict
    samples: dict  # measure -> values of the repeats, in log order
    iqr: dict      # measure -> interquartile range of the repeats (0 for one repeat)


@dataclass
class Group:
    """One method on one arrangement: a row per size, sizes ascending."""
    method: str
    arrangement: str
    rows: list = field(default_factory=list)

    def column(self, what, measure):
        return [getattr(r, what)[measure] for r in self.rows]

    @property
    def sizes(self):
        return [r.size for r in self.rows]


def log2_factorial(n):
    """log2(n!), the fewest comparisons any comparison sort needs in the worst case."""
    return math.lgamma(n + 1) / math.log(2)


def per_bound(comparisons, n):
    """Comparisons relative to log2(n!); None where the bound is 0 (n < 2)."""
    return comparisons / log2_factorial(n) if n >= 2 else None


def per_nlogn(value, n):
    return value / (n * math.log2(n)) if n >= 2 else None


def median(values):
    return _sorted_median(sorted(values))


def summarise(results):
    """Groups of results by method and arrangement, in report order."""
    buckets = {}
    for r in results:
        buckets.setdefault((r.arrangement, r.method), {}).setdefault(r.size, []).append(
            (r.assignments, r.comparisons, r.seconds))
    groups = []
    for (arr, method) in sorted(buckets, key=lambda k: (labels.arrangement_order(k[0]),
                                                         labels.method_order(k[1]))):
        g = Group(method, arr)
        for size, values in sorted(buckets[(arr, method)].items()):
            if len(values) == 1:
                # Logs with one line per size are common and can be long: one shared dict.
                only = dict(zip(labels.MEASURES, values[0]))
                g.rows.append(SizeStats(size, 1, only, only, only,
                                        {m: [v] for m, v in only.items()}, NO_SPREAD))
                continue
            columns = [sorted(c) for c in zip(*values)]
            g.rows.append(SizeStats(
                size=size, reps=len(values),
                median={m: _sorted_median(c) for m, c in zip(labels.MEASURES, columns)},
                minimum={m: c[0] for m, c in zip(labels.MEASURES, columns)},
                maximum={m: c[-1] for m, c in zip(labels.MEASURES, columns)},
                samples={m: [v[i] for v in values] for i, m in enumerate(labels.MEASURES)},
                iqr={m: _quantile(c, 0.75) - _quantile(c, 0.25)
                     for m, c in zip(labels.MEASURES, columns)}))
        groups.append(g)
    return groups


NO_SPREAD = {m: 0 for m in labels.MEASURES}


def _sorted_median(s):
    mid = len(s) // 2
    return s[mid] if len(s) % 2 else (s[mid - 1] + s[mid]) / 2


def _quantile(s, q):
    """Quantile of sorted values, interpolating linearly between ranks (NumPy's default)."""
    pos = (len(s) - 1) * q
    lo = int(pos)
    if lo + 1 >= len(s):
        return s[-1]
    return s[lo] + (s[lo + 1] - s[lo]) * (pos - lo)


@dataclass
class Fit:
    method: str
    arrangement: str
    measure: str
    model: str = None          # the one model the exponent's interval allows, else None
    c: float = None
    c_low: float = None
    c_high: float = None
    exponent: float = None     # slope of ln y against ln n
    exponent_low: float = None  # its 95% interval
    exponent_high: float = None
    error: float = None        # typical relative deviation: exp(RMS of ln residuals) - 1
    sizes_used: int = 0
    below_floor: int = 0       # time fits: sizes left out for a median below the floor
    unusable: int = 0          # sizes below 2 or with a value of 0, which logs cannot hold
    others: dict = field(default_factory=dict)  # model -> error of the models not named
    reason: str = None         # no fit made: "too few sizes" or "0 at every size"
    # Models whose slope over the sizes used lies inside the exponent's interval, slowest
    # growth first; a model is named only when it is the only one.
    models_consistent: list = field(default_factory=list)
    constants: dict = field(default_factory=dict)  # model -> [c, low, high], consistent ones
    slopes: dict = field(default_factory=dict)     # model -> its own slope over the sizes used


def _lstsq(a, b):
    solution, *_ = np.linalg.lstsq(a, b, rcond=None)
    return solution


def fit_points(sizes, values, floor=None):
    """Fit values ~ c*f(size) for every model; returns a Fit without the labels filled in.

    Least squares on ln(value) - ln(f(size)) gives every size the same weight, so the error
    is a relative one and the smallest, noisiest sizes cannot be drowned by the largest.
    """
    result = Fit(None, None, None)
    n = np.asarray(sizes, dtype=float)
    y = np.asarray(values, dtype=float)
    keep = np.ones(len(n), dtype=bool)
    if floor is not None:
        low = y < floor
        result.below_floor = int(low.sum())
        keep &= ~low
    bad = keep & ((n < 2) | (y <= 0))
    result.unusable = int(bad.sum())
    keep &= ~bad
    n, y = n[keep], y[keep]
    result.sizes_used = len(n)
    if len(n) < MIN_FIT_SIZES:
        if len(values) and all(v == 0 for v in values):
            result.reason = "0 at every size"
        else:
            result.reason = "too few sizes"
        return result

    ln_n, ln_y = np.log(n), np.log(y)
    k = len(n)
    ones = np.ones((k, 1))
    line = np.column_stack([ln_n, ones[:, 0]])
    slope, intercept = _lstsq(line, ln_y)
    result.exponent = float(slope)
    r = ln_y - (slope * ln_n + intercept)
    sxx = float(np.sum((ln_n - ln_n.mean()) ** 2))
    half = (sps.t.ppf(0.5 + CONFIDENCE / 2, k - 2) * math.sqrt(float(np.sum(r * r)) / (k - 2))
            / math.sqrt(sxx)) if sxx > 0 else math.inf
    result.exponent_low, result.exponent_high = slope - half, slope + half

    t = sps.t.ppf(0.5 + CONFIDENCE / 2, k - 1)
    fits = {}
    for name, f in MODELS:
        ln_f = np.log(f(n))
        d = ln_y - ln_f
        ln_c = float(_lstsq(ones, d)[0])
        r = d - ln_c
        rms = math.sqrt(float(np.mean(r * r)))
        c_half = t * math.sqrt(float(np.sum(r * r)) / (k - 1)) / math.sqrt(k)
        # The slope the model itself has over these sizes (1 + 1/ln n for n log2 n).
        own = float(_lstsq(line, ln_f)[0])
        fits[name] = (rms, ln_c, c_half, own)
    result.slopes = {name: v[3] for name, v in fits.items()}
    result.models_consistent = consistent_models(result.slopes, result.exponent_low,
                                                 result.exponent_high)
    result.constants = {name: [math.exp(fits[name][1]),
                               math.exp(fits[name][1] - fits[name][2]),
                               math.exp(fits[name][1] + fits[name][2])]
                        for name in result.models_consistent}
    if len(result.models_consistent) == 1:
        result.model = result.models_consistent[0]
        rms, ln_c, c_half, _ = fits[result.model]
        result.c = math.exp(ln_c)
        result.c_low, result.c_high = math.exp(ln_c - c_half), math.exp(ln_c + c_half)
        result.error = math.expm1(rms)
    result.others = {name: math.expm1(v[0]) for name, v in fits.items()
                     if name != result.model}
    return result


def consistent_models(slopes, low, high):
    """The models whose own slope over the sizes used lies in the exponent's interval.

    Over a few decades the slope of n log2 n is 1 + 1/ln n, only 0.05 to 0.1 above that of
    n, so which model merely fits best flips from run to run; only the interval says what
    the data can decide. A sort with a cost per element, c*n log2 n + d*n, lies between the
    two and with enough precise sizes is consistent with neither: that is reported as such.
    """
    slack = 1e-9  # exact data give an interval of width 0
    return [m for m in BY_SLOPE if low - slack <= slopes[m] <= high + slack]


def fit_group(group, floor=DEFAULT_TIME_FLOOR):
    """Fits of the three measures of one group; the floor applies to the times only."""
    fits = []
    for measure in labels.MEASURES:
        f = fit_points(group.sizes, group.column("median", measure),
                       floor if measure == "seconds" else None)
        f.method, f.arrangement, f.measure = group.method, group.arrangement, measure
        fits.append(f)
    return fits


def fit_all(groups, floor=DEFAULT_TIME_FLOOR):
    return [f for g in groups for f in fit_group(g, floor)]
