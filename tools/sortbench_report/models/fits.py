"""Growth models of each measure: two-term families fitted by least squares on relative
error, set against the best pure power law c*n^k.

A count such as 0.87 n log2 n + 4 n has a local slope that moves with n, so no single c*f(n)
fits it and an interval on the slope misses n log2 n by a hair; a family with its lower-order
term fits it exactly. A family is named only when the data single it out; otherwise the
output says which families it cannot tell apart, or that none fits (n^1.70 is no family).
"""

import math
from dataclasses import dataclass, field

import numpy as np

from .. import labels
from ..estimators import t_critical, t_half_width

DEFAULT_TIME_FLOOR = labels.DEFAULT_TIME_FLOOR
MIN_FIT_SIZES = 3      # for the power law's exponent and its interval
MIN_MODEL_SIZES = 4    # to name a family: two coefficients and two degrees of freedom left
# A family is a real alternative when its leading term is significant and carries at least
# LEADING_SHARE of the fitted cost at the largest size; where none is, a family whose leading
# term carries LOWER_SHARE (a large lower-order term, as Heapsort's on sorted input has at
# these sizes) may still be named if it fits.
LEADING_SHARE = 0.5
LOWER_SHARE = 0.2
# Real alternatives that err less than CLEAR_FACTOR times the best one are tied with it.
CLEAR_FACTOR = 1.5
# The next family up from the power law's exponent (n log2 n for times at n^1.02) counts as
# one with a large lower term when its leading term carries RIVAL_SHARE of the cost; and when
# the power law grows faster than the best family's leading term, it ties with the best if it
# errs less than CLEAR_FACTOR times as much as the best or the power law: such times are n or
# n log2 n + b n, whichever way the noise falls.
RIVAL_SHARE = 0.1
# Against the power law c*n^k: a family erring at most POWER_FACTOR times as much as it is
# named; more than POWER_FAR times, no family fits; in between, a margin in which the two
# cannot be told apart (the verdict says so rather than flipping on noise). The power law's
# error counts as ERROR_FLOOR at least: times repeat to about a percent, and a family at
# 0.8% is no worse a fit than a power law at 0.4%.
POWER_FACTOR = 2.0
POWER_FAR = 4.0
ERROR_FLOOR = 0.01
# A family that errs more than NEAR_ERROR times as much as a power law whose exponent's
# interval reaches above the family's leading slope has that power law beside it.
NEAR_ERROR = 1.1
# Relative errors below this are rounding: exact counts fit a family to about 1e-15.
EXACT_ERROR = 1e-6

# name, leading term, lower-order term, the lower term's name in a formula
FAMILIES = (
    ("n", lambda n: n, lambda n: np.ones_like(n), ""),
    ("n log2 n", lambda n: n * np.log2(n), lambda n: n, "n"),
    ("n^2", lambda n: n * n, lambda n: n, "n"),
)
BY_SLOPE = tuple(f[0] for f in FAMILIES)
MODEL_NAMES = BY_SLOPE
LOWER_TERM = {f[0]: f[3] for f in FAMILIES}


@dataclass
class Family:
    """a*lead(n) + b*lower(n), least squares on (y - fit)/y."""
    a: float
    a_low: float      # the leading coefficient's 95% interval
    a_high: float
    b: float
    share: float      # the leading term's share of the fitted value at the largest size
    error: float      # root mean square relative deviation
    share_high: float = 0.0  # that share with a at the top of its interval
    slope: float = None      # the leading term's own exponent at these sizes (ln f on ln n)
    power_rejected: bool = True  # the family's fitted values add to the power law's (J test)

    @property
    def real(self):
        """The leading term is there: positive and significant."""
        return self.a_low > 0

    @property
    def possible(self):
        """The data allow the leading term a real share of the cost: a family that is not
        merely a lower one again (as n log2 n is with a = 0 on counts of exactly 4 n)."""
        return self.share_high >= LEADING_SHARE


@dataclass
class Fit:
    method: str
    arrangement: str
    measure: str
    verdict: str = None        # "named", "undecided" or "none"; None when there is no fit
    model: str = None          # the family named
    candidates: list = field(default_factory=list)  # undecided: slowest growth first
    c: float = None            # the named family's leading coefficient, with its interval
    c_low: float = None
    c_high: float = None
    lower: float = None        # and its lower-order coefficient
    error: float = None        # the named family's relative error
    exponent: float = None     # the power law c*n^k: slope of ln y against ln n
    exponent_low: float = None  # its 95% interval
    exponent_high: float = None
    power_error: float = None  # the power law's relative error
    largest: int = None        # the largest size used
    sizes_used: int = 0
    below_floor: int = 0       # time fits: sizes left out for a median below the floor
    unusable: int = 0          # sizes below 2 or with a value of 0, which logs cannot hold
    families: dict = field(default_factory=dict)  # name -> Family
    others: dict = field(default_factory=dict)    # name -> error of the families not named
    reason: str = None         # no fit made: "too few sizes" or "0 at every size"


