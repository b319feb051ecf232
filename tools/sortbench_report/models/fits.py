"""Fits of each measure to c*f(n) on log scales, with the exponent's interval."""

import math
from dataclasses import dataclass, field

import numpy as np

from .. import labels
from ..estimators import t_critical, t_half_width

DEFAULT_TIME_FLOOR = labels.DEFAULT_TIME_FLOOR
MIN_FIT_SIZES = 3

# The models fitted; every one gets its c and its error.
MODELS = (
    ("n log2 n", lambda n: n * np.log2(n)),
    ("n", lambda n: n),
    ("n^2", lambda n: n * n),
)
MODEL_NAMES = tuple(name for name, _ in MODELS)
BY_SLOPE = ("n", "n log2 n", "n^2")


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
    half = (t_half_width(math.sqrt(float(np.sum(r * r)) / (k - 2)), k - 2, math.sqrt(sxx))
            if sxx > 0 else math.inf)
    result.exponent_low, result.exponent_high = slope - half, slope + half

    t = t_critical(k - 1)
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
