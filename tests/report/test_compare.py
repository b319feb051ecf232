"""Comparing two runs: verdicts on fixture logs, the exit status a CI relies on, the JSON."""

import json
import unittest

from helpers import TempDirCase, log, parse, result
from sortbench_report import compare

JITTER = (1.00, 1.02, 0.99, 1.01, 0.98)


def lines(method, arr, n, seconds, reps=5, a=100, c=200, scale=1.0, jitter=JITTER):
    return [result(method, arr, n, a, c, seconds * scale * jitter[i % len(jitter)])
            for i in range(reps)]


def rows_by(cmp, measure):
    return {(r.method, r.arrangement, r.size): r for r in cmp.rows if r.measure == measure}


class VerdictTest(unittest.TestCase):
    # (case, old lines, new lines, measure, expected (change, significant, changed, note))
    CASES = [
        ("same", lines("Heapsort", "Random", 1000, 0.010),
         lines("Heapsort", "Random", 1000, 0.0101), "seconds", ("same", False, None, None)),
        ("1.5x slower", lines("Heapsort", "Random", 1000, 0.010),
         lines("Heapsort", "Random", 1000, 0.010, scale=1.5), "seconds",
         ("slower", True, None, None)),
        ("2x faster", lines("Heapsort", "Random", 1000, 0.010),
         lines("Heapsort", "Random", 1000, 0.010, scale=0.5), "seconds",
         ("faster", True, None, None)),
        ("significant but under the threshold",
         lines("Heapsort", "Random", 1000, 0.010),
         lines("Heapsort", "Random", 1000, 0.010, scale=1.045), "seconds",
         ("same", True, None, None)),
        ("fewer than 3 repeats", lines("Heapsort", "Random", 1000, 0.010, reps=2),
         lines("Heapsort", "Random", 1000, 0.010, reps=2, scale=2), "seconds",
         ("same", False, None, "needs >= 3 repeats")),
        ("3 repeats cannot reach p < 0.05", lines("Heapsort", "Random", 1000, 0.010, reps=3),
         lines("Heapsort", "Random", 1000, 0.010, reps=3, scale=2), "seconds",
         ("same", False, None, "too few repeats for p < 0.05")),
        ("3 tied repeats cannot either", lines("Heapsort", "Random", 1000, 0.010, reps=3,
                                               jitter=(1,)),
         lines("Heapsort", "Random", 1000, 0.010, reps=3, scale=2, jitter=(1,)), "seconds",
         ("same", False, None, "too few repeats for p < 0.05")),
        ("one count changed on sorted input", lines("Quicksort", "Sorted", 10, 0.01, c=67),
         lines("Quicksort", "Sorted", 10, 0.01, c=68), "comparisons",
         ("slower", True, True, None)),
        ("exact count unchanged", lines("Quicksort", "Inverted", 10, 0.01, c=68),
         lines("Quicksort", "Inverted", 10, 0.01, c=68), "comparisons",
         ("same", False, False, None)),
        # Random arrays differ between runs by design, so counts are judged like times.
        ("random counts differ", lines("Quicksort", "Random", 10, 0.01, c=67),
         lines("Quicksort", "Random", 10, 0.01, c=75), "comparisons",
         ("slower", True, None, None)),
    ]

    def test_verdicts(self):
        for name, old, new, measure, (change, significant, changed, note) in self.CASES:
            with self.subTest(name):
                cmp = compare.compare(parse(*old), parse(*new))
                (row,) = rows_by(cmp, measure).values()
                self.assertEqual((row.change, row.significant, row.changed, row.note),
                                 (change, significant, changed, note))
                if row.note == "needs >= 3 repeats":
                    self.assertIsNone(row.p_value)
                regression = change == "slower" and (measure == "seconds" or bool(changed))
                self.assertEqual(bool(cmp.regressions()), regression)

    def test_ratio_of_medians_and_threshold(self):
        old = parse(*lines("Mergesort", "Random", 100, 0.010))
        new = parse(*lines("Mergesort", "Random", 100, 0.010, scale=1.08))
        row = rows_by(compare.compare(old, new), "seconds")[("Mergesort", "Random", 100)]
        self.assertAlmostEqual(row.ratio, 1.08)
        self.assertEqual(row.change, "slower")
        row = rows_by(compare.compare(old, new, threshold=0.10),
                      "seconds")[("Mergesort", "Random", 100)]
        self.assertEqual(row.change, "same")

    def test_experiments_in_one_log_only_are_listed(self):
        both = lines("Heapsort", "Random", 1000, 0.01)
        old = parse(*both, *lines("Heapsort", "Sorted", 1000, 0.01))
        new = parse(*both, *lines("MergesortO", "Inverted", 50, 0.01),
                    *lines("Heapsort", "Random", 2000, 0.02))
        cmp = compare.compare(old, new)
        self.assertEqual(cmp.only_old, [("Sorted", "Heapsort", 1000)])
        self.assertEqual(cmp.only_new, [("Random", "Heapsort", 2000),
                                        ("Inverted", "MergesortO", 50)])
        self.assertEqual({(r.arrangement, r.size) for r in cmp.rows}, {("Random", 1000)})


