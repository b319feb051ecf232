"""What a comparison can detect: the estimators it rests on against SciPy, the gate's three
outcomes, runs compared pair by pair, the runs' levels and the metadata runs carry."""

import json
import math
import random
import unittest

import numpy as np
from scipy import stats as sps

from helpers import TempDirCase, log, result
from sortbench_report import estimators
from sortbench_report.models import comparison

METHODS = ("Quicksort", "Heapsort", "Mergesort")
SIZES = (10000, 100000)


def run(seed, noise, level=1.0, scale=lambda m: 1.0, reps=3, row_scale=lambda m, n: 1.0):
    """One run's log text: every method on random input, times with log-normal noise of
    `noise`, the whole run at `level`; the counts of one array, as with one --seed."""
    rng = random.Random(seed)
    return log(*(result(m, "Random", n, 2 * n, 3 * n,
                        level * scale(m) * row_scale(m, n) * 1e-8 * n * (k + 2)
                        * math.exp(rng.gauss(0, noise)))
                 for _ in range(reps) for k, m in enumerate(METHODS) for n in SIZES))


class EstimatorTest(unittest.TestCase):
    def samples(self, seed, m=3, n=3, shift=0.1):
        rng = np.random.default_rng(seed)
        return np.exp(rng.normal(0, 0.05, m)), np.exp(rng.normal(shift, 0.05, n))

    def test_student_and_paired_against_scipy(self):
        # (estimator, SciPy's test of new against old shifted by a log ratio)
        cases = [(estimators.student,
                  lambda a, b, r: sps.ttest_ind(np.log(b), np.log(a) + r, equal_var=True)),
                 (estimators.paired, lambda a, b, r: sps.ttest_rel(np.log(b), np.log(a) + r))]
        for estimate, test in cases:
            for seed in range(3):
                with self.subTest(estimate.__name__, seed=seed):
                    a, b = self.samples(seed, 4, 4)
                    est = estimate(a, b)
                    self.assertAlmostEqual(est.p_value, test(a, b, 0).pvalue, places=12)
                    for bound in (est.low, est.high):
                        self.assertAlmostEqual(test(a, b, math.log(bound)).pvalue, 0.05,
                                               places=9)

    def test_detectable_and_runs_needed(self):
        self.assertAlmostEqual(estimators.detectable(1.0 / 1.1, 1.1), 0.1)
        self.assertIsNone(estimators.detectable(None, None))
        for var, pairs in ((0.01, False), (0.0004, False), (0.01, True)):
            with self.subTest(var=var, pairs=pairs):
                n = estimators.runs_needed(var, 0.10, pairs)

                def half(k):
                    df = k - 1 if pairs else 2 * k - 2
                    return sps.t.ppf(0.975, df) * math.sqrt(var * (1 if pairs else 2) / k)
                self.assertLessEqual(half(n), math.log(1.1))
                if n > 2:
                    self.assertGreater(half(n - 1), math.log(1.1))
        self.assertIsNone(estimators.runs_needed(None, 0.1))
        self.assertEqual(estimators.runs_needed(100.0, 0.1), estimators.MOST_RUNS + 1)


