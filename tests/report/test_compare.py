"""Comparing runs: the statistics against SciPy, verdicts on fixture logs (one and several
runs per side), incomplete logs, and the exit statuses a CI gate relies on."""

import json
import math
import random
import unittest

import numpy as np
from scipy import stats as sps

from helpers import TempDirCase, log, parse, result
from sortbench_report import estimators, labels
from sortbench_report.models import comparison

JITTER = (1.00, 1.02, 0.99, 1.01, 0.98)


def lines(method, arr, n, seconds, reps=5, a=100, c=200, scale=1.0, jitter=JITTER):
    return [result(method, arr, n, a, c, seconds * scale * jitter[i % len(jitter)])
            for i in range(reps)]


def noisy_run(seed, scale=lambda method: 1.0, reps=6, sizes=(10000, 100000)):
    """One run of every method on random input: times with 2% noise, counts fixed."""
    rng = random.Random(seed)
    return log(*(result(m, "Random", n, 2 * n, 3 * n,
                        scale(m) * 1e-8 * n * (k + 1) * math.exp(rng.gauss(0, 0.02)))
                 for _ in range(reps) for k, m in enumerate(labels.METHODS) for n in sizes))


def rows_by(cmp, measure):
    return {(r.method, r.arrangement, r.size): r for r in cmp.rows if r.measure == measure}


class StatisticsTest(unittest.TestCase):
    """The intervals are checked by inverting SciPy's tests: a shift just inside the interval
    must not be rejected at 5%, one just outside must."""

    def samples(self, m, n, shift, seed):
        rng = np.random.default_rng(seed)
        return np.exp(rng.normal(0, 0.05, m)), np.exp(rng.normal(shift, 0.05, n))

    def test_welch_against_scipy(self):
        for m, n, shift in [(3, 3, 0.1), (3, 5, 0.0), (6, 4, -0.2)]:
            with self.subTest(m=m, n=n):
                a, b = self.samples(m, n, shift, m * n)
                est = estimators.welch(a, b)
                la, lb = np.log(a), np.log(b)
                self.assertAlmostEqual(est.p_value, sps.ttest_ind(lb, la, equal_var=False)
                                       .pvalue, places=12)
                for bound in (est.low, est.high):
                    p = sps.ttest_ind(lb, la + math.log(bound), equal_var=False).pvalue
                    self.assertAlmostEqual(p, 0.05, places=9)
                self.assertAlmostEqual(est.ratio, math.exp(lb.mean() - la.mean()))

    def test_rank_interval_against_scipy(self):
        for m, n, shift in [(8, 9, 0.1), (5, 5, 0.0), (12, 15, -0.05)]:
            with self.subTest(m=m, n=n):
                a, b = self.samples(m, n, shift, m + n)
                est = estimators.hodges_lehmann(a, b)
                self.assertAlmostEqual(est.p_value, sps.mannwhitneyu(
                    a, b, method="exact" if m + n <= 20 else "asymptotic").pvalue)
                for bound, inward in ((est.low, 1.001), (est.high, 0.999)):
                    inside = sps.mannwhitneyu(a * bound * inward, b, method="exact").pvalue
                    outside = sps.mannwhitneyu(a * bound / inward, b, method="exact").pvalue
                    self.assertGreater(inside, 0.05)
                    self.assertLessEqual(outside, 0.05)

    def test_small_samples_have_no_interval(self):
        # 3 against 3 cannot reach 95% with ranks; 1 against 1 cannot even with t.
        self.assertIsNone(estimators.hodges_lehmann([1, 2, 3], [4, 5, 6]).low)
        self.assertIsNotNone(estimators.hodges_lehmann([1, 2, 3, 4], [5, 6, 7, 8]).low)
        self.assertIsNone(estimators.welch([1.0], [2.0]).low)

    def test_benjamini_hochberg(self):
        q = estimators.benjamini_hochberg([0.01, 0.04, 0.03, 0.5])
        np.testing.assert_allclose(q, [0.04, 0.04 * 4 / 3, 0.04 * 4 / 3, 0.5])


