"""Intervals that hold at every look, for a runner that adds pairs until it can decide.

A fixed-sample interval read after every pair and acted on when it looks decided calls a
change that is not there far more often than its 5%: the reader stops on the noise. Here each
row's interval is a confidence sequence on the pairs' log ratios (new over old, one value a
pair), which covers the true ratio at every look at once with probability 1 - alpha, so
stopping whenever it decides keeps that guarantee.

The sequence is Lai's t-mixture (T. L. Lai, "On confidence sequences", Annals of Statistics
4 (1976) 265-280; discussed by Wang and Ramdas, "Anytime-valid t-tests and confidence
sequences for Gaussian means with unknown variance", 2023): the likelihood ratio of the
scale-invariant part of the data (x / |x|, which the unknown spread does not enter) mixed over
a normal prior N(0, TAU2) on the standardised change mean / sd. Under the null it is a
nonnegative martingale starting at 1, so by Ville's inequality it passes 1/alpha at any
look with probability at most alpha. Solving M_n(mu) < 1/alpha for mu gives

    mean +- sqrt(c_n V / (n (n - c_n))),   c_n = (1 + n TAU2)(1 - (alpha^2 / (1 + n TAU2))^(1/n)) / TAU2

with V the sum of squared deviations; no interval while c_n >= n. The pairs' log ratios
are taken as normal with one mean and spread (what the machine does to both runs of a pair
cancels). Rows are many, so each gets alpha / rows (Bonferroni): the chance of any false call
over all rows and all looks stays at most alpha.

Pure functions; the runner (ab.py) keeps the running intersection between looks.
"""

import math

from . import comparison
from ..estimators import median

# The mixture's spread on the standardised change: tightest at about 10 to 30 pairs, within
# the runner's budget of 40, and an interval from 8 pairs on with 33 rows at alpha 0.05.
TAU2 = 1.0
NAME = ("confidence sequence (Lai's t-mixture, 1976) on each row's pair log ratios, valid at "
        "every look")


def radius_factor(n, alpha, tau2=TAU2):
    """c_n of the bound, or None when n pairs give no interval yet."""
    if n < 2:
        return None
    grow = 1 + n * tau2
    c = grow * (1 - (alpha * alpha / grow) ** (1.0 / n)) / tau2
    return c if c < n else None


def first_look(alpha, tau2=TAU2, limit=10000):
    """The fewest pairs with an interval at this alpha; None beyond limit."""
    for n in range(2, limit + 1):
        if radius_factor(n, alpha, tau2) is not None:
            return n
    return None


def interval(values, alpha, tau2=TAU2):
    """(mean, low, high) of the log values' mean; low and high None while there is no
    interval."""
    n = len(values)
    if n == 0:
        return None, None, None
    mean = math.fsum(values) / n
    c = radius_factor(n, alpha, tau2)
    if c is None:
        return mean, None, None
    spread = math.fsum((v - mean) ** 2 for v in values)
    half = math.sqrt(c * spread / (n * (n - c)))
    return mean, mean - half, mean + half


def intersect(previous, current):
    """The running intersection of two (low, high) log intervals: the intersection of a
    confidence sequence's intervals over the looks is one too, and a verdict once reached is
    not undone by a noisier later pair. An empty intersection (the data left the sequence's
    guarantee) keeps the current interval."""
    if previous is None or previous[0] is None:
        return current
    if current[0] is None:
        return previous
    low, high = max(previous[0], current[0]), min(previous[1], current[1])
    return (low, high) if low <= high else current


def row_alpha(alpha, rows):
    return alpha / max(1, rows)


def verdict(mean, bounds, threshold):
    """(ratio, low, high, verdict, note) of a row from its log mean and (low, high) log
    bounds, by the comparison's own decision table; significant means the interval leaves
    out 1."""
    if bounds is None or bounds[0] is None:
        ratio = None if mean is None else math.exp(mean)
        return ratio, None, None, comparison.UNCLEAR, "no interval yet"
    low, high = bounds
    # The estimate shown lies inside the interval it comes with.
    mean = min(max(mean, low), high)
    ratio, lo, hi = math.exp(mean), math.exp(low), math.exp(high)
    change, note = comparison.decide(ratio, lo, hi, lo > 1 or hi < 1, threshold)
    return ratio, lo, hi, change, note


def decided(change):
    return change in (comparison.SLOWER, comparison.FASTER, comparison.WITHIN)


def pair_log_ratios(old_logs, new_logs, keys):
    """key -> log(new median / old median) of each pair holding the key, for (arrangement,
    method, size) keys; a pair whose median is not above 0 is left out."""
    def medians(log):
        by = {}
        for r in log.results:
            by.setdefault((r.arrangement, r.method, r.size), []).append(r.seconds)
        return {k: median(v) for k, v in by.items()}

    out = {k: [] for k in keys}
    for old, new in zip(old_logs, new_logs):
        a, b = medians(old), medians(new)
        for k in keys:
            if k in a and k in b and a[k] > 0 and b[k] > 0:
                out[k].append(math.log(b[k] / a[k]))
    return out


def look(series, alpha, threshold, previous=None, family=None, tau2=TAU2):
    """One look over every row: series maps a row's key to its pair log ratios so far,
    previous to its (low, high) log bounds from the last look; family is the number of rows
    alpha is shared by (default: the rows of series), which must not change between looks.
    Returns key -> dict(ratio, low, high, change, note, pairs, bounds), bounds being what the
    next look intersects with."""
    previous = previous or {}
    a = row_alpha(alpha, len(series) if family is None else family)
    out = {}
    for key, values in series.items():
        mean, low, high = interval(values, a, tau2)
        bounds = intersect(previous.get(key), (low, high))
        ratio, lo, hi, change, note = verdict(mean, bounds, threshold)
        out[key] = {"ratio": ratio, "low": lo, "high": hi, "change": change, "note": note,
                    "pairs": len(values), "bounds": bounds}
    return out


def all_decided(result):
    return all(decided(r["change"]) for r in result.values())
