"""The estimators every report uses: quantiles, Student's t intervals, the ratio of two
samples of positive values (Welch, Hodges-Lehmann), false discovery control and the geometric
mean, all at one confidence level.

Ratios work on logarithms, so that a change reads as a factor and a run that is 10% slower
as a whole moves every value by the same amount.
"""

import functools
import math
import warnings
from typing import NamedTuple

import numpy as np
from scipy import stats as sps

CONFIDENCE = 0.95
# Up to this many pairs (old, new) the rank interval uses the exact distribution of U.
EXACT_PAIRS = 400
# scipy's exact U test ignores ties; past this many values the normal approximation (with
# the tie correction) is close enough. Below it, the normal approximation is too generous
# for few repeats (3 tied against 3 others gives 0.047, the exact answer is 0.1).
EXACT_U_VALUES = 20
SMALL_PAIRS = 64


def median(values):
    return sorted_median(sorted(values))


def sorted_median(s):
    mid = len(s) // 2
    return s[mid] if len(s) % 2 else (s[mid - 1] + s[mid]) / 2


def quantile(s, q):
    """Quantile of sorted values, interpolating linearly between ranks (NumPy's default)."""
    pos = (len(s) - 1) * q
    lo = int(pos)
    if lo + 1 >= len(s):
        return s[-1]
    return s[lo] + (s[lo + 1] - s[lo]) * (pos - lo)


def t_critical(df, confidence=CONFIDENCE):
    """The two-sided quantile of Student's t with df degrees of freedom."""
    return sps.t.ppf(0.5 + confidence / 2, df)


def t_half_width(spread, df, divisor=1.0, confidence=CONFIDENCE):
    """Half the width of a t interval: t * spread / divisor (e.g. a standard deviation and
    the square root of the sample's size)."""
    return t_critical(df, confidence) * spread / divisor


def geometric_mean(values):
    return math.exp(sum(math.log(v) for v in values) / len(values))


class Estimate(NamedTuple):
    ratio: float
    low: float    # None when the samples are too small for an interval at this level
    high: float
    p_value: float  # two-sided, for "no change at all"


def welch(old, new, confidence=CONFIDENCE):
    """Ratio of the geometric means new/old, with Welch's t interval on the log values.

    Meant for a few values per side that are themselves medians (one per run): they are
    close to normal on a log scale, and no rank interval exists for 3 against 3.
    """
    a, b = np.log(np.asarray(old, float)), np.log(np.asarray(new, float))
    if len(a) < 2 or len(b) < 2:
        return Estimate(math.exp(b.mean() - a.mean()), None, None, None)
    d = float(b.mean() - a.mean())
    va, vb = a.var(ddof=1) / len(a), b.var(ddof=1) / len(b)
    se2 = float(va + vb)
    if se2 == 0:
        # Both sides constant: the difference is known exactly.
        return Estimate(math.exp(d), math.exp(d), math.exp(d), 1.0 if d == 0 else 0.0)
    df = se2 * se2 / (va * va / (len(a) - 1) + vb * vb / (len(b) - 1))
    se = math.sqrt(se2)
    half = float(t_half_width(se, df, confidence=confidence))
    p = float(2 * sps.t.sf(abs(d) / se, df))
    return Estimate(math.exp(d), math.exp(d - half), math.exp(d + half), p)


def student(old, new, confidence=CONFIDENCE):
    """Ratio of the geometric means new/old, with Student's t interval on the log values,
    their variance pooled over both sides.

    For runs of two builds interleaved on one machine: a change multiplies the times, which
    leaves their variance on the log scale alone, and both sides saw the same machine, so
    the variances are one. Welch's interval, which spends degrees of freedom on a difference
    that is not there, is wider for so few runs (by a fifth, in the median row of the A/A
    trials in docs/comparing.md).
    """
    a, b = np.log(np.asarray(old, float)), np.log(np.asarray(new, float))
    if len(a) < 2 or len(b) < 2:
        return Estimate(math.exp(b.mean() - a.mean()), None, None, None)
    d = float(b.mean() - a.mean())
    var, df = log_variance([old, new])
    se = math.sqrt(var * (1 / len(a) + 1 / len(b)))
    if se == 0:
        return Estimate(math.exp(d), math.exp(d), math.exp(d), 1.0 if d == 0 else 0.0)
    half = float(t_half_width(se, df, confidence=confidence))
    p = float(2 * sps.t.sf(abs(d) / se, df))
    return Estimate(math.exp(d), math.exp(d - half), math.exp(d + half), p)