class GateTest(TempDirCase):
    def compare(self, old, new, *extra):
        for i, text in enumerate(old):
            self.write("old%d.txt" % i, text)
        for i, text in enumerate(new):
            self.write("new%d.txt" % i, text)
        return self.run_main("compare", *("old%d.txt" % i for i in range(len(old))), "--to",
                             *("new%d.txt" % i for i in range(len(new))),
                             "--fail-on-regression", *extra)

    def test_three_outcomes(self):
        heap = lambda m: 1.5 if m == "Heapsort" else 1.0  # noqa: E731
        # (case, old runs, new runs, status, text in the output)
        cases = [
            ("precise A/A: clear", [run(s, 0.002) for s in (1, 2, 3)],
             [run(s, 0.002) for s in (4, 5, 6)], 0, "holds 1"),
            ("noisy A/A: inconclusive", [run(s, 0.2) for s in (1, 2, 3)],
             [run(s, 0.2) for s in (4, 5, 6)], 5, "6 of 6 judged time rows allow a slowdown of 1.050"),
            ("one run a side: inconclusive", [run(1, 0.002)], [run(4, 0.002)], 5,
             "no interval: fewer than 3 runs a side"),
            ("Heapsort x1.5: regression", [run(s, 0.02) for s in (1, 2, 3)],
             [run(s, 0.02, scale=heap) for s in (4, 5, 6)], 3, "Heapsort Random 10000"),
        ]
        for name, old, new, status, text in cases:
            with self.subTest(name):
                got, out, err = self.compare(old, new)
                self.assertEqual(got, status, out + err)
                self.assertIn(text, out)
                if status == 5:
                    self.assertIn("inconclusive", err)
                for f in self.dir.iterdir():
                    f.unlink()

    def test_compact_view_lists_only_calls_and_all_lists_every_row(self):
        heap = lambda m: 1.5 if m == "Heapsort" else 1.0  # noqa: E731
        old = [run(s, 0.02) for s in (1, 2, 3)]
        new = [run(s, 0.02, scale=heap) for s in (4, 5, 6)]
        _, out, _ = self.compare(old, new)
        listed = [l.split()[0] for l in out.splitlines() if l.endswith("SLOWER")]
        self.assertEqual(listed, ["Heapsort", "Heapsort"])
        self.assertNotIn("Quicksort Random", out)
        self.assertRegex(out, r"geomean of 6 time rows\s+1\.\d{3}\s+[\d.]+-[\d.]+")
        self.assertIn("Only the calls and the rows that keep the gate from 0 are listed: 2 of 6 "
                      "time rows", out)
        _, full, _ = self.compare(old, new, "--all")
        self.assertEqual(full.count("Quicksort "), 2)
        self.assertIn("detectable", full)
        self.assertNotIn("Only the calls", full)


class OneDecisionTableTest(TempDirCase):
    def test_a_small_regression_never_clears_the_gate(self):
        # Heapsort 6-8.5% slower in each new run, the rest unchanged: whether the rows come
        # out slower or unclear, the gate must not be 0, paired or not.
        heap = [lambda m, f=f: f if m == "Heapsort" else 1.0 for f in (1.06, 1.073, 1.085)]
        for noise in (0.005, 0.02, 0.05):
            old = [parse_log(run(s, noise)) for s in (1, 2, 3)]
            new = [parse_log(run(s, noise, scale=heap[i])) for i, s in enumerate((4, 5, 6))]
            for paired in (False, True):
                with self.subTest(noise=noise, paired=paired):
                    cmp = comparison.compare(old, new, paired=paired)
                    self.assertNotEqual(cmp.gate(), 0)
                    heaps = [r for r in cmp.judged_times() if r.method == "Heapsort"]
                    if cmp.gate() == 5:
                        self.assertTrue(set(map(id, heaps)) <= set(map(id, cmp.blind())))
                    for r in heaps:
                        self.assertIsNotNone(r.blocks)

    def test_rows_that_hold_the_gate_are_listed_with_why(self):
        old = [run(s, 0.04) for s in (1, 2, 3)]
        new = [run(s, 0.04, scale=lambda m: 1.07 if m == "Heapsort" else 1.0)
               for s in (4, 5, 6)]
        for i, (a, b) in enumerate(zip(old, new)):
            self.write("old%d.txt" % i, a)
            self.write("new%d.txt" % i, b)
        status, out, err = self.run_main("compare", "old0.txt", "old1.txt", "old2.txt", "--to",
                                         "new0.txt", "new1.txt", "new2.txt",
                                         "--fail-on-regression")
        self.assertIn(status, (3, 5))
        listed = [l for l in out.splitlines() if l.startswith("Heapsort Random")]
        self.assertEqual(len(listed), 2, out)
        if status == 5:
            self.assertTrue(all("gate: its interval reaches 1.050" in l for l in listed))
        self.assertIn("allow a slowdown of 1.050 or more", out)
        # "~" is gone: no symbol stands for two verdicts.
        self.assertNotIn("~", out)

    def test_decision_table(self):
        t = 0.05
        # (ratio, low, high, significant, verdict, note)
        cases = [(1.10, 1.06, 1.14, True, "slower", None),
                 (1.10, 1.06, 1.14, False, "unclear", comparison.NOT_SIGNIFICANT),
                 (1.06, 1.01, 1.11, True, "slower", None),
                 (1.03, 1.01, 1.06, True, "unclear", comparison.SMALLER),
                 (1.02, 1.01, 1.04, True, "within", None),
                 (1.00, 0.953, 1.049, False, "within", None),
                 (1.00, 0.94, 1.06, False, "unclear", comparison.NOT_SIGNIFICANT),
                 (0.90, 0.86, 0.94, True, "faster", None),
                 # Faster is symmetric on the log scale: 1/1.05 = 0.952, not 0.95.
                 (0.951, 0.93, 0.97, True, "faster", None),
                 (0.953, 0.93, 0.97, True, "unclear", comparison.SMALLER)]
        for ratio, low, high, sig, verdict, note in cases:
            with self.subTest(ratio=ratio, low=low, high=high, significant=sig):
                self.assertEqual(comparison.decide(ratio, low, high, sig, t), (verdict, note))


