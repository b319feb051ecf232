"""The HTML page: self-contained, and rendered by a real browser with everything in it."""

import math
import os
import re
import shutil
import subprocess
import tempfile
import unittest

import numpy as np

from helpers import TempDirCase, log, result
from sortbench_report import labels


def fixture(arrangements=labels.ARRANGEMENTS, scale=lambda method, arr: 1.0):
    """Every method on the arrangements at four sizes, four repeats each (three cannot
    reach p < 0.05); each method its own constant, so the lines are apart."""
    return log(*(result(m, a, n, (k + 1) * n, int((k + 2) * n * math.log2(n)),
                        scale(m, a) * (1 + 0.01 * rep) * (k + 1) * 1e-9 * n * math.log2(n))
                 for a in arrangements for k, m in enumerate(labels.METHODS)
                 for n in (1000, 10000, 100000, 1000000) for rep in range(4)))


def find_chromium():
    configured = os.environ.get("SORTBENCH_CHROMIUM")
    if configured:
        return configured
    for name in ("chromium", "chromium-browser", "google-chrome"):
        path = shutil.which(name)
        if path:
            return path
    return None


def chromium(browser, *args):
    """Run headless Chromium with a fresh profile and nothing fetched in the background."""
    with tempfile.TemporaryDirectory() as profile:
        command = [browser, "--headless", "--disable-gpu", "--disable-quic", "--no-first-run",
                   "--disable-background-networking", "--disable-component-update",
                   "--disable-sync", "--user-data-dir=" + profile, *args]
        if os.geteuid() == 0:
            command.insert(1, "--no-sandbox")
        return subprocess.run(command, capture_output=True, text=True, timeout=180)