@functools.lru_cache(maxsize=None)
def _u_counts(m, n):
    """How many of the C(m+n, m) arrangements give U = 0, 1, ..., m*n."""
    # f(m, n) = f(m-1, n) shifted by n + f(m, n-1): the largest value comes from the first
    # sample or from the second.
    table = [[None] * (n + 1) for _ in range(m + 1)]
    for i in range(m + 1):
        for j in range(n + 1):
            if i == 0 or j == 0:
                table[i][j] = np.ones(1)
                continue
            out = np.zeros(i * j + 1)
            a, b = table[i - 1][j], table[i][j - 1]
            out[j:j + len(a)] += a
            out[:len(b)] += b
            table[i][j] = out
    return table[m][n]


@functools.lru_cache(maxsize=None)
def _rank_depth(m, n, confidence):
    """k such that the k-th smallest and k-th largest of the m*n differences bound the
    interval (Moses); 0 when no interval at this level exists for such small samples."""
    tail = (1 - confidence) / 2
    if m * n <= EXACT_PAIRS:
        counts = _u_counts(m, n)
        cdf = np.cumsum(counts) / counts.sum()
        # P(U <= k - 1) <= tail: the largest such k.
        return int(np.searchsorted(cdf, tail * (1 + 1e-12), side="right"))
    z = float(sps.norm.ppf(1 - tail))
    k = m * n / 2 - z * math.sqrt(m * n * (m + n + 1) / 12)
    return max(0, int(math.floor(k)))


def _u_p_value(old, new):
    if len(set(old)) == 1 and set(old) == set(new):
        return 1.0
    method = "exact" if len(old) + len(new) <= EXACT_U_VALUES else "asymptotic"
    return float(sps.mannwhitneyu(old, new, alternative="two-sided", method=method).pvalue)


