"""Medians, the lower bound and the growth fits, on data whose answer is known."""

import math
import unittest

import numpy as np

from helpers import parse, result
from sortbench_report.models import fits, summary

SIZES = [10 ** k for k in range(2, 7)]


def nlogn(n):
    return n * math.log2(n)


def nlogn_slope(sizes):
    x = np.log(sizes)
    return float(np.polyfit(x, np.log([nlogn(n) for n in sizes]), 1)[0])


class ExactFitTest(unittest.TestCase):
    # (model, f, c): y = c*f(n) exactly must give back the model, c, no lower-order term and
    # the model's slope.
    CASES = [
        ("n log2 n", nlogn, 2.0),
        ("n", lambda n: n, 5.0),
        ("n^2", lambda n: n * n, 3.0),
        ("n log2 n", nlogn, 4.2e-9),
    ]

    def test_exact_data(self):
        for model, f, c in self.CASES:
            with self.subTest(model=model, c=c):
                fit = fits.fit_points(SIZES, [c * f(n) for n in SIZES])
                self.assertEqual((fit.verdict, fit.model), ("named", model))
                self.assertAlmostEqual(fit.c / c, 1, places=9)
                self.assertAlmostEqual(fit.c_low / c, 1, places=6)
                self.assertAlmostEqual(fit.c_high / c, 1, places=6)
                self.assertLess(abs(fit.lower) * (SIZES[-1] if model != "n" else 1),
                                1e-6 * c * f(SIZES[-1]))
                self.assertLess(fit.error, 1e-9)
                self.assertEqual(fit.sizes_used, len(SIZES))
                slope = {"n": 1.0, "n^2": 2.0, "n log2 n": nlogn_slope(SIZES)}[model]
                self.assertAlmostEqual(fit.exponent, slope, places=9)


class NoisyFitTest(unittest.TestCase):
    def noisy(self, f, c, sigma, seed, sizes):
        rng = np.random.default_rng(seed)
        return [c * f(n) * math.exp(rng.normal(0, sigma)) for n in sizes]

    def test_noise_keeps_model_and_covers_c(self):
        sizes = [int(10 ** (k / 2)) for k in range(6, 15)]
        cases = [("n log2 n", nlogn, 5e-9), ("n", lambda n: n, 7.0),
                 ("n^2", lambda n: float(n) * n, 0.5)]
        for model, f, c in cases:
            for seed in range(5):
                with self.subTest(model=model, seed=seed):
                    fit = fits.fit_points(sizes, self.noisy(f, c, 0.05, seed, sizes))
                    self.assertEqual(fit.model, model)
                    self.assertLess(fit.c_low, fit.c)
                    self.assertLess(fit.c, fit.c_high)
                    self.assertLess(abs(math.log(fit.c / c)), 0.25)
                    self.assertLess(fit.error, 0.1)


