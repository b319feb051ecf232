"""One method against another in one log, and the Markdown every output can be pasted as."""

import json
import re
import shutil
import subprocess
import unittest
import os

from helpers import TempDirCase, log, result

SIZES = (1000, 10000, 100000)
TIME_NOISE = (1.0, 1.1, 0.9, 1.05)


def fixture():
    """Quicksort (A) and QuicksortO (B), four repeats per size. On Sorted the counts are
    fixed, B doing 3/4 of A's assignments and the same comparisons, in 0.8 of the time; on
    Random B's assignments vary over the repeats. B also has a size A lacks."""
    lines = []
    for n in SIZES:
        for rep, e in enumerate(TIME_NOISE):
            lines.append(result("Quicksort", "Sorted", n, 4 * n, 10 * n, 1e-8 * n * e))
            lines.append(result("QuicksortO", "Sorted", n, 3 * n, 10 * n,
                                0.8e-8 * n * e * (1.02 if rep % 2 else 0.98)))
            lines.append(result("Quicksort", "Random", n, 6 * n, 12 * n, 2e-8 * n * e))
            lines.append(result("QuicksortO", "Random", n, 5 * n + 10 * rep, 12 * n,
                                2e-8 * n * TIME_NOISE[-1 - rep]))
    lines.append(result("QuicksortO", "Sorted", 10 ** 6, 3 * 10 ** 6, 10 ** 7, 0.008))
    lines.append(result("Heapsort", "Sorted", 1000, 1, 1, 0.001))
    return log(*lines)


def rows(text, heading):
    """The table rows (split on runs of blanks) under a '-- heading --' line."""
    part = text.split("-- %s --" % heading)[1].split("\n\n")[0]
    return {cells[0]: cells for cells in (re.split(r"\s{2,}", l.strip())
                                          for l in part.splitlines()[2:]) if cells[0].isdigit()}


class MethodsTest(TempDirCase):
    def run_fixture(self, *args):
        self.write("log.txt", fixture())
        status, out, err = self.run_main(*args)
        self.assertEqual(status, 0, err)
        return out

    def test_ratios_in_the_text(self):
        out = self.run_fixture("--methods", "qui,QuicksortO")  # a code and a label
        text = out.split("== QuicksortO against Quicksort ==")[1]
        sorted_rows = rows(text, "Sorted")
        self.assertEqual(set(sorted_rows), {str(n) for n in SIZES})
        size, reps, t_a, t_b, t_ratio, assign, comp = sorted_rows["10000"]
        self.assertEqual((reps, assign, comp), ("4/4", "0.7500 exact", "1.0000 exact"))
        # Below the time floor: the ratio of the medians, no interval.
        self.assertEqual(t_ratio, "0.800 (below floor)")
        t_ratio = sorted_rows["100000"][4]
        # The time ratio is 0.8 within a factor of 1.02 either way; its interval holds it.
        point, low, high = map(float, re.match(r"([\d.]+) \(([\d.]+)-([\d.]+)\)",
                                               t_ratio).groups())
        self.assertAlmostEqual(point, 0.8, delta=0.01)
        self.assertTrue(low < 0.8 < high, t_ratio)
        self.assertLess(high - low, 0.4)
        # Random input: assignments vary over the repeats, so a range, never "exact".
        assign = rows(text, "Random")["1000"][5]
        self.assertEqual(assign, "0.836 (0.833-0.838)")
        self.assertIn("Only B (QuicksortO) has 1 experiment:\n  Sorted 1000000", text)
        # Only at 10^5 are both medians above the floor.
        self.assertRegex(text, r"time B/A 0\.800 to 0\.800 over 1 size above the floor; "
                               r"at 100000: 0\.800 \(95%: 0\.6\d\d to 0\.9\d\d\)")

    def test_blocks_of_repeats_and_clock_steps(self):
        # (case, lines in log order, a warning expected, the time cell at 10^4)
        t = lambda m, s: result(m, "Random", 10000, 1, 1, s)  # noqa: E731
        cases = [("interleaved", [t(m, s) for s in (0.01, 0.011, 0.012)
                                  for m in ("Quicksort", "QuicksortO")], False, "1.000 ("),
                 ("in blocks", [t(m, s) for m in ("Quicksort", "QuicksortO")
                                for s in (0.01, 0.011, 0.012)], True, "1.000 ("),
                 ("same clock steps", [t(m, 0.01) for m in ("Quicksort", "QuicksortO")
                                       for _ in range(3)], True, "1.000 (clock steps)")]
        for name, lines, warned, cell in cases:
            with self.subTest(name):
                self.write("log.txt", log(*lines))
                status, out, err = self.run_main("methods", "qui,quio")
                self.assertEqual(status, 0, err)
                self.assertEqual("ran as one block of consecutive lines" in out, warned)
                self.assertEqual(rows(out.split("against Quicksort ==")[1],
                                      "Random")["10000"][4][:len(cell)], cell)

    def test_json_carries_every_repeat(self):
        self.run_fixture("--methods", "quicksort,quio", "--json", "out.json")
        data = json.loads((self.dir / "out.json").read_text())["methods"]
        self.assertEqual((data["a"], data["b"]), ("Quicksort", "QuicksortO"))
        (row,) = [r for r in data["rows"] if (r["arrangement"], r["size"]) == ("Random", 1000)]
        a = row["assignments"]
        self.assertEqual((a["a_values"], a["b_values"], a["exact"]),
                         ([6000] * 4, [5000, 5010, 5020, 5030], False))
        self.assertAlmostEqual(a["ratio"], 5015 / 6000)
        self.assertEqual(data["only_b"], [{"arrangement": "Sorted", "size": 10 ** 6}])

    def test_bad_pairs(self):
        self.write("log.txt", fixture())
        cases = [("qui", 2, "give two methods"), ("qui,bubble", 2, "unknown method 'bubble'"),
                 ("qui,Quicksort", 2, "the two methods are the same"),
                 ("hea,mer", 1, "Heapsort and Mergesort have no arrangement and size in "
                                "common")]
        for text, status, message in cases:
            with self.subTest(text):
                code, out, err = self.run_main("--methods", text)
                self.assertEqual(code, status)
                self.assertIn(message, err)
        code, _, err = self.run_main("--compare", "log.txt", "log.txt", "--methods", "qui,quio")
        self.assertEqual(code, 2)

    def test_page_has_the_ratio_figure(self):
        self.run_fixture("--methods", "qui,quio", "--html", "page.html")
        html = (self.dir / "page.html").read_text()
        section = html.split('<section id="methods">')[1]
        self.assertIn("<h2>QuicksortO against Quicksort</h2>", section)
        self.assertEqual(section.count("<svg"), 1)
        self.assertIn('<a href="#methods">', html)
        self.assertIn("0.7500 exact", section)