class VerdictTest(unittest.TestCase):
    def test_run_wide_shift_is_noise_with_three_runs(self):
        # One old run is 10% slower as a whole: with the run as the unit nothing is called.
        old = [parse_text(noisy_run(1, lambda m: 1.1)), parse_text(noisy_run(2)),
               parse_text(noisy_run(3))]
        new = [parse_text(noisy_run(s)) for s in (4, 5, 6)]
        cmp = comparison.compare(old, new)
        times = list(rows_by(cmp, "seconds").values())
        self.assertEqual({r.unit for r in cmp.judged_times()}, {"runs"})
        self.assertEqual([r for r in times if r.change in ("slower", "faster")], [])
        s = cmp.run_summary
        self.assertLess(s.low, 1)
        self.assertGreater(s.high, 1)
        # The same shifted run against one other, repeats as the unit: it reads as a change
        # of every experiment, and the summary, which has no interval over runs to decide
        # on, neither vouches for it nor calls it machine-wide.
        one = comparison.compare(old[:1], new[:1])
        self.assertGreater(sum(r.change == "faster" for r in rows_by(one, "seconds").values()),
                           6)
        self.assertIsNone(one.run_summary.low)
        self.assertFalse(one.run_summary.together)
        self.assertTrue(one.inconclusive())

    def test_real_difference_is_found(self):
        slower = lambda m: 1.2 if m == "Heapsort" else 1.0  # noqa: E731
        old = [parse_text(noisy_run(s)) for s in (1, 2, 3)]
        new = [parse_text(noisy_run(s, slower)) for s in (4, 5, 6)]
        cmp = comparison.compare(old, new)
        for key, r in rows_by(cmp, "seconds").items():
            with self.subTest(key):
                if key[0] == "Heapsort":
                    self.assertEqual(r.change, "slower")
                    self.assertGreater(r.low, 1.05)
                    self.assertLess(r.low, 1.2)
                    self.assertGreater(r.high, 1.2)
                else:
                    self.assertNotIn(r.change, ("slower", "faster"))
        self.assertFalse(cmp.run_summary.together)

    def test_moved_together_means_alike_in_size(self):
        # (case, scale of the new runs, warned): every row 1% slower and one 25% slower
        # agree in sign but not in size; a shift of every method alike is the machine's.
        cases = [("all alike", lambda m: 1.08, True),
                 ("one much more", lambda m: 1.25 if m == "Heapsort" else 1.01, False)]
        old = [parse_text(noisy_run(s)) for s in (1, 2, 3)]
        for name, scale, warned in cases:
            with self.subTest(name):
                new = [parse_text(noisy_run(s, scale)) for s in (4, 5, 6)]
                s = comparison.compare(old, new).run_summary
                self.assertGreater(s.low, 1)
                self.assertGreaterEqual(s.slower_side, 0.75 * s.rows)
                self.assertEqual(s.together, warned)

    def test_false_discoveries_are_controlled_over_the_rows(self):
        # Three runs a side, one line each: 1.2x slower with p = 0.016 is a call on its own,
        # but not among ten unchanged experiments (q = 11 * 0.016).
        old = [[result("Heapsort", "Random", 100000, 1, 1, 0.01 * f)] for f in (0.96, 1, 1.04)]
        new = [[result("Heapsort", "Random", 100000, 1, 1, 0.01 * f)] for f in (1.12, 1.2, 1.28)]
        same = [result("Quicksort", "Random", 1000 * (k + 1), 1, 1, 0.01) for k in range(10)]
        for others, expected in (([], ("slower", None)),
                                 (same, ("unclear", "not significant over all rows"))):
            with self.subTest(others=len(others)):
                cmp = comparison.compare([parse(*run, *others) for run in old],
                                      [parse(*run, *others) for run in new])
                row = rows_by(cmp, "seconds")[("Heapsort", "Random", 100000)]
                self.assertEqual((row.change, row.note), expected)
                self.assertGreater(row.low, 1.05)
                self.assertAlmostEqual(row.q_value, row.p_value * (len(others) + 1))

    # (case, old lines, new lines, measure, expected (change, note))
    CASES = [
        ("same", lines("Heapsort", "Random", 1000, 0.010, reps=10),
         lines("Heapsort", "Random", 1000, 0.0101, reps=10), "seconds", ("within", None)),
        ("1.5x slower", lines("Heapsort", "Random", 1000, 0.010),
         lines("Heapsort", "Random", 1000, 0.010, scale=1.5), "seconds", ("slower", None)),
        ("2x faster", lines("Heapsort", "Random", 1000, 0.010),
         lines("Heapsort", "Random", 1000, 0.010, scale=0.5), "seconds", ("faster", None)),
        ("interval crosses the threshold", lines("Heapsort", "Random", 1000, 0.010),
         lines("Heapsort", "Random", 1000, 0.010, scale=1.045), "seconds",
         ("unclear", "significant, smaller than the threshold")),
        ("3 repeats give no interval, even at 2x",
         lines("Heapsort", "Random", 1000, 0.010, reps=3),
         lines("Heapsort", "Random", 1000, 0.010, reps=3, scale=2), "seconds",
         ("unclear", "too few repeats")),
        ("times at the clock's resolution", lines("Heapsort", "Random", 10, 0.0, reps=5),
         lines("Heapsort", "Random", 10, 0.000001, reps=5), "seconds",
         ("unclear", "below the time floor")),
        ("one count changed on sorted input", lines("Quicksort", "Sorted", 10, 0.01, c=67),
         lines("Quicksort", "Sorted", 10, 0.01, c=68), "comparisons", ("slower", None)),
        ("exact count unchanged", lines("Quicksort", "Inverted", 10, 0.01, c=68),
         lines("Quicksort", "Inverted", 10, 0.01, c=68), "comparisons", ("same", None)),
        # Unseeded random arrays differ between runs, so their counts are judged by spread.
        ("random counts differ", lines("Quicksort", "Random", 10, 0.01, c=67),
         lines("Quicksort", "Random", 10, 0.01, c=75), "comparisons", ("slower", None)),
    ]

    def test_verdicts(self):
        for name, old, new, measure, expected in self.CASES:
            with self.subTest(name):
                cmp = comparison.compare(parse(*old), parse(*new))
                (row,) = rows_by(cmp, measure).values()
                self.assertEqual((row.change, row.note), expected)
                for x in (row.ratio, row.low, row.high):
                    self.assertTrue(x is None or math.isfinite(x), row)
                if row.change in ("slower", "faster") and not row.exact:
                    self.assertTrue(row.low > 1.05 or row.high < 0.95, row)
                regression = expected[0] == "slower" and (measure == "seconds" or row.exact)
                self.assertEqual(bool(cmp.regressions()), regression)

    def test_threshold(self):
        old = parse(*lines("Mergesort", "Random", 100, 0.010))
        new = parse(*lines("Mergesort", "Random", 100, 0.010, scale=1.15))
        row = rows_by(comparison.compare(old, new), "seconds")[("Mergesort", "Random", 100)]
        self.assertAlmostEqual(row.ratio, 1.15)
        self.assertEqual(row.change, "slower")
        row = rows_by(comparison.compare(old, new, threshold=0.20),
                      "seconds")[("Mergesort", "Random", 100)]
        self.assertEqual(row.change, "within")

    def test_same_seed_makes_random_counts_exact(self):
        old = parse(*lines("Quicksort", "Random", 10, 0.01, c=67),
                    *lines("Quicksort", "Almost Sorted", 10, 0.01, c=30))
        new = parse(*lines("Quicksort", "Random", 10, 0.01, c=67),
                    *lines("Quicksort", "Almost Sorted", 10, 0.01, c=31))
        cmp = comparison.compare(old, new, same_seed=True)
        rows = rows_by(cmp, "comparisons")
        self.assertEqual(rows[("Quicksort", "Random", 10)].changed, False)
        self.assertEqual(rows[("Quicksort", "Almost Sorted", 10)].changed, True)
        self.assertTrue(cmp.regressions())

    def test_experiments_in_one_log_only_are_listed(self):
        both = lines("Heapsort", "Random", 1000, 0.01)
        old = parse(*both, *lines("Heapsort", "Sorted", 1000, 0.01))
        new = parse(*both, *lines("MergesortO", "Inverted", 50, 0.01),
                    *lines("Heapsort", "Random", 2000, 0.02))
        cmp = comparison.compare(old, new)
        self.assertEqual(cmp.only_old, [("Sorted", "Heapsort", 1000)])
        self.assertEqual(cmp.only_new, [("Random", "Heapsort", 2000),
                                        ("Inverted", "MergesortO", 50)])
        self.assertEqual({(r.arrangement, r.size) for r in cmp.rows}, {("Random", 1000)})


