"""Intervals that hold at every look: the bound against the mixture it comes from, A/A trials
looked at after every pair, and a real change found within a budget."""

import math
import random
import unittest
from types import SimpleNamespace

import helpers  # noqa: F401  (puts the tools on the path)
from sortbench_report import estimators
from sortbench_report.models import comparison, sequential

ALPHA, THRESHOLD = 0.05, 0.05


def mixture(values, mu, tau2=sequential.TAU2, steps=4000):
    """The t-mixture martingale at mu, by quadrature over the scale s and the change theta,
    straight from its definition (the invariant's density ratio, mixed over N(0, tau2))."""
    y = [v - mu for v in values]
    n = len(y)
    norm = math.sqrt(sum(v * v for v in y))
    y = [v / norm for v in y]
    total = sum(y)
    top = bottom = 0.0
    s_max = 4 * math.sqrt(n) + 10
    for i in range(1, steps):
        s = s_max * i / steps
        base = (n - 1) * math.log(s) - s * s / 2
        bottom += math.exp(base)
        # theta on a grid wide enough for the prior and the likelihood.
        acc = 0.0
        for j in range(-200, 201):
            theta = j * 0.05
            acc += math.exp(theta * s * total - n * theta * theta / 2
                            - theta * theta / (2 * tau2)) * 0.05
        top += math.exp(base) * acc / math.sqrt(2 * math.pi * tau2)
    return top / bottom


def aa_trials(check, trials=300, rows=4, budget=30, sd=0.05, seed=11, first=3):
    """The share of A/A trials in which check (series, previous) calls some row slower or
    faster at some look; check returns (results, bounds) and the trial stops when all rows
    are decided."""
    rng = random.Random(seed)
    false = 0
    for _ in range(trials):
        series = {k: [] for k in range(rows)}
        previous = None
        for n in range(1, budget + 1):
            for values in series.values():
                values.append(rng.gauss(0, sd))
            if n < first:
                continue
            result, previous = check(series, previous)
            changes = [r["change"] for r in result.values()]
            if comparison.SLOWER in changes or comparison.FASTER in changes:
                false += 1
                break
            if all(sequential.decided(c) for c in changes):
                break
    return false / trials


def sequential_check(series, previous):
    result = sequential.look(series, ALPHA, THRESHOLD, previous)
    return result, {k: r["bounds"] for k, r in result.items()}


def fixed_check(series, previous):
    """A fixed-sample t interval read after every pair, as a user rerunning until
    significant would: what the sequence must do better than."""
    out = {}
    for k, values in series.items():
        n = len(values)
        mean = sum(values) / n
        sd = math.sqrt(sum((v - mean) ** 2 for v in values) / (n - 1))
        half = estimators.t_critical(n - 1) * sd / math.sqrt(n)
        ratio, low, high, change, note = sequential.verdict(mean, (mean - half, mean + half),
                                                            THRESHOLD)
        out[k] = {"change": change}
    return out, None