class PairedTest(unittest.TestCase):
    def test_drift_common_to_a_pair_cancels(self):
        # The machine drifts between pairs (levels 1, 1.3, 0.8), both runs of a pair alike;
        # the new build is 10% slower throughout.
        levels = (1.0, 1.3, 0.8)
        old = [parse_log(run(i, 0.003, level)) for i, level in enumerate(levels)]
        new = [parse_log(run(10 + i, 0.003, level * 1.1)) for i, level in enumerate(levels)]
        unpaired = comparison.compare(old, new)
        paired = comparison.compare(old, new, paired=True)
        self.assertEqual({r.unit for r in paired.judged_times()}, {"pairs"})
        self.assertEqual({r.change for r in unpaired.judged_times()}, {"unclear"})
        self.assertEqual({r.change for r in paired.judged_times()}, {"slower"})
        u, p = unpaired.run_summary, paired.run_summary
        self.assertLess(math.log(p.high / p.low), math.log(u.high / u.low) / 10)
        self.assertAlmostEqual(p.ratio, 1.1, delta=0.01)
        self.assertEqual((unpaired.gate(), paired.gate()), (5, 3))
        # What the rows show is what their ratio divides: the geometric mean of run medians.
        row = paired.judged_times()[0]
        self.assertAlmostEqual(row.new / row.old, row.ratio)


class PairingChoiceTest(unittest.TestCase):
    def sides(self, pairs, drift, noise, seed=0):
        """Runs made in pairs: the machine's level drifts between pairs with a log sd of
        exactly `drift`, both runs of a pair alike, with `noise` in each repeat."""
        z = np.linspace(-1, 1, pairs)
        z = np.random.default_rng(seed).permutation(z / z.std(ddof=1))
        levels = [math.exp(drift * v) for v in z]
        old = [parse_log(run(100 * seed + i, noise, level)) for i, level in enumerate(levels)]
        new = [parse_log(run(100 * seed + 50 + i, noise, level))
               for i, level in enumerate(levels)]
        return old, new

    def test_pairs_are_read_as_pairs_only_where_their_drift_pays_for_the_freedom(self):
        # (pairs, drift between pairs, noise within a run, read paired)
        cases = [(3, 0.2, 0.003, True),
                 (3, 0.0, 0.02, False),
                 # 3 pairs give 2 degrees of freedom against 4, 10 give 9 against 18: some
                 # drift does not pay for the first; at 10 pairs a little more does.
                 (3, 0.005, 0.02, False),
                 (10, 0.015, 0.02, True),
                 (10, 0.0, 0.02, False)]
        for pairs, drift, noise, want in cases:
            for seed in range(3):
                with self.subTest(pairs=pairs, drift=drift, noise=noise, seed=seed):
                    old, new = self.sides(pairs, drift, noise, seed)
                    chosen, ratio, rows = comparison.choose_pairing(old, new)
                    self.assertEqual(chosen, want, ratio)
                    self.assertEqual(rows, 6)

    def test_the_choice_ignores_the_ratios(self):
        # A change is no drift: scaling the new side leaves the choice and its ratio alone.
        old, new = self.sides(5, 0.05, 0.02)
        slower = [parse_log(run(50 + i, 0.02, 1.0)) for i in range(5)]
        self.assertEqual(comparison.choose_pairing(old, new)[0], True)
        base = comparison.choose_pairing(old, slower)
        scaled = [parse_log(run(50 + i, 0.02, 1.3)) for i in range(5)]
        self.assertAlmostEqual(comparison.choose_pairing(old, scaled)[1], base[1], delta=0.01)

    def test_too_few_pairs_or_nothing_to_weigh_keep_the_recorded_pairs(self):
        old, new = self.sides(2, 0.0, 0.02)
        self.assertEqual(comparison.choose_pairing(old, new), (True, None, 0))
        old, new = self.sides(3, 0.0, 0.02)
        self.assertEqual(comparison.choose_pairing(old, new, floor=1e9), (True, None, 0))


