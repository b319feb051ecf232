"""Users' routines in every report: show in each format, methods A,B with one of them against
one of the six, and compare, each naming the routine as its log does."""

import csv
import io
import json
import unittest

from helpers import TempDirCase, log, result

SIZES = (100, 200, 400, 800)
# A label that is markup in a page: it must be shown as text, never taken for an element.
MARKUP = "<i>ins</i> & co (own)"


def own_log(scale=1.0):
    lines = []
    for n in SIZES:
        for arr in ("Sorted", "Random"):
            lines.append(result("Quicksort", arr, n, 3 * n, 12 * n, 2e-4 * n / 100 * scale))
            lines.append(result("std::sort (own)", arr, n, 2 * n, 10 * n, 1e-4 * n / 100 * scale))
            lines.append(result(MARKUP, arr, n, n * n // 4, n * n // 4, 5e-4 * n / 100 * scale))
    return log(*lines)


class OwnRoutinesInReports(TempDirCase):
    def setUp(self):
        super().setUp()
        self.write("log.txt", own_log())
        self.write("new.txt", own_log(scale=1.5))

    def main_ok(self, *args):
        status, out, err = self.run_main(*args)
        self.assertEqual(status, 0, err)
        self.assertNotIn("Traceback", err)
        return out

    def test_show_in_every_format(self):
        out = self.main_ok("show", "log.txt", "--html", "r.html", "--plot", "r.png",
                           "--csv", "r.csv", "--markdown", "r.md", "--json", "r.json")
        self.assertIn("std::sort (own)", out)
        page = (self.dir / "r.html").read_text()
        self.assertIn("std::sort (own)", page)
        self.assertIn("&lt;i&gt;ins&lt;/i&gt; &amp; co (own)", page)
        self.assertNotIn("<i>ins</i>", page)
        methods = {row["method"] for row in csv.DictReader(io.StringIO(
            (self.dir / "r.csv").read_text()))}
        self.assertEqual(methods, {"Quicksort", "std::sort (own)", MARKUP})
        self.assertIn("std::sort (own)", (self.dir / "r.md").read_text())
        self.assertIn(MARKUP, json.dumps(json.loads((self.dir / "r.json").read_text())))
        self.assertGreater((self.dir / "r.png").stat().st_size, 0)

    def test_methods_pairs_a_users_routine_with_one_of_the_six(self):
        # The mark may be left out and the case differ: the log's label is what is shown.
        for given in ("qui,std::sort (own)", "Quicksort,STD::SORT", "std::sort,qui"):
            with self.subTest(given=given):
                out = self.main_ok("methods", given, "log.txt", "--html", "m.html")
                page = (self.dir / "m.html").read_text()
                self.assertIn("std::sort (own) against Quicksort"
                              if given.startswith("qui") or given.startswith("Quick")
                              else "Quicksort against std::sort (own)", page)
                self.assertIn("std::sort (own)", out)
        out = self.main_ok("methods", "std::sort,<i>ins</i> & co", "log.txt")
        self.assertIn("B/A", out)

    def test_methods_refuses_names_the_log_lacks(self):
        for given, words in (("qui,bogus", ["'bogus'", "std::sort (own)", "qui, quio"]),
                             ("std::sort,std::sort (own)", ["the same"])):
            with self.subTest(given=given):
                status, out, err = self.run_main("methods", given, "log.txt")
                self.assertEqual(status, 2)
                for word in words:
                    self.assertIn(word, err)
                self.assertNotIn("Traceback", err)

    def test_compare_pairs_users_routines_across_runs(self):
        out = self.main_ok("compare", "log.txt", "new.txt", "--all", "--html", "c.html",
                           "--markdown", "c.md")
        self.assertIn("std::sort (own)", out)
        page = (self.dir / "c.html").read_text()
        self.assertIn("std::sort (own)", page)
        self.assertNotIn("<i>ins</i>", page)


if __name__ == "__main__":
    unittest.main()