def find_cmark():
    return shutil.which("cmark-gfm")


class MarkdownTest(TempDirCase):
    def test_escaping(self):
        from sortbench_report.render import markdown
        self.assertEqual(markdown.escape("a|b *c* <d>\nnext"), r"a\|b \*c\* \<d\> next")

    @unittest.skipUnless(find_cmark() or os.environ.get("CI"),
                         "no cmark-gfm found (GitHub's Markdown renderer; apt install "
                         "cmark-gfm)")
    def test_renders_as_tables(self):
        self.assertIsNotNone(find_cmark(), "CI must have cmark-gfm: .ci/run installs it")
        self.write("log.txt", fixture())
        status, _, err = self.run_main("--methods", "qui,quio", "--markdown", "out.md")
        self.assertEqual(status, 0, err)
        text = (self.dir / "out.md").read_text()
        html = subprocess.run([find_cmark(), "-e", "table"], input=text, capture_output=True,
                              text=True, timeout=60, check=True).stdout
        tables = re.findall(r"<table>.*?</table>", html, re.S)
        # Per arrangement the results, then per arrangement the two methods' ratios.
        self.assertEqual(len(tables), 2 + 2)
        for t in tables:
            widths = {len(re.findall(r"<t[hd]\b", tr)) for tr in re.findall(r"<tr>.*?</tr>",
                                                                           t, re.S)}
            self.assertEqual(len(widths), 1, t[:300])
        results = tables[0]
        self.assertIn("<th align=\"left\">method</th>", results)
        self.assertIn('<td align="right">0.7500 exact</td>', tables[2])
        # The fits are a list, and no text leaked into markup (no stray emphasis).
        self.assertIn("<li>Quicksort, assignments: too few sizes to name a model (3; 4 "
                      "needed); grows like n^1.00", html)
        self.assertNotIn("<em>", html)


if __name__ == "__main__":
    unittest.main()