def _lstsq(a, b):
    solution, *_ = np.linalg.lstsq(a, b, rcond=None)
    return solution


def _relative(x):
    return math.sqrt(float(np.mean(x * x)))


def fit_family(n, y, lead, lower):
    """One family by weighted least squares: every size weighs by its relative error."""
    k = len(n)
    x = np.column_stack([lead(n), lower(n)]) / y[:, None]
    target = np.ones(k)
    coef = _lstsq(x, target)
    r = target - x @ coef
    s2 = float(r @ r) / (k - 2) if k > 2 else math.inf
    cov = s2 * np.linalg.pinv(x.T @ x)
    half = float(t_half_width(math.sqrt(max(float(cov[0, 0]), 0.0)), max(k - 2, 1)))
    a, b = float(coef[0]), float(coef[1])
    f_top, g_top = float(lead(n[-1:])[0]), float(lower(n[-1:])[0])
    top, low_part = a * f_top, b * g_top
    share = top / (top + low_part) if top + low_part > 0 else 0.0
    top_high = (a + half) * f_top
    share_high = top_high / (top_high + abs(low_part)) if top_high > 0 else 0.0
    ln_n = np.log(n)
    slope = (float(np.polyfit(ln_n, np.log(lead(n)), 1)[0])
             if k > 1 and ln_n[-1] > ln_n[0] else None)
    return Family(a, a - half, a + half, b, share, _relative(r), share_high, slope)


def _steeper(family, exponent, at="estimate"):
    """Whether the power law's exponent (its estimate, or the low or high end of its
    interval) lies above the family's leading term's own slope at these sizes: the family then
    reaches that growth only by a lower term that cancels part of its leading one. A power law
    below the leading term's slope is what a positive lower-order term gives at finite sizes."""
    if exponent is None or family.slope is None or family.error <= EXACT_ERROR:
        return False
    return exponent[("estimate", "low", "high").index(at)] > family.slope


def power_rival(family, exponent, power_error):
    """The power law is a real alternative to a family when its exponent's whole interval lies
    above the family's slope and the family's fit does not reject it (J test), or when the
    interval reaches above that slope and the family fits worse than the power law. n^1.20
    (1.16 to 1.24) is not n log2 n (1.12 at 752 to 34008) less 3.5 n, although with 6% noise
    both fit within it. Heapsort's times on random input, n^1.09 (1.09 to 1.10) against
    n log2 n's 1.088 and fitted 1.6 to 2.2 times worse than the power law, have the power law
    beside n log2 n whichever side of 1.088 the interval's low end and of 5% the test fall."""
    if not _steeper(family, exponent, "high"):
        return False
    return ((_steeper(family, exponent, "low") and not family.power_rejected)
            or family.error > NEAR_ERROR * power_error)


def _last_t(x, target):
    """t statistic of the last column's coefficient in least squares of target on x."""
    x = x / np.linalg.norm(x, axis=0)
    coef = _lstsq(x, target)
    r = target - x @ coef
    dof = len(target) - x.shape[1]
    if dof < 1:
        return 0.0
    var = float(r @ r) / dof * float(np.linalg.pinv(x.T @ x)[-1, -1])
    return float(coef[-1]) / math.sqrt(var) if var > 0 else math.inf


def rejects_power(n, y, fitted, line):
    """Whether a family's fitted values explain what the power law leaves (a J test, Davidson
    and MacKinnon 1981): ln y on ln n, 1 and ln fitted; the power law is rejected when that
    last coefficient is significant at 5%."""
    if len(n) < 4 or np.any(fitted <= 0):
        return True   # a fit that goes below 0 is no rival's question: leave it to the errors
    x = np.column_stack([line, np.log(fitted)])
    return bool(abs(_last_t(x, np.log(y))) > t_critical(len(n) - 3))