def hodges_lehmann(old, new, confidence=CONFIDENCE):
    """The Hodges-Lehmann shift of the log values as a ratio new/old, with the rank interval
    that goes with the Mann-Whitney U test (whose p it reports).

    Free of any assumption on the shape of the spread, and robust to the odd slow repeat;
    the repeats are taken as independent, which a run-wide shift breaks.
    """
    m, n = len(old), len(new)
    total = m * n
    k = _rank_depth(m, n, confidence)
    mid = [(total - 1) // 2, total // 2]
    if total <= SMALL_PAIRS:
        # Logs of one line per size make many tiny samples, for which NumPy costs more than
        # it saves.
        la, lb = [math.log(x) for x in old], [math.log(y) for y in new]
        part = sorted(y - x for y in lb for x in la)
    else:
        a, b = np.log(np.asarray(old, float)), np.log(np.asarray(new, float))
        wanted = sorted(set(mid + ([k - 1, total - k] if k >= 1 else [])))
        part = np.partition(np.subtract.outer(b, a).ravel(), wanted)
    shift = float(part[mid[0]] + part[mid[1]]) / 2
    p = _u_p_value(list(old), list(new)) if min(m, n) >= 2 else None
    if k < 1:
        return Estimate(math.exp(shift), None, None, p)
    return Estimate(math.exp(shift), math.exp(float(part[k - 1])),
                    math.exp(float(part[total - k])), p)


def benjamini_hochberg(p_values):
    """Adjusted p-values (q) that keep the expected share of false discoveries among the rows
    called at or below the level they are compared with."""
    p = np.asarray(p_values, float)
    k = len(p)
    if k == 0:
        return []
    order = np.argsort(p)
    scaled = p[order] * k / np.arange(1, k + 1)
    q = np.minimum.accumulate(scaled[::-1])[::-1]
    out = np.empty(k)
    out[order] = np.minimum(q, 1.0)
    return [float(x) for x in out]


def paired(old, new, confidence=CONFIDENCE):
    """Ratio new/old as the geometric mean of the pairs' ratios, with the t interval on the
    differences of the log values: what the members of a pair share (the machine's drift
    while they ran) cancels."""
    d = np.log(np.asarray(new, float)) - np.log(np.asarray(old, float))
    mean = float(d.mean())
    if len(d) < 2:
        return Estimate(math.exp(mean), None, None, None)
    sd = float(d.std(ddof=1))
    if sd == 0:
        return Estimate(math.exp(mean), math.exp(mean), math.exp(mean),
                        1.0 if mean == 0 else 0.0)
    se = sd / math.sqrt(len(d))
    half = float(t_half_width(se, len(d) - 1, confidence=confidence))
    p = float(2 * sps.t.sf(abs(mean) / se, len(d) - 1))
    return Estimate(math.exp(mean), math.exp(mean - half), math.exp(mean + half), p)


def detectable(low, high):
    """The smallest change an interval (low, high) of a ratio tells from none: its half-width
    on the log scale, as a fraction (0.10 for 10%); None without an interval."""
    if low is None or high is None or not low > 0:
        return None
    return math.expm1((math.log(high) - math.log(low)) / 2)


def log_variance(groups):
    """The variance of log values pooled over groups (each about its own mean) and its
    degrees of freedom; (None, 0) when no group has two values."""
    ss, df = 0.0, 0
    for g in groups:
        if len(g) < 2:
            continue
        x = np.log(np.asarray(g, float))
        ss += float(np.sum((x - x.mean()) ** 2))
        df += len(x) - 1
    return (ss / df, df) if df else (None, 0)


# Beyond this many runs a side the answer is "more than" it.
MOST_RUNS = 1000


def runs_needed(variance, change, pairs=False, confidence=CONFIDENCE, power=None):
    """Runs a side for a t interval on log times to be no wider than +-change (e.g. 0.10),
    given the variance of one run's log value (Kalibera and Jones: the variance between runs
    plus that within a run over its repeats); with pairs, the variance of a pair's log
    ratio. None when the variance is unknown, MOST_RUNS + 1 when even MOST_RUNS do not do.

    With power (e.g. 0.8): runs a side for the interval's upper end to stay below 1 + change
    in that share of comparisons where nothing changed, the estimate's own scatter counted
    (the sample size of a one-sided non-inferiority test); the half-width alone leaves it
    there only half the time."""
    if variance is None:
        return None
    target = math.log1p(change)
    for n in range(2, MOST_RUNS + 1):
        df = n - 1 if pairs else 2 * n - 2
        spread = math.sqrt(variance / n if pairs else 2 * variance / n)
        reach = t_half_width(spread, df, confidence=confidence)
        if power is not None:
            reach += float(sps.t.ppf(power, df)) * spread
        if reach <= target:
            return n
    return MOST_RUNS + 1


# The power of the calling rule is simulated with these many draws from one fixed seed, so
# that a report says the same every time it is made.
POWER_DRAWS = 4000
POWER_SEED = 39
# Past this many rows BH's level for one more row is taken as alpha / rows (the others all
# unchanged and none called, as in all but about alpha of such comparisons).
POWER_BH_ROWS = 200


@functools.lru_cache(maxsize=None)
def _draws(df):
    """Standard normal draws and sqrt(chi2_df / df), for the estimate and its spread; and
    sqrt(df / chi2_df), for the true spread given the one measured."""
    rng = np.random.default_rng((POWER_SEED, df))
    return (rng.standard_normal(POWER_DRAWS), np.sqrt(rng.chisquare(df, POWER_DRAWS) / df),
            np.sqrt(df / rng.chisquare(df, POWER_DRAWS)))


@functools.lru_cache(maxsize=None)
def _bh_critical(rows, alpha, df):
    """Per draw, the t a row's statistic must reach for Benjamini-Hochberg over `rows` rows
    to call it, the other rows unchanged: it is called when its p is at most
    alpha (1 + R) / rows, R the calls among the others at the levels alpha (j + 1) / rows."""
    if rows <= 1 or rows > POWER_BH_ROWS:
        level = np.full(POWER_DRAWS, alpha / max(rows, 1))
    else:
        rng = np.random.default_rng((POWER_SEED, rows))
        u = np.sort(rng.random((POWER_DRAWS, rows - 1)), axis=1)
        below = u <= alpha * np.arange(2, rows + 1) / rows
        # The step-up count: the last rank that is below its level.
        last = np.where(below.any(axis=1),
                        rows - 1 - np.argmax(below[:, ::-1], axis=1), 0)
        level = alpha * (1 + last) / rows
    return sps.t.isf(level / 2, df)


def called_share(variance, df, scale, change, threshold, rows, alpha):
    """The share of comparisons like this one in which a row whose time changed by the
    factor `change` is called slower by the report's rule (significant after BH over `rows`
    rows, the others unchanged; interval above 1; ratio above 1 + threshold).

    variance: of one unit's log value (a run's median, or a pair's ratio), with df degrees
    of freedom; scale: the standard error over the standard deviation (sqrt(1/m + 1/n), or
    sqrt(1/n) for pairs). None without a variance."""
    if variance is None or not variance > 0 or df < 1:
        return None
    z, s, truth = _draws(df)
    # The true variance is not known: each draw takes one the measured one allows (its
    # scaled inverse chi-square), so that few runs do not promise what their variance's
    # luck alone would give.
    sd = math.sqrt(variance) * scale * truth
    d = math.log(change) + sd * z
    called = (d >= _bh_critical(rows, alpha, df) * sd * s) & (d > math.log1p(threshold))
    return float(called.mean())


def change_called(variance, df, scale, threshold, rows, alpha, share=0.5):
    """The change (a factor) called slower in `share` of comparisons like this one; the same
    draws as called_share, so the two agree. None without a variance."""
    if variance is None or not variance > 0 or df < 1:
        return None
    lo, hi = 0.0, math.log1p(threshold) + 1.0
    while called_share(variance, df, scale, math.exp(hi), threshold, rows, alpha) < share:
        lo, hi = hi, 2 * hi
        if hi > 50:
            return math.inf
    for _ in range(30):
        mid = (lo + hi) / 2
        if called_share(variance, df, scale, math.exp(mid), threshold, rows, alpha) < share:
            lo = mid
        else:
            hi = mid
    return math.exp(hi)


def detectable_range(half, df, confidence=CONFIDENCE):
    """How much a detectable change (a half-width as a fraction) may vary: the half-width
    at the ends of the variance's own chi-square interval, as (low, high) fractions."""
    if half is None or df < 1:
        return None, None
    tail = (1 - confidence) / 2
    h = math.log1p(half)
    return (math.expm1(h * math.sqrt(df / sps.chi2.isf(tail, df))),
            math.expm1(h * math.sqrt(df / sps.chi2.ppf(tail, df))))


def gate_runs(variances, change, pairs=False, power=0.8, confidence=CONFIDENCE):
    """Runs a side (pairs, with pairs) for no row's interval to reach 1 + change in `power`
    of comparisons where nothing changed: every row at once, the rows taken as independent
    (runs that shift as a whole make them agree, so this errs high). Each row's chance is
    exact: its upper end stays below when a noncentral t exceeds the interval's quantile.
    None without variances; MOST_RUNS + 1 when even MOST_RUNS do not do."""
    v = np.asarray([x for x in variances if x is not None], float)
    if not len(v):
        return None
    target = math.log1p(change)
    v = v[v > 0]

    def chance(n):
        df = n - 1 if pairs else 2 * n - 2
        scale = math.sqrt(1 / n if pairs else 2 / n)
        if not len(v):
            return 1.0
        # Past 40 the chance is 1 to double precision, and SciPy's series falters.
        nc = np.minimum(target / (np.sqrt(v) * scale), 40.0)
        with warnings.catch_warnings():
            # SciPy warns of an inexact series at small df; its values agree with a
            # million-draw simulation to 0.001.
            warnings.simplefilter("ignore", RuntimeWarning)
            return float(np.prod(sps.nct.sf(t_critical(df, confidence), df, nc)))

    if chance(MOST_RUNS) < power:
        return MOST_RUNS + 1
    lo, hi = 1, MOST_RUNS      # chance(lo) < power <= chance(hi)
    if chance(2) >= power:
        return 2
    lo = 2
    while hi - lo > 1:
        mid = (lo + hi) // 2
        if chance(mid) >= power:
            hi = mid
        else:
            lo = mid
    return hi
