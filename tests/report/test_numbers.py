"""The report's numbers recomputed here from their definitions, with SciPy and the standard
library rather than the package's own estimators: the fits' coefficients and intervals, the
method intervals, the floor on either side of a comparison, where "exact" may be said, a hostile
path in the page, the JSON's key names and the run summary's interval over the runs."""

import math
import re
import statistics
import unittest

from scipy import stats as sps

from helpers import TempDirCase, log, result


def noise(k):
    """A fixed multiplicative scatter of a few percent."""
    return 1 + ((k * 37) % 11 - 5) / 100


def weighted_two_term(sizes, values, lead, lower):
    """a*lead(n) + b*lower(n) minimising the sum of ((y - fit) / y)^2, solved exactly in
    rationals by the normal equations: (a, b, variance of a, residuals)."""
    from fractions import Fraction as Q
    u = [Q(lead(n)) / Q(y) for n, y in zip(sizes, values)]
    v = [Q(lower(n)) / Q(y) for n, y in zip(sizes, values)]
    suu, svv, suv = sum(x * x for x in u), sum(x * x for x in v), sum(x * z for x, z in zip(u, v))
    su, sv = sum(u), sum(v)
    det = suu * svv - suv * suv
    a, b = (svv * su - suv * sv) / det, (suu * sv - suv * su) / det
    r = [1 - a * x - b * z for x, z in zip(u, v)]
    s2 = sum(x * x for x in r) / (len(r) - 2)
    return float(a), float(b), float(s2 * svv / det), [float(x) for x in r]