def decide(families, power_error, sizes_used, exponent=None):
    """(verdict, model, candidates) from the fitted families, the power law's error and its
    exponent with its interval (estimate, low, high).

    verdict: "named" (one family), "undecided" (candidates, the real alternatives that fit
    about as well), "near" (model, which the power law fits about as well: these sizes
    cannot tell them apart) or "none" (no family comes near the power law)."""
    if sizes_used < MIN_MODEL_SIZES:
        return None, None, []
    def real(m, share):
        f = families[m]
        return f.real and f.share >= share
    power = max(power_error, ERROR_FLOOR)
    candidates = [m for m in BY_SLOPE if real(m, LEADING_SHARE)]
    up = None
    if exponent is not None:
        up = next((m for m in BY_SLOPE if families[m].slope is not None
                   and families[m].slope > exponent[0]), None)
    lower = [m for m in BY_SLOPE if m not in candidates
             and (real(m, LOWER_SHARE) or m == up and real(m, RIVAL_SHARE))
             and not _steeper(families[m], exponent, "low")]
    if not candidates:
        candidates = lower
    else:
        top = min(candidates, key=lambda m: families[m].error)
        if families[top].error > POWER_FACTOR * power:
            # No dominant family fits: one whose lower term is most of the cost at these
            # sizes may (n log2 n + b n with b large).
            candidates += lower
        elif _steeper(families[top], exponent, "low") and any(
                families[m].error < families[top].error for m in lower):
            # Nor does one that reaches the growth only by cancelling its leading term, where
            # a family with a large lower term fits better without: n - 50 against
            # n log2 n + 3 n on times at n^1.02 (1.01 to 1.03). Either may still tie.
            candidates = [m for m in candidates
                          if not _steeper(families[m], exponent, "low")] + lower
    if not candidates:
        return "none", None, []
    best = min(candidates, key=lambda m: families[m].error)
    error = families[best].error
    bar = max(CLEAR_FACTOR * error, EXACT_ERROR)
    # A rival is a real alternative: a family that fits about as well and whose leading
    # term the data allow a real share of the cost (significant or not). A better fit alone
    # does not make one: n^2 with 9% of the cost is n log2 n's curvature, not n^2. Nor is
    # the next family up one unless the power law outgrows the best family.
    if not _steeper(families[best], exponent):
        up = None
    up_bar = max(bar, CLEAR_FACTOR * power_error)
    tied = [m for m in BY_SLOPE if m == best or families[m].error < bar and (
        m in candidates or families[m].possible) or m == up and families[m].error < up_bar
        and families[m].share >= RIVAL_SHARE]
    against = error / power
    if error > EXACT_ERROR and against > POWER_FAR:
        return "none", None, []
    if len(tied) > 1:
        return "undecided", None, tied
    if error > EXACT_ERROR and against > POWER_FACTOR or power_rival(families[best], exponent,
                                                                     power):
        return "near", best, [best]
    return "named", best, [best]


def fit_points(sizes, values, floor=None):
    """Fit every family and the power law to (size, value); a Fit without its labels."""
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
    order = np.argsort(n[keep], kind="stable")
    n, y = n[keep][order], y[keep][order]
    result.sizes_used = len(n)
    if len(n) < MIN_FIT_SIZES:
        if len(values) and all(v == 0 for v in values):
            result.reason = "0 at every size"
        else:
            result.reason = "too few sizes"
        return result
    result.largest = int(n[-1])

    ln_n, ln_y = np.log(n), np.log(y)
    k = len(n)
    line = np.column_stack([ln_n, np.ones(k)])
    slope, intercept = _lstsq(line, ln_y)
    result.exponent = float(slope)
    r = ln_y - (slope * ln_n + intercept)
    sxx = float(np.sum((ln_n - ln_n.mean()) ** 2))
    half = (t_half_width(math.sqrt(float(np.sum(r * r)) / (k - 2)), k - 2, math.sqrt(sxx))
            if sxx > 0 else math.inf)
    result.exponent_low, result.exponent_high = slope - half, slope + half
    # The power law's error as the families' is measured: relative, not in logs.
    result.power_error = _relative(np.expm1(r))

    result.families = {}
    for name, lead, lower, _ in FAMILIES:
        f = result.families[name] = fit_family(n, y, lead, lower)
        f.power_rejected = rejects_power(n, y, f.a * lead(n) + f.b * lower(n), line)
    result.verdict, result.model, result.candidates = decide(
        result.families, result.power_error, k,
        (result.exponent, result.exponent_low, result.exponent_high))
    if result.model:
        f = result.families[result.model]
        result.c, result.c_low, result.c_high = f.a, f.a_low, f.a_high
        result.lower, result.error = f.b, f.error
    result.others = {name: f.error for name, f in result.families.items()
                     if name != result.model}
    return result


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
