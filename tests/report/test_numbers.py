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
        # A's and B's repeats scattered differently, so that neither the ratio of the medians
        # nor that of the geometric means is the plain 3/2.
        lines = [result(m, a, n, int(k * n * noise(r + 4 * k)),
                        int((k + 1) * n * noise(r + 3 * k)), 1e-7 * k * n * noise(r + 5 * k) ** 3)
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
                    # Counts: the ratio of the medians; times: of the geometric means.
                    average = statistics.median if m != "seconds" else statistics.geometric_mean
                    self.assertAlmostEqual(r.ratio, average(r.b_values) / average(r.a_values),
                                           places=12)
                    self.assertNotAlmostEqual(r.ratio, 1.5, places=3)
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


# The JSON's key names, which other tools read: renaming one breaks them, adding one does not
# (this list then grows with it).
SCHEMA = {
    "run": {"complete", "ended_by", "ended_line", "fits", "groups", "log", "result_lines",
            "skipped_lines", "thinned", "time_floor"},
    "group": {"arrangement", "assignments", "comparisons", "comparisons_per_log2_factorial",
              "method", "repeats", "seconds", "sizes"},
    "measure": {"iqr", "max", "median", "min", "values"},
    "fit": {"arrangement", "below_floor", "c", "c_high", "c_low", "constants", "error",
            "exponent", "exponent_high", "exponent_interval", "exponent_low", "interval",
            "measure", "method", "model", "models_consistent", "others", "reason",
            "sizes_used", "slopes", "unusable"},
    "methods": {"a", "b", "only_a", "only_b", "rows", "summary"},
    "methods row": {"a_reps", "arrangement", "assignments", "b_reps", "comparisons", "seconds",
                    "size"},
    "methods ratio": {"a", "a_values", "b", "b_values", "exact", "high", "low", "ratio"},
    "compare": {"alpha", "complete", "new", "old", "only_new", "only_old", "regression", "rows",
                "run_summary", "same_seed", "summary", "threshold", "time_floor", "unit"},
    "compare row": {"arrangement", "change", "changed", "exact", "high", "interval", "low",
                    "measure", "method", "new", "new_reps", "new_runs", "note", "old",
                    "old_reps", "old_runs", "p_value", "q_value", "ratio", "significant",
                    "size", "unit", "values"},
    "run summary": {"faster_side", "high", "low", "ratio", "rows", "slower_side", "together",
                    "unit"},
    "side": {"complete", "fits", "groups", "logs", "result_lines", "thinned", "time_floor"},
    "side log": {"complete", "ended_by", "ended_line", "log", "result_lines", "skipped_lines"},
    "compare summary": {"changed_counts", "faster", "same", "slower", "unclear"},
}


def noisy_log(seed, scale=1.0):
    return log(*(result(m, a, n, k * n + r, (k + 1) * n + r,
                        scale * 1e-7 * k * n * noise(r + seed))
                 for a in ("Random", "Sorted") for n in (1000, 10000, 100000) for r in range(3)
                 for k, m in ((2, "Quicksort"), (3, "QuicksortO"))))


class JsonSchemaTest(TempDirCase):
    def test_key_names(self):
        import json
        self.write("a.txt", noisy_log(0))
        self.write("b.txt", noisy_log(1, 1.2))
        status, _, err = self.run_main("a.txt", "--methods", "qui,quio", "--json", "run.json")
        self.assertEqual(status, 0, err)
        status, _, err = self.run_main("compare", "a.txt", "b.txt", "--json", "cmp.json")
        self.assertEqual(status, 0, err)
        run = json.loads((self.dir / "run.json").read_text())
        cmp = json.loads((self.dir / "cmp.json").read_text())
        found = {
            "run": set(run) - {"methods"}, "group": set(run["groups"][0]),
            "measure": set(run["groups"][0]["seconds"]), "fit": set(run["fits"][0]),
            "methods": set(run["methods"]), "methods row": set(run["methods"]["rows"][0]),
            "methods ratio": set(run["methods"]["rows"][0]["seconds"]),
            "compare": set(cmp), "compare row": set(cmp["rows"][0]),
            "run summary": set(cmp["run_summary"]), "side": set(cmp["old"]),
            "side log": set(cmp["old"]["logs"][0]), "compare summary": set(cmp["summary"]),
        }
        for part, keys in SCHEMA.items():
            with self.subTest(part):
                self.assertEqual(found[part], keys)


class RunSummaryTest(TempDirCase):
    def test_geometric_mean_of_the_runs(self):
        # Three runs a side: the run summary is the ratio of the geometric means, over the
        # experiments, of each run's median times, with Welch's interval on their logs.
        from sortbench_report.models.comparison import compare
        from sortbench_report.models.log import parse_text
        olds = [parse_text(noisy_log(s)) for s in (0, 1, 2)]
        news = [parse_text(noisy_log(s, 1.1 + s / 50)) for s in (3, 4, 5)]
        cmp = compare(olds, news)

        def per_run(logs):
            out = []
            for lg in logs:
                by_key = {}
                for r in lg.results:
                    by_key.setdefault((r.arrangement, r.method, r.size), []).append(r.seconds)
                out.append(math.exp(statistics.fmean(
                    math.log(statistics.median(v)) for v in by_key.values())))
            return [math.log(v) for v in out]
        a, b = per_run(olds), per_run(news)
        va, vb = statistics.variance(a) / len(a), statistics.variance(b) / len(b)
        df = (va + vb) ** 2 / (va ** 2 / (len(a) - 1) + vb ** 2 / (len(b) - 1))
        diff = statistics.fmean(b) - statistics.fmean(a)
        half = sps.t.ppf(0.975, df) * math.sqrt(va + vb)
        s = cmp.run_summary
        self.assertEqual(s.unit, "runs")
        self.assertAlmostEqual(s.ratio, math.exp(diff), places=9)
        self.assertAlmostEqual(s.low, math.exp(diff - half), places=9)
        self.assertAlmostEqual(s.high, math.exp(diff + half), places=9)

if __name__ == "__main__":
    unittest.main()