class CompareCommandTest(TempDirCase):
    OLD = lines("Quicksort", "Sorted", 1000, 0.01, c=12075) + \
        lines("Heapsort", "Random", 1000, 0.02) + lines("Mergesort", "Random", 10, 0.001)

    def run_compare(self, new, *extra):
        self.write("old.txt", log(*self.OLD))
        self.write("new.txt", log(*new))
        return self.run_main("--compare", "old.txt", "new.txt", *extra)

    def test_exit_status_with_fail_on_regression(self):
        slower = lines("Quicksort", "Sorted", 1000, 0.01, c=12075) + \
            lines("Heapsort", "Random", 1000, 0.02, scale=1.5)
        count = lines("Quicksort", "Sorted", 1000, 0.01, c=12076) + \
            lines("Heapsort", "Random", 1000, 0.02)
        faster = lines("Quicksort", "Sorted", 1000, 0.005, c=12075) + \
            lines("Heapsort", "Random", 1000, 0.02)
        for name, new, status in [("time slower", slower, 3), ("count changed", count, 3),
                                  ("faster only", faster, 0), ("same", self.OLD, 0)]:
            with self.subTest(name):
                self.assertEqual(self.run_compare(new, "--fail-on-regression")[0], status)
                self.assertEqual(self.run_compare(new)[0], 0)

    def test_text_and_json(self):
        new = lines("Quicksort", "Sorted", 1000, 0.01, c=12076) + \
            lines("Heapsort", "Random", 1000, 0.02, scale=1.5)
        status, out, err = self.run_compare(new, "--json", "cmp.json")
        self.assertEqual(status, 0, err)
        self.assertIn("CHANGED 12075 -> 12076", out)
        self.assertRegex(out, r"Heapsort\s+1000\s+5/5\s+0\.020000\s+0\.030000\s+1\.500\s+"
                              r"0\.008\s+SLOWER")
        self.assertIn("Only in the old log (1 experiment):\n  Mergesort Random 10", out)
        self.assertIn("1 slower, 0 faster in time; 1 exact count changed; 1 only in old, "
                      "0 only in new", out)

        data = json.loads((self.dir / "cmp.json").read_text())
        self.assertTrue(data["regression"])
        self.assertEqual(data["only_old"],
                         [{"arrangement": "Random", "method": "Mergesort", "size": 10}])
        rows = {(r["method"], r["measure"]): r for r in data["rows"]}
        t = rows[("Heapsort", "seconds")]
        for key in ("arrangement", "size", "old", "new", "ratio", "p_value", "significant",
                    "change", "changed"):
            self.assertIn(key, t)
        self.assertEqual((t["change"], t["significant"], t["size"]), ("slower", True, 1000))
        self.assertAlmostEqual(t["ratio"], 1.5)
        c = rows[("Quicksort", "comparisons")]
        self.assertEqual((c["changed"], c["old"], c["new"]), (True, 12075, 12076))
        self.assertIn("fits", data["new"])

    def test_bad_uses(self):
        self.write("old.txt", log(*self.OLD))
        for args, message in [
            (["log.txt", "--compare", "old.txt", "old.txt"], "either LOG or --compare"),
            (["--compare", "old.txt", "old.txt", "--csv", "x.csv"], "not with --compare"),
            (["old.txt", "--fail-on-regression"], "needs --compare"),
            (["--compare", "old.txt", "missing.txt"], "cannot read missing.txt"),
        ]:
            with self.subTest(args=args):
                status, _, err = self.run_main(*args)
                self.assertEqual(status, 2)
                self.assertIn(message, err)


if __name__ == "__main__":
    unittest.main()