class CallsTest(unittest.TestCase):
    """The power the report states against the share of real calls in comparisons made the
    same way: one repeat a run, so a run's log time has exactly the noise's variance."""
    NOISE = 0.03

    def comparisons(self, trials, runs, change=lambda m, n: 1.0):
        for trial in range(trials):
            old = [parse_log(run(1000 * trial + i, self.NOISE, reps=1)) for i in range(runs)]
            new = [parse_log(run(1000 * trial + 500 + i, self.NOISE, reps=1, row_scale=change))
                   for i in range(runs)]
            yield comparison.compare(old, new)

    def test_the_stated_share_of_calls_is_the_share_made(self):
        # One experiment 10% slower, the rest unchanged: how often it is called slower, and
        # what each comparison says of a 10% change in that row from its own variance.
        key = ("Heapsort", 10000)
        heap = lambda m, n: 1.10 if (m, n) == key else 1.0  # noqa: E731
        calls, stated = [], []
        for cmp in self.comparisons(200, 3, heap):
            row, = [r for r in cmp.judged_times() if (r.method, r.size) == key]
            calls.append(row.change == "slower")
            stated.append(row.power)
            self.assertEqual(cmp.run_summary.power_change, 1.10)
        self.assertAlmostEqual(sum(stated) / len(stated), sum(calls) / len(calls), delta=0.08)

    def test_the_runs_the_gate_needs_clear_it_with_no_change(self):
        cmp = next(self.comparisons(1, 3))
        need = cmp.run_summary.gate_runs
        self.assertGreaterEqual(need, comparison.MIN_RUNS)
        self.assertIn("about %d runs a side would do" % need, "".join(
            __import__("sortbench_report.render.phrases", fromlist=["x"]).blind_text(cmp)))
        cleared = [c.gate() == 0 for c in self.comparisons(40, need)]
        self.assertGreaterEqual(sum(cleared) / len(cleared), 0.6)

    def test_detectable_range_holds_the_detectable(self):
        cmp = next(self.comparisons(1, 3))
        for r in cmp.judged_times():
            self.assertLess(r.detectable_low, r.detectable)
            self.assertGreater(r.detectable_high, r.detectable)


class LevelsTest(unittest.TestCase):
    def test_outlying_run_is_named_and_a_shift_within_the_runs_spread_is_not_machine_wide(self):
        old = [parse_log(run(s, 0.01, level)) for s, level in ((1, 1.0), (2, 1.01), (3, 1.3))]
        new = [parse_log(run(s, 0.01)) for s in (4, 5, 6)]
        cmp = comparison.compare(old, new)
        s = cmp.run_summary
        self.assertEqual(s.outlier[:2], ("old", 2))
        self.assertAlmostEqual(s.outlier[2], 1.3 / 1.01, delta=0.02)
        self.assertAlmostEqual(s.levels[1][1], 1.0)
        # Every experiment moved the same way, but the runs' spread holds it.
        self.assertEqual(s.faster_side, s.rows)
        self.assertLess(s.low, 1)
        self.assertFalse(s.together)


def parse_log(text):
    from sortbench_report.models.log import parse_text
    return parse_text(text)