class FitRulesTest(unittest.TestCase):
    """A family is named when the data single it out; otherwise the output says which the
    data cannot tell apart, or that none fits."""
    RANGES = {"10^2-10^4": [int(10 ** (k / 4)) for k in range(8, 17)],
              "10^3-10^6": [int(10 ** (k / 3)) for k in range(9, 19)],
              "10^4-10^7": [int(10 ** (k / 2)) for k in range(8, 15)]}

    def fit(self, f, sizes, sigma=0.0, seed=0, floor=None):
        rng = np.random.default_rng(seed)
        return fits.fit_points(sizes, [f(n) * math.exp(rng.normal(0, sigma)) for n in sizes],
                               floor)

    def test_two_term_costs_are_named_with_their_lower_term(self):
        # (name, f, model, leading constant, lower-order constant)
        cases = [("0.87 n log2 n + 4 n", lambda n: 0.87 * nlogn(n) + 4 * n, "n log2 n", 0.87, 4),
                 ("n log2 n - 1.25 n", lambda n: nlogn(n) - 1.25 * n, "n log2 n", 1, -1.25),
                 ("n^2 + 100 n", lambda n: float(n) * n + 100 * n, "n^2", 1, 100),
                 ("2 n + 50", lambda n: 2 * n + 50, "n", 2, 50)]
        for name, f, model, a, b in cases:
            for span, sizes in self.RANGES.items():
                for sigma in (0, 0.01):
                    with self.subTest(name, sizes=span, noise=sigma):
                        fit = self.fit(f, sizes, sigma, seed=len(name))
                        self.assertEqual((fit.verdict, fit.model), ("named", model))
                        self.assertLess(abs(fit.c / a - 1), 0.05)
                        if sigma == 0:
                            self.assertAlmostEqual(fit.lower / b, 1, places=6)

    def test_powers_between_the_families_are_none(self):
        for k in (1.7, 1.9, 1.3):
            for span, sizes in self.RANGES.items():
                for sigma in (0, 0.01):
                    with self.subTest(k=k, sizes=span, noise=sigma):
                        fit = self.fit(lambda n: 3e-9 * n ** k, sizes, sigma)
                        self.assertEqual((fit.verdict, fit.model), ("none", None))
                        self.assertLess(fit.exponent_low, k + 0.02)
                        self.assertGreater(fit.exponent_high, k - 0.02)

    def test_what_the_data_cannot_tell_apart_and_too_few_sizes(self):
        sizes = [10 ** 4, 3 * 10 ** 4, 10 ** 5, 3 * 10 ** 5, 10 ** 6]
        fit = self.fit(lambda n: nlogn(n) + 20 * n, sizes, 0.05, seed=0)
        self.assertEqual((fit.verdict, fit.candidates), ("undecided", ["n", "n log2 n"]))
        self.assertIsNone(fit.model)
        self.assertEqual(fit.largest, 10 ** 6)
        # Three sizes give an exponent but name nothing: two coefficients need four.
        fit = self.fit(lambda n: 5.0 * n, sizes[:3])
        self.assertIsNone(fit.verdict)
        self.assertAlmostEqual(fit.exponent, 1.0)
        self.assertEqual(set(fit.others), set(fits.MODEL_NAMES))

    def test_rivals_must_be_real_alternatives_and_the_power_law_has_a_margin(self):
        def fam(error, share, share_high=None, real=True):
            return fits.Family(1.0, 0.5 if real else -0.5, 1.5, 0.0, share, error,
                               share if share_high is None else share_high)
        # (case, n, n log2 n, n^2, power law's error, (verdict, model, candidates)); the
        # figures are those of time fits of examples/scaling on this machine.
        cases = [
            ("n^2 with 7% of the cost fits better, yet is no rival",
             fam(0.024, 1.0), fam(0.019, 0.12, 0.21, real=False), fam(0.010, 0.07, 0.09),
             0.019, ("named", "n", ["n"])),
            ("a large lower term: n log2 n + b n with a quarter of the cost",
             fam(0.034, 1.0), fam(0.017, 0.29, 0.36), fam(0.020, 0.12, 0.16), 0.016,
             ("named", "n log2 n", ["n log2 n"])),
            ("the power law fits 1.55 times better: still n log2 n, not 'none'",
             fam(0.111, 1.0), fam(0.028, 0.99), fam(0.098, 0.39, 0.51), 0.018,
             ("named", "n log2 n", ["n log2 n"])),
            ("2.5 times better: in the margin, both are said",
             fam(0.111, 1.0), fam(0.045, 0.99), fam(0.098, 0.39, 0.51), 0.018,
             ("near", "n log2 n", ["n log2 n"])),
            ("no family near the power law", fam(0.2, 1.0), fam(0.15, 0.9), fam(0.1, 0.6),
             0.01, ("none", None, [])),
            ("a rival whose share may be real",
             fam(0.030, 1.0), fam(0.031, 0.45, 0.6, real=False), fam(0.2, 0.1), 0.03,
             ("undecided", None, ["n", "n log2 n"])),
        ]
        for name, n, nlgn, n2, power, expected in cases:
            with self.subTest(name):
                got = fits.decide({"n": n, "n log2 n": nlgn, "n^2": n2}, power, 8)
                self.assertEqual(got, expected)

    def test_the_cuts_have_margins(self):
        # Where the noise of one run moves a figure across a cut, the verdict says what the
        # sizes cannot tell apart, or stays; the figures are time fits of examples/scaling.
        slopes = {"n": 1.0, "n log2 n": 1.09, "n^2": 2.0}

        def fams(*rows):
            out = {}
            for m, (error, share, share_high, real) in zip(slopes, rows):
                out[m] = fits.Family(1.0, 0.5 if real else -0.5, 1.5, 0.0, share, error,
                                     share_high, slopes[m])
                out[m].power_rejected = True
            return out
        # (case, families, power law's error, exponent (estimate, low, high), expected)
        cases = [
            ("n - c outgrown by n^1.02 (1.01 to 1.03), n log2 n + b n fits: n log2 n",
             fams((0.034, 1.0, 1.0, True), (0.017, 0.3, 0.4, True), (0.012, 0.12, 0.16, True)),
             0.016, (1.02, 1.01, 1.03), ("named", "n log2 n", ["n log2 n"])),
            ("the same with n log2 n's term under a fifth of the cost",
             fams((0.024, 1.0, 1.0, True), (0.011, 0.19, 0.24, True), (0.010, 0.08, 0.11, True)),
             0.011, (1.014, 1.009, 1.019), ("named", "n log2 n", ["n log2 n"])),
            ("the same when n errs less than twice the power law",
             fams((0.026, 1.0, 1.0, True), (0.017, 0.3, 0.4, True), (0.012, 0.12, 0.16, True)),
             0.016, (1.02, 1.01, 1.03), ("named", "n log2 n", ["n log2 n"])),
            ("n^1.02 (0.98 to 1.06) and a small n log2 n share that fits as closely: both",
             fams((0.042, 1.0, 1.0, True), (0.054, 0.27, 0.45, False), (0.06, 0.06, 0.2, False)),
             0.055, (1.02, 0.98, 1.06), ("undecided", None, ["n", "n log2 n"])),
            ("the same when n fits twice as closely as both",
             fams((0.021, 1.0, 1.0, True), (0.043, 0.42, 0.45, False), (0.06, 0.09, 0.2, False)),
             0.044, (1.03, 0.996, 1.06), ("undecided", None, ["n", "n log2 n"])),
            ("below the power law's slope n stays n",
             fams((0.042, 1.0, 1.0, True), (0.054, 0.27, 0.45, False), (0.06, 0.06, 0.2, False)),
             0.055, (0.99, 0.95, 1.03), ("named", "n", ["n"])),
            ("n log2 n under n^1.09 (1.085 to 1.095), 1.5 times the power law's error: both",
             fams((0.12, 1.0, 1.0, True), (0.03, 1.01, 0.97, True), (0.09, 0.42, 0.52, True)),
             0.02, (1.09, 1.085, 1.095), ("near", "n log2 n", ["n log2 n"])),
            ("the power law's interval below n log2 n's slope: named", fams(
                (0.12, 1.0, 1.0, True), (0.03, 0.95, 0.97, True), (0.09, 0.42, 0.52, True)),
             0.02, (1.08, 1.075, 1.085), ("named", "n log2 n", ["n log2 n"])),
            ("0.9% against a power law at 0.4% is a fit",
             fams((0.07, 1.0, 1.0, True), (0.009, 0.87, 0.88, True), (0.066, 0.29, 0.39, True)),
             0.004, (1.07, 1.068, 1.074), ("named", "n log2 n", ["n log2 n"])),
        ]
        for name, families, power, exponent, expected in cases:
            with self.subTest(name):
                self.assertEqual(fits.decide(families, power, 8, exponent), expected)

    def test_a_steeper_power_law_the_family_cannot_reject_is_a_rival(self):
        # n^1.2 with 6% noise at 752 to 34008: n log2 n - 3.5 n fits within the noise, yet
        # only by cancelling a third of its leading term; the power law is the other answer.
        sizes = [int(round(752 * (34008 / 752) ** (i / 7))) for i in range(8)]
        for seed in range(16):
            with self.subTest(seed=seed):
                fit = self.fit(lambda n: n ** 1.2, sizes, 0.06, seed)
                self.assertNotEqual(fit.verdict, "named")
        # Counts whose lower term is positive grow slower than their leading term at finite
        # sizes: a power law below n log2 n's own slope is no rival, and they stay named.
        fit = self.fit(lambda n: 1.39 * nlogn(n) + 3 * n, self.RANGES["10^3-10^6"], 0.02, 3)
        self.assertEqual((fit.verdict, fit.model), ("named", "n log2 n"))

    def test_noise_at_the_floor_names_no_model(self):
        # Times at the clock's resolution are left out; what is left is flat noise just
        # above the floor, which grows like no model.
        sizes = [m * 10 ** k for k in range(2, 6) for m in (1, 2, 5)] + [10 ** 6]
        rng = np.random.default_rng(1)
        values = [1e-6 * rng.integers(1, 4) for n in sizes[:6]]
        values += [1.5e-4 * math.exp(rng.normal(0, 0.1)) for n in sizes[6:]]
        fit = fits.fit_points(sizes, values, floor=1e-4)
        self.assertEqual(fit.below_floor, 6)
        self.assertEqual(fit.verdict, "none")
        self.assertLess(fit.exponent_low, 0.5)