class PageTest(TempDirCase):
    @classmethod
    def setUpClass(cls):
        cls._pages = tempfile.TemporaryDirectory()
        pages = cls.pages = cls._pages.name
        with open(os.path.join(pages, "report.txt"), "w") as f:
            f.write(fixture())
        two = ("Sorted", "Random")
        with open(os.path.join(pages, "old.txt"), "w") as f:
            f.write(fixture(two))
        with open(os.path.join(pages, "new.txt"), "w") as f:
            # Slower everywhere except Heapsort on sorted input, which got faster.
            f.write(fixture(two, lambda m, a: 0.5 if (m, a) == ("Heapsort", "Sorted") else 1.5))
        case = cls()
        case.dir = pages
        cls.report = case.run_main("report.txt", "--html", "report.html", "--methods",
                                   "qui,quio")
        cls.compare = case.run_main("--compare", "old.txt", "new.txt", "--html",
                                    "compare.html")
        with open(os.path.join(pages, "cut.txt"), "w") as f:
            f.write(fixture(two)[:-30])
        cls.cut = case.run_main("--compare", "old.txt", "cut.txt", "--html", "cut.html")

    @classmethod
    def tearDownClass(cls):
        cls._pages.cleanup()

    def page(self, name):
        with open(os.path.join(self.pages, name), encoding="utf-8") as f:
            return f.read()

    def test_pages_are_self_contained(self):
        self.assertEqual(self.report[0], 0, self.report[2])
        self.assertEqual(self.compare[0], 0, self.compare[2])
        for name in ("report.html", "compare.html"):
            with self.subTest(name):
                html = self.page(name)
                # Nothing to fetch: no scripts, style sheets, images or frames, and only
                # references within the page (#...).
                external = re.search(r"<script|<link|<img|<iframe|@import|url\((?!#)|"
                                     r"""(?:src|href)\s*=\s*["'](?!#)""", html)
                self.assertIsNone(external, external and html[external.start():][:200])

    def test_comparison_marks_slower_and_faster(self):
        html = self.page("compare.html")
        rows = re.findall(r'<tr class="(slower|faster|)">\s*<td>([^<]*)</td><td>([^<]*)</td>',
                          html)
        marks = {(arr, method): cls for cls, arr, method in rows}
        self.assertEqual(marks[("Random", "Quicksort")], "slower")
        self.assertEqual(marks[("Sorted", "Heapsort")], "faster")
        # The 1000-element times are below the time floor: 12 rows not judged.
        self.assertIn("<dd>33 slower, 3 faster, 0 within, 12 unclear in time;", html)

    def test_compare_page_has_both_runs_figure_and_banner(self):
        html = self.page("compare.html")
        ids = re.findall(r'<section[^>]* id="([^"]+)"', html)
        self.assertEqual(len(ids), len(set(ids)), ids)
        for part in ('id="old-summary"', 'id="new-summary"', "The old run", "The new run",
                     'class="run-summary"', "no interval: fewer than 3 runs a side",
                     "the run summary has no interval"):
            self.assertIn(part, html)
        figure = html[html.index('<figure id="compare-figure">'):]
        self.assertTrue(figure[:200].count("<svg"), figure[:200])
        self.assertNotIn("INCOMPLETE", html)
        self.assertEqual(self.cut[0], 0, self.cut[2])
        self.assertIn('<p class="banner">INCOMPLETE: cut.txt: line ', self.page("cut.html"))

    def test_long_comparison_lists_the_calls_only(self):
        from unittest import mock
        from sortbench_report.render import page
        self.dir = self.pages
        with mock.patch.object(page, "COMPARE_PAGE_ROWS", 10):
            status, _, err = self.run_main("--compare", "old.txt", "new.txt", "--html",
                                           "fold.html")
        self.assertEqual(status, 0, err)
        html = self.page("fold.html")
        table = html[html.index('<table class="compare">'):]
        table = table[:table.index("</table>")]
        self.assertEqual(len(re.findall(r'<tr class="(?:slower|faster)">', table)), 10)
        self.assertEqual(table.count("<tr"), 11)
        self.assertIn("38 of the 48 experiments are not listed here", html)

    @unittest.skipUnless(find_chromium() or os.environ.get("CI"),
                         "no Chromium found (set SORTBENCH_CHROMIUM or put chromium on PATH)")
    def test_browser_renders_the_comparison(self):
        browser = find_chromium()
        self.assertIsNotNone(browser, "CI must have Chromium: .ci/run installs it")
        shot = os.path.join(self.pages, "compare.png")
        proc = chromium(browser, "--window-size=1400,1600", "--screenshot=" + shot,
                        "--dump-dom", "file://" + os.path.join(self.pages, "compare.html"))
        self.assertEqual(proc.returncode, 0, proc.stderr[-2000:])
        dom = proc.stdout
        figure = dom[dom.index('<figure id="compare-figure">'):][:300]
        self.assertIn("<svg", figure)
        # The comparison's table, both runs' tables and figures.
        self.assertEqual(len(re.findall(r"<svg[ >]", dom)), 1 + 2 * 2)
        from matplotlib import image
        pixels = image.imread(shot)[..., :3]
        # The top of the page holds the ratio figure: error bars in the methods' colours
        # and the grey threshold band.
        top = pixels[:1600]
        coloured = (top.max(axis=-1) - top.min(axis=-1)) > 0.4
        self.assertGreater(coloured.sum(), 1000)
        band = (np.abs(top - 0.85) < 0.02).all(axis=-1)
        self.assertGreater(band.sum(), 5000)

    def test_run_page_parts(self):
        html = self.page("report.html")
        ids = re.findall(r'\bid="([^"]+)"', html)
        self.assertEqual(len(ids), len(set(ids)), "duplicate ids")
        # Every link of the contents leads to something on the page.
        links = re.findall(r'<nav id="contents">.*?</nav>', html, re.S)[0]
        targets = re.findall(r'href="#([^"]+)"', links)
        self.assertEqual(len(targets), 1 + len(labels.ARRANGEMENTS) + 1)  # and the methods
        self.assertTrue(set(targets) <= set(ids))
        # Times in a unit that suits them; the fits table names the other models' errors.
        # Quicksort at 10^3 and 10^5 (the log has whole microseconds).
        for text in ("10.0 \u00b5s", "1.69 ms"):
            self.assertIn('<td class="num">%s</td>' % text, html)
        self.assertRegex(html, r"<td>n [\d.]+%, n\^2 [\d.]+%, n\^k [\d.]+%</td>")

    def test_time_units(self):
        from sortbench_report.render.formats import fmt_time
        cases = [(0, "0"), (2.5, "2.50 s"), (0.0123, "12.3 ms"), (0.000123, "123 \u00b5s"),
                 (1e-6, "1.00 \u00b5s"), (1.0, "1.00 s"), (0.001, "1.00 ms")]
        for value, text in cases:
            self.assertEqual(fmt_time(value), text)

    @unittest.skipUnless(find_chromium() or os.environ.get("CI"),
                         "no Chromium found (set SORTBENCH_CHROMIUM or put chromium on PATH)")
    def test_browser_renders_everything(self):
        browser = find_chromium()
        self.assertIsNotNone(browser, "CI must have Chromium: .ci/run installs it")
        url = "file://" + os.path.join(self.pages, "report.html")
        shot = os.path.join(self.pages, "page.png")
        proc = chromium(browser, "--window-size=1400,2000", "--screenshot=" + shot,
                        "--dump-dom", url)
        self.assertEqual(proc.returncode, 0, proc.stderr[-2000:])
        dom = proc.stdout
        for arr in labels.ARRANGEMENTS:
            self.assertIn("<h2>%s</h2>" % arr, dom)
        for method in labels.METHODS:
            self.assertIn("<td>%s</td>" % method, dom)
        # One figure per arrangement and the methods' ratios, parsed as SVG (drawn paths),
        # not left as text.
        self.assertEqual(len(re.findall(r"<svg[ >]", dom)), len(labels.ARRANGEMENTS) + 1)
        self.assertIn("QuicksortO / Quicksort \u2014 seconds", dom)
        self.assertGreater(dom.count("<path"), 100)

        kept = os.environ.get("SORTBENCH_SCREENSHOT")  # to look at it
        if kept:
            shutil.copyfile(shot, kept)
        from matplotlib import image
        pixels = image.imread(shot)
        self.assertEqual(pixels.shape[:2], (2000, 1400))
        # Plotted lines in the methods' colours, not a blank or grey page.
        rgb = pixels[..., :3]
        coloured = (rgb.max(axis=-1) - rgb.min(axis=-1)) > 0.4
        self.assertGreater(coloured.sum(), 2000)
        self.assertLess((pixels[..., :3] > 0.95).all(axis=-1).mean(), 0.97)


