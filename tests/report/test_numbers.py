"""The report's numbers recomputed here from their definitions, with SciPy and the standard
library rather than the package's own estimators: the fits' intervals, the method intervals,
the floor on either side of a comparison, where "exact" may be said, and a hostile path in the
page."""

import math
import re
import statistics
import unittest

from scipy import stats as sps

from helpers import TempDirCase, log, result


def noise(k):
    """A fixed multiplicative scatter of a few percent."""
    return 1 + ((k * 37) % 11 - 5) / 100


class FitIntervalsTest(unittest.TestCase):
    def test_c_and_exponent_intervals(self):
        from sortbench_report.models.fits import fit_points
        sizes = [100 * 2 ** k for k in range(8)]
        for name, f in (("n log2 n", lambda n: n * math.log2(n)), ("n", lambda n: n),
                        ("n^2", lambda n: n * n)):
            with self.subTest(name):
                values = [3.5 * f(n) * noise(k) for k, n in enumerate(sizes)]
                fit = fit_points(sizes, values)
                # The exponent: the slope of ln y on ln n with Student's t on k - 2 degrees.
                line = sps.linregress([math.log(n) for n in sizes], [math.log(v) for v in values])
                half = sps.t.ppf(0.975, len(sizes) - 2) * line.stderr
                self.assertAlmostEqual(fit.exponent, line.slope, places=9)
                self.assertAlmostEqual(fit.exponent_low, line.slope - half, places=9)
                self.assertAlmostEqual(fit.exponent_high, line.slope + half, places=9)
                # c: the mean of ln(y / f(n)), with its t interval on k - 1 degrees.
                d = [math.log(v / f(n)) for n, v in zip(sizes, values)]
                mean, sd = statistics.fmean(d), statistics.stdev(d)
                c_half = sps.t.ppf(0.975, len(d) - 1) * sd / math.sqrt(len(d))
                expected = [math.exp(mean), math.exp(mean - c_half), math.exp(mean + c_half)]
                self.assertIn(name, fit.constants)
                for got, want in zip(fit.constants[name], expected):
                    self.assertAlmostEqual(got / want, 1, places=9)
                if fit.model == name:
                    for got, want in zip((fit.c, fit.c_low, fit.c_high), expected):
                        self.assertAlmostEqual(got / want, 1, places=9)


class ReportNumbersTest(TempDirCase):
    def test_method_intervals_bracket_their_point(self):
        lines = [result(m, a, n, int(k * n * noise(r)), int((k + 1) * n * noise(r + 3)),
                        1e-7 * k * n * noise(r + 5))
                 for a in ("Random", "Sorted") for n in (1000, 10000, 100000)
                 for r in range(5) for k, m in ((2, "Quicksort"), (3, "QuicksortO"))]
        self.write("log.txt", log(*lines))
        from sortbench_report.models import methods, summary
        from sortbench_report.models.log import read_log
        groups = summary.summarise(read_log(str(self.dir / "log.txt")).results)
        pair = methods.compare_methods(groups, "Quicksort", "QuicksortO")
        self.assertEqual(len(pair.rows), 6)
        for row in pair.rows:
            for m, r in row.measures.items():
                with self.subTest(arrangement=row.arrangement, size=row.size, measure=m):
                    self.assertAlmostEqual(r.ratio, statistics.median(r.b_values)
                                           / statistics.median(r.a_values))
                    self.assertIsNotNone(r.low)
                    self.assertLessEqual(r.low, r.ratio)
                    self.assertLessEqual(r.ratio, r.high)

    def test_exact_only_where_counts_are_deterministic(self):
        # One repeat each: on Random the counts are one draw, not the count of the size.
        lines = [result(m, a, n, k * n, (k + 1) * n, 1e-7 * k * n)
                 for a in ("Sorted", "Random", "Almost Sorted", "Inverted")
                 for n in (1000, 10000) for k, m in ((2, "Heapsort"), (3, "HeapsortO"))]
        self.write("log.txt", log(*lines))
        status, out, err = self.run_main("log.txt", "--methods", "hea,heao")
        self.assertEqual(status, 0, err)
        section = out[out.index("== HeapsortO against Heapsort =="):]
        for arr in ("Sorted", "Random", "Almost Sorted", "Inverted"):
            with self.subTest(arr):
                part = section[section.index("-- %s --" % arr):]
                part = part[:part.find("\n\n")]
                rows = [l for l in part.splitlines() if re.match(r"\d+ ", l)]
                self.assertEqual(len(rows), 2, part)
                for row in rows:
                    self.assertEqual("exact" in row,
                                     arr in ("Sorted", "Inverted"), row)

    def test_a_time_below_the_floor_on_either_side_is_not_judged(self):
        def run(name, seconds):
            self.write(name, log(*(result("Mergesort", "Sorted", 1000, 9976, 5044,
                                          seconds * noise(r)) for r in range(5))))
        for old, new in ((0.00005, 0.01), (0.01, 0.00005)):
            with self.subTest(old=old, new=new):
                run("old.txt", old)
                run("new.txt", new)
                status, out, err = self.run_main("--compare", "old.txt", "new.txt",
                                                 "--fail-on-regression")
                self.assertEqual(status, 0, err)
                row = [l for l in out.splitlines() if l.startswith("Mergesort ")]
                self.assertEqual(len(row), 1, out)
                self.assertNotRegex(row[0], r"SLOWER|FASTER")
                self.assertIn("below the time floor", row[0])

    def test_a_path_with_markup_is_escaped_in_the_page(self):
        name = 'a<b&c"d.txt'
        self.write(name, log(*(result("Quicksort", "Random", n, n, n, 1e-6 * n)
                               for n in (100, 1000, 10000))))
        status, _, err = self.run_main(name, "--html", "page.html")
        self.assertEqual(status, 0, err)
        html = (self.dir / "page.html").read_text(encoding="utf-8")
        self.assertNotIn("a<b", html)
        self.assertNotIn('c"d', html)
        self.assertRegex(html, r"a&lt;b&amp;c(&#34;|&quot;)d\.txt")


if __name__ == "__main__":
    unittest.main()