class FloorAndTooFewTest(unittest.TestCase):
    def test_sizes_below_the_floor_are_left_out_and_counted(self):
        # The small sizes sit at the clock's resolution; with them the fit would be wrong.
        values = [0.000001, 0.000002, 2e-9 * nlogn(10 ** 4), 2e-9 * nlogn(10 ** 5),
                  2e-9 * nlogn(10 ** 6)]
        fit = fits.fit_points(SIZES, values, floor=1e-4)
        self.assertEqual((fit.below_floor, fit.sizes_used), (2, 3))
        self.assertAlmostEqual(fit.exponent, nlogn_slope(SIZES[2:]), places=6)

    def test_no_fit(self):
        cases = [
            ("two sizes", [100, 1000], [5, 50], None, "too few sizes", 0, 0),
            ("floor leaves two", SIZES, [0, 1e-5, 9.9e-5, 1e-3, 1e-2], 1e-4,
             "too few sizes", 3, 0),
            ("0 at every size", SIZES, [0] * 5, 1e-4, "0 at every size", 5, 0),
            ("n = 1 and zeros are unusable", [1, 2, 4, 8], [0, 0, 8, 24], None,
             "too few sizes", 0, 2),
        ]
        for name, sizes, values, floor, reason, below, unusable in cases:
            with self.subTest(name):
                fit = fits.fit_points(sizes, values, floor)
                self.assertIsNone(fit.model)
                self.assertEqual(fit.reason, reason)
                self.assertEqual((fit.below_floor, fit.unusable), (below, unusable))