class BoundTest(unittest.TestCase):
    def test_bound_is_where_the_mixture_reaches_one_over_alpha(self):
        rng = random.Random(3)
        for n, alpha in ((6, 0.05), (12, 0.01)):
            with self.subTest(n=n, alpha=alpha):
                values = [rng.gauss(0.02, 0.04) for _ in range(n)]
                mean, low, high = sequential.interval(values, alpha)
                for edge in (low, high):
                    self.assertAlmostEqual(mixture(values, edge) * alpha, 1.0, delta=0.02)
                self.assertLess(mixture(values, mean), 1 / alpha)

    def test_too_few_pairs_give_no_interval(self):
        self.assertEqual(sequential.interval([0.1, 0.2, 0.1], ALPHA)[1:], (None, None))
        first = sequential.first_look(ALPHA)
        self.assertIsNone(sequential.radius_factor(first - 1, ALPHA))
        self.assertIsNotNone(sequential.radius_factor(first, ALPHA))
        # A smaller share of alpha, as with many rows, waits for more pairs.
        self.assertGreater(sequential.first_look(ALPHA / 33), first)
        # Pairs that agree exactly give a point.
        mean, low, high = sequential.interval([0.01] * 10, ALPHA)
        self.assertAlmostEqual(low, high)

    def test_running_intersection_and_verdicts(self):
        log = math.log
        for previous, current, expected in [
            (None, (0.1, 0.3), (0.1, 0.3)),
            ((None, None), (0.1, 0.3), (0.1, 0.3)),
            ((0.0, 0.2), (None, None), (0.0, 0.2)),
            ((0.0, 0.2), (0.1, 0.3), (0.1, 0.2)),
            ((0.0, 0.05), (0.1, 0.3), (0.1, 0.3)),   # disjoint: the current one
        ]:
            with self.subTest(previous=previous, current=current):
                self.assertEqual(sequential.intersect(previous, current), expected)
        for mean, bounds, change, note in [
            (log(1.10), (log(1.06), log(1.2)), comparison.SLOWER, None),
            (log(0.90), (log(0.8), log(0.94)), comparison.FASTER, None),
            (0.0, (log(0.97), log(1.03)), comparison.WITHIN, None),
            (log(1.03), (log(1.01), log(1.12)), comparison.UNCLEAR, comparison.SMALLER),
            (0.0, (log(0.9), log(1.1)), comparison.UNCLEAR, comparison.NOT_SIGNIFICANT),
            # An estimate outside the intersected interval is drawn back into it.
            (log(1.20), (log(1.01), log(1.04)), comparison.WITHIN, None),
            (0.1, (None, None), comparison.UNCLEAR, "no interval yet"),
        ]:
            with self.subTest(mean=mean, bounds=bounds):
                ratio, low, high, got, why = sequential.verdict(mean, bounds, THRESHOLD)
                self.assertEqual((got, why), (change, note))
                if low is not None:
                    self.assertTrue(low <= ratio <= high)

    def test_pair_log_ratios(self):
        def log(*lines):
            return SimpleNamespace(results=[SimpleNamespace(arrangement=a, method=m, size=n,
                                                            seconds=t)
                                            for a, m, n, t in lines])
        key, other = ("Random", "Heapsort", 1000), ("Sorted", "Heapsort", 1000)
        old = [log(("Random", "Heapsort", 1000, 1.0), ("Random", "Heapsort", 1000, 3.0)),
               log(("Random", "Heapsort", 1000, 2.0), ("Sorted", "Heapsort", 1000, 0.0))]
        new = [log(("Random", "Heapsort", 1000, 4.0)),
               log(("Random", "Heapsort", 1000, 2.0), ("Sorted", "Heapsort", 1000, 1.0))]
        got = sequential.pair_log_ratios(old, new, [key, other])
        # Medians per pair (2 against 4, then 2 against 2); a time of 0 is left out.
        self.assertEqual(got[key], [math.log(2.0), 0.0])
        self.assertEqual(got[other], [])


class TrialsTest(unittest.TestCase):
    def test_aa_false_calls_over_all_looks_stay_at_alpha(self):
        self.assertLessEqual(aa_trials(sequential_check), ALPHA)
        # The same trials read with a fixed-sample interval at every look call far more:
        # the trials can tell a rule that does not hold.
        self.assertGreater(aa_trials(fixed_check), 2 * ALPHA)

    def test_a_real_change_is_decided_within_the_budget(self):
        rng = random.Random(5)
        trials, budget, found, pairs = 200, 20, 0, []
        for _ in range(trials):
            series = {"changed": [], "same": []}
            previous = None
            for n in range(1, budget + 1):
                series["changed"].append(rng.gauss(math.log(1.10), 0.04))
                series["same"].append(rng.gauss(0, 0.04))
                if n < 3:
                    continue
                result = sequential.look(series, ALPHA, THRESHOLD, previous)
                previous = {k: r["bounds"] for k, r in result.items()}
                self.assertNotEqual(result["changed"]["change"], comparison.FASTER)
                if sequential.all_decided(result):
                    break
            if result["changed"]["change"] == comparison.SLOWER:
                found += 1
                pairs.append(n)
        self.assertGreaterEqual(found, 0.9 * trials)
        self.assertLess(sorted(pairs)[len(pairs) // 2], budget)


if __name__ == "__main__":
    unittest.main()