class FitIntervalsTest(unittest.TestCase):
    def test_families_and_power_law(self):
        from sortbench_report.models.fits import fit_points
        sizes = [100 * 2 ** k for k in range(8)]
        families = {"n": (lambda n: n, lambda n: 1),
                    "n log2 n": (lambda n: n * math.log2(n), lambda n: n),
                    "n^2": (lambda n: n * n, lambda n: n)}
        t = sps.t.ppf(0.975, len(sizes) - 2)
        for name, a, b in (("n", 3.5, 200), ("n log2 n", 0.9, 4), ("n^2", 3.5, 100)):
            lead, lower = families[name]
            values = [(a * lead(n) + b * lower(n)) * noise(k) for k, n in enumerate(sizes)]
            fit = fit_points(sizes, values)
            for family, (f, g) in families.items():
                with self.subTest(data=name, family=family):
                    got = fit.families[family]
                    fa, fb, var, r = weighted_two_term(sizes, values, f, g)
                    half = t * math.sqrt(var)
                    top, rest = fa * f(sizes[-1]), fb * g(sizes[-1])
                    for key, want in (("a", fa), ("a_low", fa - half), ("a_high", fa + half),
                                      ("b", fb), ("share", top / (top + rest)),
                                      ("error", math.sqrt(statistics.fmean(x * x for x in r)))):
                        self.assertAlmostEqual(getattr(got, key), want, delta=1e-9 * abs(want),
                                               msg=key)
            with self.subTest(data=name):
                # The family the data were made of is named, with its own coefficients.
                self.assertEqual((fit.verdict, fit.model), ("named", name))
                named = fit.families[name]
                self.assertEqual((fit.c, fit.c_low, fit.c_high, fit.lower, fit.error),
                                 (named.a, named.a_low, named.a_high, named.b, named.error))
                self.assertLess(fit.c_low, a)
                self.assertLess(a, fit.c_high)
                # The power law: the slope of ln y on ln n with Student's t on k - 2 degrees,
                # its error relative like the families', not in logs.
                ln_n = [math.log(n) for n in sizes]
                ln_y = [math.log(v) for v in values]
                line = sps.linregress(ln_n, ln_y)
                self.assertAlmostEqual(fit.exponent, line.slope, places=9)
                self.assertAlmostEqual(fit.exponent_low, line.slope - t * line.stderr, places=9)
                self.assertAlmostEqual(fit.exponent_high, line.slope + t * line.stderr, places=9)
                rel = [math.expm1(y - line.slope * x - line.intercept) for x, y in zip(ln_n, ln_y)]
                self.assertAlmostEqual(fit.power_error / math.sqrt(statistics.fmean(
                    x * x for x in rel)), 1, places=9)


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
                # --all: a row that is not judged is no call, and only calls are listed
                # by default.
                status, out, err = self.run_main("--compare", "old.txt", "new.txt",
                                                 "--fail-on-regression", "--all")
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
    "fit": {"arrangement", "below_floor", "c", "c_high", "c_low", "candidates", "error",
            "exponent", "exponent_high", "exponent_interval", "exponent_low", "families",
            "interval", "largest", "lower", "measure", "method", "model", "others",
            "power_error", "reason", "sizes_used", "unusable", "verdict"},
    "fit families": {"n", "n log2 n", "n^2"},
    "fit family": {"a", "a_high", "a_low", "b", "error", "share", "share_high",
                   "slope", "power_rejected"},
    "methods": {"a", "b", "only_a", "only_b", "rows", "summary"},
    "methods row": {"a_reps", "arrangement", "assignments", "b_reps", "comparisons", "seconds",
                    "size"},
    "methods ratio": {"a", "a_values", "b", "b_values", "exact", "high", "low", "ratio"},
    "compare": {"alpha", "complete", "gate", "inconclusive", "metadata", "new", "old", "only_new",
                "only_old", "paired", "pairing", "regression", "rows", "run_summary",
                "same_seed", "seed",
                "summary", "threshold", "time_floor", "unit", "warnings"},
    "compare row": {"arrangement", "blocks", "change", "changed", "detectable",
                    "detectable_high", "detectable_low", "exact", "high", "power",
                    "interval", "low", "measure", "method", "new", "new_reps", "new_runs",
                    "new_spread", "note", "old", "old_reps", "old_runs", "old_spread",
                    "p_value", "q_value", "ratio", "runs_needed", "significant", "size", "unit",
                    "values"},
    "run summary": {"between_share", "detectable", "detectable_high", "detectable_low",
                    "experiments", "faster_side", "gate_runs", "half_change", "high", "power",
                    "power_change", "power_high", "power_low",
                    "levels", "low", "no_interval", "outlier", "ratio", "rows", "runs_needed",
                    "slower_side", "together", "unit"},
    "side": {"complete", "fits", "groups", "logs", "result_lines", "thinned", "time_floor"},
    "side log": {"complete", "ended_by", "ended_line", "log", "result_lines", "skipped_lines"},
    "compare summary": {"changed_counts", "faster", "slower", "unclear", "within"},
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
        # Not run.json: the comparison would read that, beside the logs, as their metadata.
        status, _, err = self.run_main("a.txt", "--methods", "qui,quio", "--json", "report.json")
        self.assertEqual(status, 0, err)
        status, _, err = self.run_main("compare", "a.txt", "b.txt", "--json", "cmp.json")
        self.assertEqual(status, 0, err)
        run = json.loads((self.dir / "report.json").read_text())
        cmp = json.loads((self.dir / "cmp.json").read_text())
        found = {
            "run": set(run) - {"methods"}, "group": set(run["groups"][0]),
            "measure": set(run["groups"][0]["seconds"]), "fit": set(run["fits"][0]),
            "fit families": set(run["fits"][0]["families"]),
            "fit family": set(run["fits"][0]["families"]["n"]),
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
        # experiments, of each run's median times; its interval is Student's t on their logs
        # with the variance pooled over both sides, or, for runs made in pairs, on the pairs'
        # log ratios.
        from sortbench_report.models.comparison import compare
        from sortbench_report.models.log import parse_text
        # Runs whose levels differ widely but each pair's alike, so that the runs a side a
        # 10% change needs are many when the runs are taken as independent and a few in pairs.
        levels = (1.0, 1.25, 0.85)
        olds = [parse_text(noisy_log(s, f)) for s, f in zip((0, 1, 2), levels)]
        news = [parse_text(noisy_log(s, 1.1 * f * g))
                for s, f, g in zip((3, 4, 5), levels, (1.0, 1.05, 0.96))]

        def per_run(logs):
            out = []
            for lg in logs:
                by_key = {}
                for r in lg.results:
                    by_key.setdefault((r.arrangement, r.method, r.size), []).append(r.seconds)
                out.append(statistics.geometric_mean(statistics.median(v)
                                                     for v in by_key.values()))
            return out
        a, b = per_run(olds), per_run(news)
        la, lb = [math.log(v) for v in a], [math.log(v) for v in b]
        ss = sum((x - statistics.fmean(la)) ** 2 for x in la) + sum(
            (x - statistics.fmean(lb)) ** 2 for x in lb)
        pooled_var = ss / (len(a) + len(b) - 2)
        d = [y - x for x, y in zip(la, lb)]
        target = math.log(1.05)

        def runs_for(spread, df):
            """The fewest runs a side whose interval stays below 1.05 in 4 of 5 comparisons
            with no change: the t quantiles of the interval and of the power added."""
            return next(n for n in range(2, 1001) if
                        (sps.t.ppf(0.975, df(n)) + sps.t.ppf(0.8, df(n))) * spread(n)
                        <= target)
        cases = {
            False: (statistics.fmean(lb) - statistics.fmean(la),
                    sps.t.ppf(0.975, len(a) + len(b) - 2) * math.sqrt(
                        pooled_var * (1 / len(a) + 1 / len(b))),
                    runs_for(lambda n: math.sqrt(2 * pooled_var / n), lambda n: 2 * n - 2)),
            True: (statistics.fmean(d),
                   sps.t.ppf(0.975, len(d) - 1) * statistics.stdev(d) / math.sqrt(len(d)),
                   runs_for(lambda n: math.sqrt(statistics.variance(d) / n), lambda n: n - 1)),
        }
        for paired, (diff, half, runs) in cases.items():
            with self.subTest(paired=paired):
                s = compare(olds, news, paired=paired).run_summary
                self.assertEqual(s.unit, "pairs" if paired else "runs")
                self.assertEqual(s.experiments, 12)
                self.assertAlmostEqual(s.ratio, math.exp(diff), places=9)
                self.assertAlmostEqual(s.low, math.exp(diff - half), places=9)
                self.assertAlmostEqual(s.high, math.exp(diff + half), places=9)
                self.assertAlmostEqual(s.detectable, math.expm1(half), places=9)
                self.assertEqual(s.runs_needed, runs)
                for got, side in zip(s.levels, (a, b)):
                    want = [v / statistics.median(side) for v in side]
                    self.assertEqual(len(got), len(want))
                    for g, w in zip(got, want):
                        self.assertAlmostEqual(g, w, places=12)
        # The pairs' interval and the pooled one differ here, so each check tells them apart.
        self.assertGreater(abs(cases[True][1] - cases[False][1]), 1e-3)


if __name__ == "__main__":
    unittest.main()