class SummaryTest(unittest.TestCase):
    def test_medians_spread_and_order(self):
        log = parse(
            result("Mergesort", "Inverted", 8, 40, 15, 0.0),
            result("QuicksortO", "Almost Sorted", 16, 48, 96, 0.128),
            result("QuicksortO", "Almost Sorted", 16, 32, 100, 0.032),
            result("QuicksortO", "Almost Sorted", 16, 20, 90, 0.064),
            result("QuicksortO", "Almost Sorted", 4, 1, 2, 0.000002),
            result("QuicksortO", "Almost Sorted", 4, 2, 4, 0.000001),
            result("Heapsort", "Almost Sorted", 4, 5, 6, 0.0),
        )
        groups = summary.summarise(log.results)
        self.assertEqual([(g.arrangement, g.method) for g in groups],
                         [("Almost Sorted", "QuicksortO"), ("Almost Sorted", "Heapsort"),
                          ("Inverted", "Mergesort")])
        q = groups[0]
        self.assertEqual(q.sizes, [4, 16])
        self.assertEqual([r.reps for r in q.rows], [2, 3])
        self.assertEqual(q.column("median", "assignments"), [1.5, 32])
        self.assertEqual(q.column("median", "seconds"), [0.0000015, 0.064])
        self.assertEqual(q.column("minimum", "seconds"), [0.000001, 0.032])
        self.assertEqual(q.column("maximum", "comparisons"), [4, 100])

    def test_comparisons_against_log2_factorial(self):
        self.assertIsNone(summary.per_bound(0, 1))
        self.assertAlmostEqual(summary.per_bound(1, 2), 1.0)     # log2 2! = 1
        self.assertAlmostEqual(summary.per_bound(3, 3), 3 / math.log2(6))
        self.assertAlmostEqual(summary.log2_factorial(10), math.log2(3628800))
        # Large n through lgamma, not a product: Stirling's n log2 n - n log2 e.
        n = 10 ** 9
        self.assertAlmostEqual(summary.log2_factorial(n) / (n * math.log2(n / math.e)), 1,
                               places=6)


if __name__ == "__main__":
    unittest.main()