def large_log(sizes_per_pair=4167):
    """10^5 result lines the hard way: 24 method and arrangement pairs with 4,167 sizes of
    one line each, so every table and figure line would hold thousands of rows."""
    lines = []
    for a in labels.ARRANGEMENTS:
        for k, m in enumerate(labels.METHODS):
            for i in range(sizes_per_pair):
                n = 100 + 479 * i
                lines.append(result(m, a, n, (k + 1) * n, int((k + 2) * n * math.log2(n)),
                                    (k + 1) * 1e-9 * n * math.log2(n) * (1 + (i % 7) / 100)))
    return log(*lines)


class LargeLogTest(TempDirCase):
    """A long log gives a page a browser can show: thinned figures, folded tables, both said
    on the page. (Render times are measured by bench/page_render.sh, not here.)"""

    def test_page_of_a_long_log(self):
        self.write("log.txt", large_log())
        status, _, err = self.run_main("--html", "page.html", "--methods", "qui,quio")
        self.assertEqual(status, 0, err)
        html = (self.dir / "page.html").read_text(encoding="utf-8")
        self.assertLess(len(html.encode()), 5 * 10 ** 6)
        from sortbench_report.render import figures, page
        sections = re.findall(r'<section class="arrangement".*?</section>', html, re.S)
        self.assertEqual(len(sections), len(labels.ARRANGEMENTS))
        for sec in sections:
            rows = sec.split('<table class="results">')[1].split("</table>")[0].count("<tr>")
            self.assertLessEqual(rows - 1, page.TABLE_ROWS + len(labels.METHODS))
            self.assertIn("thinned from 25002", sec)
            self.assertIn("<details>", sec)
            self.assertIn("thinned to about %d points" % figures.MAX_POINTS, sec)
        methods = html.split('<section id="methods">')[1]
        self.assertIn("thinned from 4167", methods)
        ids = re.findall(r'\bid="([^"]+)"', html)
        self.assertEqual(len(ids), len(set(ids)), "duplicate ids")

    def test_thinning_keeps_the_ends_and_spreads_on_a_log_scale(self):
        from sortbench_report.render.figures import thin
        sizes = list(range(1, 100001))
        kept = thin(sizes, size=lambda n: n, limit=50)
        self.assertEqual((kept[0], kept[-1]), (1, 100000))
        self.assertLessEqual(len(kept), 51)
        # As many points in the last decade as in the one before it, give or take one.
        per_decade = [sum(10 ** d <= n < 10 ** (d + 1) for n in kept) for d in (3, 4)]
        self.assertLessEqual(abs(per_decade[0] - per_decade[1]), 1)
        self.assertEqual(thin(sizes[:10], size=lambda n: n, limit=50), sizes[:10])


if __name__ == "__main__":
    unittest.main()