class MetadataTest(TempDirCase):
    def make(self, side, pair, text, **meta):
        folder = self.dir / ("%s%d" % (side, pair))
        folder.mkdir()
        (folder / "log.txt").write_text(text)
        data = {"runner": "sortbench-ab", "side": side, "pair": pair, "series": "s", "seed": 7,
                "host": "h",
                "cpu_model": "c", "kernel": "k", "script_sha256": "x", "cpu": 3}
        data.update(meta)
        (folder / "run.json").write_text(json.dumps(data))
        return "%s%d/log.txt" % (side, pair)

    def test_pairs_seed_and_differences_come_from_the_metadata(self):
        # Logs given out of pair order; one new count differs on random input, which only a
        # recorded common seed makes a CHANGED count.
        old = [self.make("old", p, run(p, 0.003, level)) for p, level in ((2, 1.3), (1, 1.0),
                                                                         (3, 0.8))]
        new = [self.make("new", p, run(p, 0.003, level * 1.1).replace(
            "Assignments:      20000", "Assignments:      %d" % (20000 + (p == 1))))
            for p, level in ((1, 1.0), (2, 1.3), (3, 0.8))]
        status, out, err = self.run_main("compare", *old, "--to", *new)
        self.assertEqual(status, 0, err)
        self.assertIn("the unit is the pair of runs", out)
        self.assertRegex(out, r"The runs were made in pairs; read pair by pair: over 6 time "
                         r"rows, the paired interval would be 0\.\d\d times as wide")
        self.assertIn("every run recorded seed 7", out)
        self.assertIn("CHANGED 20000 -> 20000/20001", out)
        self.assertIn("Runs (from their run.json): on h; c; k; seed 7; CPU 3", out)
        self.assertRegex(out, r"Heapsort Random 100000 .* SLOWER")
        # --unpaired: the drift between pairs is noise again.
        status, out, err = self.run_main("compare", *old, "--to", *new, "--unpaired")
        self.assertIn("the unit is the run (", out)
        self.assertNotIn("SLOWER", out)

    def test_pairs_without_drift_are_read_as_independent_runs_unless_forced(self):
        old = [self.make("old", p, run(p, 0.02)) for p in (1, 2, 3)]
        new = [self.make("new", p, run(10 + p, 0.02)) for p in (1, 2, 3)]
        # (extra arguments, unit, reading in the text, JSON's pairing "by")
        cases = [((), "runs", "read as independent runs: over 6 time rows, the paired "
                  "interval would be 1.", "data"),
                 (("--paired",), "pairs", "read pair by pair as --paired asks; over 6", "--paired"),
                 (("--unpaired",), "runs", "read as independent runs as --unpaired asks",
                  "--unpaired")]
        for extra, unit, text, by in cases:
            with self.subTest(extra=extra):
                status, out, err = self.run_main("compare", *old, "--to", *new, *extra,
                                                 "--json", "c.json")
                self.assertEqual(status, 0, err)
                self.assertIn(text, out)
                data = json.loads((self.dir / "c.json").read_text())
                self.assertEqual((data["unit"], data["pairing"]["by"],
                                  data["pairing"]["recorded"]), (unit, by, True))
                self.assertGreater(data["pairing"]["width_ratio"], 1)

    def test_differing_machines_seeds_and_scripts_are_warned_of(self):
        # (what differs, metadata of the new run, warning)
        cases = [("host", {"host": "other"}, "the runs differ in host (h, other)"),
                 ("seed", {"seed": 8}, "the runs record different seeds (7, 8): counts on random "
                  "input are judged as samples, whatever --same-seed says"),
                 ("script", {"script_sha256": "y"}, "the runs ran different scripts")]
        for name, meta, warning in cases:
            with self.subTest(name):
                for f in sorted(self.dir.rglob("*"), reverse=True):
                    f.rmdir() if f.is_dir() else f.unlink()
                old = self.make("old", 1, run(1, 0.01))
                new = self.make("new", 1, run(2, 0.01), **meta)
                status, out, err = self.run_main("compare", old, new, "--same-seed")
                self.assertIn("warning: " + warning, err)
                self.assertIn("Warning: " + warning, out)
        (self.dir / "new1" / "run.json").write_text("{not json")
        status, out, err = self.run_main("compare", old, new)
        self.assertEqual(status, 0)
        self.assertIn("new1/run.json is not JSON", err)
        # A report written there as run.json is no run's metadata: nothing of it is read.
        (self.dir / "new1" / "run.json").write_text(json.dumps({"host": "other", "seed": 8}))
        status, out, err = self.run_main("compare", old, new)
        self.assertEqual(status, 0)
        self.assertNotIn("differ", err)
        self.assertIn("1 of 2 logs have no run.json", err)


if __name__ == "__main__":
    unittest.main()