def parse_text(text):
    from sortbench_report.models import log as logparse
    return logparse.parse_text(text)


class CompareCommandTest(TempDirCase):
    OLD = lines("Quicksort", "Sorted", 1000, 0.01, c=12075) + \
        lines("Heapsort", "Random", 1000, 0.02) + lines("Mergesort", "Random", 10, 0.001)

    def run_compare(self, new, *extra, old=None):
        self.write("old.txt", log(*(old or self.OLD)))
        self.write("new.txt", new if isinstance(new, str) else log(*new))
        return self.run_main("--compare", "old.txt", "new.txt", *extra)

    def test_exit_status_with_fail_on_regression(self):
        slower = lines("Quicksort", "Sorted", 1000, 0.01, c=12075) + \
            lines("Heapsort", "Random", 1000, 0.02, scale=1.5)
        count = lines("Quicksort", "Sorted", 1000, 0.01, c=12076) + \
            lines("Heapsort", "Random", 1000, 0.02)
        faster = lines("Quicksort", "Sorted", 1000, 0.005, c=12075) + \
            lines("Heapsort", "Random", 1000, 0.02)
        nothing_shared = lines("HeapsortO", "Inverted", 1000, 0.02)
        cut = log(*self.OLD)[:-3]
        # One run a side has no interval over runs: nothing slower is inconclusive (5).
        for name, new, status in [("time slower", slower, 3), ("count changed", count, 3),
                                  ("faster only", faster, 5), ("same", self.OLD, 5),
                                  ("no experiment in common", nothing_shared, 4),
                                  ("new log cut short", cut, 4)]:
            with self.subTest(name):
                self.assertEqual(self.run_compare(new, "--fail-on-regression")[0], status)
                self.assertEqual(self.run_compare(new)[0], 0)

    def test_runs_ended_early_are_named(self):
        good = log(*self.OLD)
        for ending in ("internal error - vector not sorted - position 17",
                       "Not enough memory to sort", "File Invalid", "File can't be read"):
            with self.subTest(ending):
                status, out, err = self.run_compare(good + ending + "\n", "--json", "c.json",
                                                    "--fail-on-regression")
                self.assertEqual(status, 4)
                line = len(good.splitlines()) + 1
                self.assertIn("warning: new.txt: the run ended at line %d with \"%s\"" % (
                    line, ending), err)
                self.assertIn("INCOMPLETE", out)
                data = json.loads((self.dir / "c.json").read_text())
                self.assertEqual(data["complete"], False)
                (new_log,) = data["new"]["logs"]
                self.assertEqual((new_log["complete"], new_log["ended_by"],
                                  new_log["ended_line"]), (False, ending, line))
                self.assertEqual(data["old"]["logs"][0]["complete"], True)
        # A single log's report says so too, and still shows what is there.
        self.write("log.txt", good[:-20])
        status, out, err = self.run_main("log.txt", "--json", "one.json")
        self.assertEqual(status, 0)
        self.assertIn("log.txt: line %d is cut in mid-line" % len(good.splitlines()), err)
        self.assertIn("== Random ==", out)
        data = json.loads((self.dir / "one.json").read_text())
        self.assertEqual((data["complete"], data["ended_by"]), (False, "cut in mid-line"))

    def test_text_and_json(self):
        new = lines("Quicksort", "Sorted", 1000, 0.01, c=12076) + \
            lines("Heapsort", "Random", 1000, 0.02, scale=1.5)
        status, out, err = self.run_compare(new, "--json", "cmp.json", "--markdown", "cmp.md")
        self.assertEqual(status, 0, err)
        self.assertIn("CHANGED 12075 -> 12076", out)
        # The compact view: the calls only, each side's time with its spread.
        self.assertRegex(out, r"Heapsort Random 1000\s+20\.0 ms \u00b11\.6%\s+30\.0 ms "
                              r"\u00b11\.6%\s+1\.500\s+1\.456-1\.545\s+p=0\.008\s+SLOWER")
        self.assertRegex(out, r"Quicksort Sorted 1000 comparisons\s+12075\s+12076")
        self.assertNotIn("Quicksort Sorted 1000 ", out.split("experiment")[1].replace(
            "Quicksort Sorted 1000 comparisons", ""))
        _, full, _ = self.run_compare(new, "--all")
        self.assertRegex(full, r"Heapsort\s+1000\s+1/1\s+5/5\s+20\.0 ms \u00b11\.6%\s+"
                               r"30\.0 ms \u00b11\.6%\s+1\.500\s+1\.456-1\.545\s+p=0\.008"
                               r"\s+0\.016\s+\u00d7/\u00f71\.030\s+SLOWER")
        self.assertRegex(full, r"Quicksort\s+1000\s+1/1\s+5/5.*within")
        self.assertIn("a shift of the whole machine between the runs cannot be told from a "
                      "change", out)
        self.assertIn("Only in the old logs (1 experiment):\n  Mergesort Random 10", out)
        self.assertIn("1 slower, 0 faster, 1 within, 0 unclear in time; 1 exact count changed; "
                      "1 only in old, 0 only in new", out)

        data = json.loads((self.dir / "cmp.json").read_text())
        self.assertTrue(data["regression"])
        self.assertEqual((data["unit"], data["complete"]), ("repeats", True))
        self.assertEqual(data["only_old"],
                         [{"arrangement": "Random", "method": "Mergesort", "size": 10}])
        rows = {(r["method"], r["measure"]): r for r in data["rows"]}
        t = rows[("Heapsort", "seconds")]
        self.assertEqual((t["change"], t["significant"], t["size"], t["unit"]),
                         ("slower", True, 1000, "repeats"))
        self.assertAlmostEqual(t["ratio"], 1.5)
        self.assertEqual(t["interval"], [t["low"], t["high"]])
        self.assertLess(t["q_value"], 0.05)
        c = rows[("Quicksort", "comparisons")]
        self.assertEqual((c["changed"], c["old"], c["new"]), (True, 12075, 12076))
        self.assertIn("fits", data["new"])
        self.assertEqual(data["run_summary"]["rows"], 2)

        md = (self.dir / "cmp.md").read_text().splitlines()
        # The same compact view as the text, in the same time units.
        header = md.index("| experiment | old | new | ratio | 95% interval | p | verdict |",
                          md.index("### Calls"))
        self.assertEqual(md[header + 1].count("|"), 8)
        self.assertEqual(md[header + 2], "| Heapsort Random 1000 | 20.0 ms \u00b11.6% | "
                                         "30.0 ms \u00b11.6% | 1.500 | 1.456-1.545 | p=0.008 | "
                                         "SLOWER |")
        self.assertTrue(any(l.startswith("**Warning:** With fewer than 3 runs") for l in md))
        self.assertIn("## The new run", md)

    def test_several_runs_per_side_and_many_repeats(self):
        for i in range(3):
            self.write("a%d.txt" % i, noisy_run(i, reps=3))
            self.write("b%d.txt" % i, noisy_run(10 + i, lambda m: 1.3 if m == "Mergesort"
                                                else 1.0, reps=3))
        status, out, err = self.run_main("--compare", "a0.txt", "a1.txt", "a2.txt",
                                         "--to", "b0.txt", "b1.txt", "b2.txt",
                                         "--fail-on-regression")
        self.assertEqual(status, 3, err)
        self.assertIn("the unit is the run", out)
        self.assertNotIn("cannot be told", out)
        self.assertEqual(out.count("SLOWER"), 2)
        # 1000 repeats per side: exact p-values are out of reach, no overflow either.
        self.write("big_old.txt", noisy_run(1, reps=1000))
        self.write("big_new.txt", noisy_run(2, lambda m: 1.1, reps=1000))
        status, out, err = self.run_main("--compare", "big_old.txt", "big_new.txt", "--json",
                                         "big.json")
        self.assertEqual(status, 0, err)
        self.assertEqual(out.count("SLOWER"), 12)
        # One run a side: no interval holds the runs' spread, so none is printed and the
        # machine-wide warning is not decided.
        self.assertIn("no interval: fewer than 3 runs a side", out)
        self.assertNotIn("moved the same way", out)
        self.assertFalse(json.loads((self.dir / "big.json").read_text())["run_summary"]
                         ["together"])
        self.assertNotIn("inf", out)
        self.assertNotIn("nan", out)

    def test_bad_uses(self):
        self.write("old.txt", log(*self.OLD))
        for args, message in [
            (["log.txt", "--compare", "old.txt", "old.txt"], "either LOG or --compare"),
            (["--compare", "old.txt", "old.txt", "--csv", "x.csv"], "not with --compare"),
            (["old.txt", "--fail-on-regression"], "needs --compare"),
            (["--compare", "old.txt", "old.txt", "old.txt"], "OLD... --to NEW..."),
            (["old.txt", "--to", "old.txt"], "--to needs --compare"),
            (["old.txt", "--same-seed"], "--same-seed needs --compare"),
            (["--compare", "old.txt", "missing.txt"], "cannot read missing.txt"),
        ]:
            with self.subTest(args=args):
                status, _, err = self.run_main(*args)
                self.assertEqual(status, 2)
                self.assertIn(message, err)


if __name__ == "__main__":
    unittest.main()
