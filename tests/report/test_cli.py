"""The command line on small logs: parsing, tables, fits as printed, CSV, JSON, plots, and
what happens without the third-party modules."""

import json
import math
import os
import struct
import sys
import unittest

from helpers import SCRIPT, TempDirCase, launcher, log, result


class ToolCase(TempDirCase):
    def report(self, content, *args):
        if content is not None:
            self.write("log.txt", content)
        status, out, err = self.run_main(*args)
        self.assertEqual(status, 0, err)
        return out

    @staticmethod
    def table_row(out, method, n):
        for line in out.splitlines():
            cells = line.split()
            if cells[:2] == [method, str(n)]:
                return cells
        raise AssertionError("no row for %s %d in:\n%s" % (method, n, out))

    @staticmethod
    def fit_lines(out):
        return [l.strip() for l in out.splitlines() if l.startswith("    ")]


class ParsingTest(ToolCase):
    def test_other_lines_are_counted_not_parsed(self):
        out = self.report(log(
            result("Quicksort", "Random", 10, 24, 67, 0.000001),
            'Line Invalid: 3; error: "ab\n',          # quoted newline: 2 lines
            'c"; Expected type of array in second argument!\n',
            "\n",
            "File Invalid\r\n",
            "internal error - vector not sorted - position 5\n",
            "Bubblesort;   Random;       ;         10 elements; Assignments:"
            "          1; Comparisons:          1; Elapsed time:   0.000001;\n",
            "log.txt\n",                              # only the first is a header
            result("Heapsort", "Inverted", 10, 30, 40, 0.000002),
        ))
        self.assertEqual(out.splitlines()[0], "log.txt: 2 result lines, 6 other lines skipped")

    def test_truncated_last_line_is_skipped(self):
        full = result("Mergesort", "Sorted", 1000, 9976, 5044, 0.000123)
        for cut in (10, full.index("Assignments") + 15, len(full) - 4, len(full) - 2):
            with self.subTest(tail=full[:cut]):
                out = self.report(log(result("Mergesort", "Sorted", 100, 672, 316, 0.00001),
                                      full[:cut]))
                self.assertEqual(out.splitlines()[0],
                                 "log.txt: 1 result line, 1 other line skipped")
        # Cut just after the final ';' the record is complete.
        out = self.report(log(full[:-1]))
        self.assertTrue(out.startswith("log.txt: 1 result line, 0 other lines"))

    def test_unusable_logs(self):
        cases = [
            ("missing", None, 2, "sortbench-report: cannot read log.txt: "
                                 "No such file or directory"),
            ("empty", "", 1, "sortbench-report: no result lines in log.txt"),
            ("header only", "log.txt\n", 1, "sortbench-report: no result lines in log.txt"),
            ("messages only", log("File Invalid\n"), 1,
             "sortbench-report: no result lines in log.txt"),
            ("binary", bytes(range(256)) * 8, 1,
             "sortbench-report: no result lines in log.txt"),
        ]
        for name, content, status, message in cases:
            with self.subTest(name):
                (self.dir / "log.txt").unlink(missing_ok=True)
                if content is not None:
                    self.write("log.txt", content)
                code, out, err = self.run_main()
                self.assertEqual((code, err.strip(), out), (status, message, ""))

    def test_directory_as_log(self):
        code, _, err = self.run_main(str(self.dir))
        self.assertEqual(code, 2)
        self.assertIn("cannot read %s: " % self.dir, err)


class TableTest(ToolCase):
    def test_repeats_give_median_counts_time_spread_and_ratios(self):
        # 16 log2 16 = 64, so the medians 32, 96, 0.064 give ratios 0.5, 1.5 and 1e-3;
        # log2 16! = 44.25, so 96 comparisons are 2.169 times the lower bound.
        out = self.report(log(
            result("QuicksortO", "Almost Sorted", 16, 48, 96, 0.128),
            result("QuicksortO", "Almost Sorted", 16, 32, 100, 0.032),
            result("QuicksortO", "Almost Sorted", 16, 20, 90, 0.064),
            result("QuicksortO", "Almost Sorted", 1, 0, 3, 0.0),
        ))
        self.assertIn("== Almost Sorted ==", out)
        self.assertIn("comp/lg n!", out)
        self.assertEqual(self.table_row(out, "QuicksortO", 16),
                         ["QuicksortO", "16", "3", "32", "96", "0.064000", "0.048000",
                          "0.032000",
                          "0.128000", "0.500", "1.500", "2.169", "1.000e-03"])
        # log2 1 = 0: no ratio rather than a division by zero.
        self.assertEqual(self.table_row(out, "QuicksortO", 1)[-4:], ["-"] * 4)

    def test_arrangements_are_reported_separately(self):
        out = self.report(log(result("Heapsort", "Inverted", 8, 1, 2, 0.0),
                              result("Heapsort", "Sorted", 8, 3, 4, 0.0)))
        sorted_part, inverted_part = out.split("== Sorted ==")[1].split("== Inverted ==")
        self.assertEqual(self.table_row(sorted_part, "Heapsort", 8)[3:5], ["3", "4"])
        self.assertEqual(self.table_row(inverted_part, "Heapsort", 8)[3:5], ["1", "2"])


class FitTextTest(ToolCase):
    SIZES = (100, 1000, 10000, 100000)

    def fits_for(self, rows, *args):
        out = self.report(log(*(result("Mergesort", "Random", n, a, c, t)
                                for n, a, c, t in rows)), *args)
        return {l.split()[0].rstrip(":"): l for l in self.fit_lines(out)}

    def test_fit_lines(self):
        import math
        rows = [(n, 3 * n * n, round(2 * n * math.log2(n)), 1e-8 * n * math.log2(n))
                for n in self.SIZES]
        fits = self.fits_for(rows)
        # Exact counts: the family with its constant, no lower-order term of rounding error.
        self.assertRegex(fits["assignments"],
                         r"^assignments: 3\.00 n\^2 \(95%: 3\.00 to 3\.00 for the n\^2\); grows "
                         r"like n\^2\.00 \(2\.00 to 2\.00\); err 0\.0%; others: n \d+\.\d%, "
                         r"n log2 n \d+\.\d%, n\^k 0\.0%; 4 sizes$")
        self.assertRegex(fits["comparisons"],
                         r"^comparisons: 2\.00 n log2 n (\+|-) [\d.e-]+ n \(95%: 2\.00 to 2\.00 "
                         r"for the n log2 n\); grows like n\^1\.1\d ")
        # 100 elements took 6.6 us, below the default floor of 100 us.
        self.assertTrue(fits["seconds"].endswith(
            "3 sizes (left out: 1 below 0.000100 s)"), fits["seconds"])
        fits = self.fits_for(rows, "--time-floor", "0.001")
        self.assertEqual(fits["seconds"], "seconds: too few sizes (2 usable sizes; left out: "
                                          "2 below 0.001000 s); a fit needs 3")

    def test_undecided_and_no_model(self):
        # Assignments grow like n^1.70, which no family is; comparisons are n log2 n + 20 n
        # with 5% noise, where the sizes cannot tell n from n log2 n; three sizes name none.
        sizes = (10 ** 4, 3 * 10 ** 4, 10 ** 5, 3 * 10 ** 5, 10 ** 6)
        noise = (1.0, 1.05, 0.96, 1.03, 0.98)
        rows = [(n, round(n ** 1.7 * e), round((n * math.log2(n) + 20 * n) * e), 0.0)
                for n, e in zip(sizes, noise)]
        fits = self.fits_for(rows)
        self.assertRegex(fits["assignments"],
                         r"^assignments: none: grows like n\^1\.[67]\d \(1\.\d\d to 1\.\d\d\); "
                         r"err: n [\d.]+%, n log2 n [\d.]+%, n\^2 [\d.]+%, n\^k [\d.]+%; 5 sizes$")
        self.assertRegex(fits["comparisons"],
                         r"^comparisons: undecided: n or n log2 n - add sizes above 1000000; "
                         r"grows like n\^1\.\d\d ")
        fits = self.fits_for(rows[:3])
        self.assertRegex(fits["assignments"], r"^assignments: too few sizes to name a model "
                                              r"\(3; 4 needed\); grows like n\^1\.\d\d ")

    def test_clock_too_coarse(self):
        fits = self.fits_for([(n, n, n, 0.0) for n in self.SIZES])
        self.assertEqual(fits["seconds"], "seconds: 0 at every size")


class OutputFilesTest(ToolCase):
    def test_csv_has_one_row_per_result(self):
        content = log(
            result("Quicksort", "Sorted", 10, 24, 67, 0.000001),
            "File Invalid\n",
            result("Quicksort", "Sorted", 10, 24, 67, 0.000002),
            # 14-character label leaves no padding; counts overflow 10 digits.
            result("MergesortO", "Almost Sorted", 12345678901, 123456789012, 1234567890123,
                   12.5),
        )
        self.report(content, "--csv", "out.csv")   # LOG defaults to log.txt
        self.assertEqual((self.dir / "out.csv").read_text().splitlines(), [
            "method,arrangement,size,assignments,comparisons,seconds",
            "Quicksort,Sorted,10,24,67,0.000001",
            "Quicksort,Sorted,10,24,67,0.000002",
            "MergesortO,Almost Sorted,12345678901,123456789012,1234567890123,12.500000",
        ])

    def test_json_holds_groups_and_fits(self):
        rows = [result("Heapsort", "Random", n, 2 * n, 3 * n, t)
                for n in (10, 100, 1000) for t in (0.001 * n, 0.002 * n, 0.0015 * n)]
        self.report(log(*rows), "--json", "out.json")
        data = json.loads((self.dir / "out.json").read_text())
        self.assertEqual((data["result_lines"], data["time_floor"]), (9, 1e-4))
        (g,) = data["groups"]
        self.assertEqual((g["method"], g["arrangement"], g["sizes"], g["repeats"]),
                         ("Heapsort", "Random", [10, 100, 1000], [3, 3, 3]))
        t = g["seconds"]
        self.assertEqual((t["median"], t["min"], t["max"]),
                         ([0.015, 0.15, 1.5], [0.01, 0.1, 1.0], [0.02, 0.2, 2.0]))
        # Every repeat, in log order, and the interquartile range next to the median.
        self.assertEqual(t["values"], [[0.01, 0.02, 0.015], [0.1, 0.2, 0.15], [1.0, 2.0, 1.5]])
        for iqr, expected in zip(t["iqr"], (0.005, 0.05, 0.5)):
            self.assertAlmostEqual(iqr, expected)
        self.assertAlmostEqual(g["comparisons_per_log2_factorial"][0], 30 / 21.791, places=3)
        fits = {f["measure"]: f for f in data["fits"]}
        self.assertEqual(set(fits), {"assignments", "comparisons", "seconds"})
        a = fits["assignments"]
        # Three sizes: an exponent, but no family named.
        self.assertEqual((a["method"], a["arrangement"], a["verdict"], a["model"],
                          a["sizes_used"]), ("Heapsort", "Random", None, None, 3))
        self.assertAlmostEqual(a["exponent"], 1.0)
        self.assertAlmostEqual(a["families"]["n"]["a"], 2.0)
        for key in ("interval", "error", "below_floor", "exponent_interval", "candidates",
                    "power_error", "others"):
            self.assertIn(key, a)


class PlotTest(ToolCase):
    @staticmethod
    def png_size(path):
        with open(path, "rb") as f:
            head = f.read(24)
        if head[:8] != b"\x89PNG\r\n\x1a\n" or head[12:16] != b"IHDR":
            raise AssertionError("not a PNG: %r" % head)
        return struct.unpack(">II", head[16:24])

    def test_png_has_one_row_per_arrangement(self):
        lines = [result(m, "Random", n, n * 2, n * 3, n * 1e-6)
                 for m in ("Quicksort", "HeapsortO") for n in (100, 1000, 10000)]
        # Zero times cannot go on a log axis; the panel must still render.
        lines += [result("Heapsort", "Inverted", n, n, n, 0.0) for n in (100, 1000)]
        self.report(log(*lines), "--plot", "grid.png")
        self.assertEqual(self.png_size(self.dir / "grid.png"), (1500, 800))

    def test_svg_shows_spread_zero_times_and_reference(self):
        content = log(result("Quicksort", "Random", 100, 1, 1, 0.0),
                      result("Quicksort", "Random", 1000, 10, 10, 0.001),
                      result("Quicksort", "Random", 1000, 10, 10, 0.003),
                      result("Quicksort", "Random", 10000, 100, 100, 0.02))
        self.report(content, "--plot", "grid.svg")
        svg = (self.dir / "grid.svg").read_text()
        self.assertIn("<svg", svg[:500])
        for text in ("below the log", "n log2 n (slope reference)", "min\u2013max of repeats"):
            self.assertIn(text, svg)

    def test_bad_extension(self):
        code, _, err = self.run_main("--plot", "grid.jpg", str(self.write(
            "log.txt", log(result("Quicksort", "Random", 100, 1, 1, 0.1)))))
        self.assertEqual(code, 2)
        self.assertIn("sortbench-report: --plot grid.jpg:", err)
        self.assertFalse((self.dir / "grid.jpg").exists())


class BackendTest(unittest.TestCase):
    def test_importing_the_figures_leaves_the_users_backend(self):
        # A notebook imports the report's figures next to its own plots: only the command line
        # picks a file backend, and only when the user has not chosen one.
        import subprocess
        from helpers import TOOLS
        code = ("import matplotlib; import sortbench_report.render.figures; "
                "print(matplotlib.get_backend().lower())")
        env = dict(os.environ, MPLBACKEND="svg", PYTHONPATH=str(TOOLS))
        out = subprocess.run([sys.executable, "-c", code], env=env, capture_output=True,
                             text=True, check=True).stdout
        self.assertEqual(out.strip(), "svg")


class InterpreterTest(ToolCase):
    """The entry script under interpreters that lack modules, and the build's launcher."""
    CONTENT = log(*(result("Quicksort", "Random", n, n, n, 0.001 * n) for n in (10, 100, 1000)))

    def hide(self, *modules):
        """A command running the entry script with these modules made unimportable."""
        code = ("import sys, runpy\nfor m in %r: sys.modules[m] = None\n"
                "sys.argv = [%r] + sys.argv[1:]\nrunpy.run_path(%r, run_name='__main__')"
                % (modules, str(SCRIPT), str(SCRIPT)))
        return [sys.executable, "-c", code]

    def test_missing_modules_give_one_line(self):
        self.write("log.txt", self.CONTENT)
        cases = [
            ([sys.executable, "-S", str(SCRIPT)], [], "numpy, scipy",
             "python3-numpy python3-scipy"),
            (self.hide("matplotlib"), ["--plot", "x.png"], "matplotlib", "python3-matplotlib"),
            (self.hide("jinja2"), ["--html", "x.html"], "jinja2", "python3-jinja2"),
        ]
        for command, args, modules, packages in cases:
            with self.subTest(modules):
                proc = self.run_tool(*args, command=command)
                self.assertEqual(proc.returncode, 2)
                self.assertEqual(proc.stdout, "")
                (line,) = proc.stderr.splitlines()
                self.assertIn("needs %s, which %s cannot import" % (modules, sys.executable),
                              line)
                self.assertIn(packages, line)

    def test_tables_and_csv_without_plotting_modules(self):
        self.write("log.txt", self.CONTENT)
        proc = self.run_tool("--csv", "out.csv", command=self.hide("matplotlib", "jinja2"))
        self.assertEqual(proc.returncode, 0, proc.stderr)
        self.assertIn("== Random ==", proc.stdout)
        self.assertEqual(len((self.dir / "out.csv").read_text().splitlines()), 4)

    @unittest.skipUnless(launcher(), "SORTBENCH_REPORT_LAUNCHER not set (run through ctest)")
    def test_launcher_ignores_the_python3_on_path(self):
        # The first python3 on PATH is one that cannot run anything.
        fake = self.dir / "bin"
        fake.mkdir()
        (fake / "python3").write_text("#!/bin/sh\necho wrong python >&2\nexit 99\n")
        (fake / "python3").chmod(0o755)
        self.write("log.txt", self.CONTENT)
        env = dict(os.environ, PATH="%s:%s" % (fake, os.environ.get("PATH", "")))
        proc = self.run_tool("--plot", "x.png", command=[launcher()], env=env)
        self.assertEqual(proc.returncode, 0, proc.stderr)
        self.assertTrue((self.dir / "x.png").exists())


if __name__ == "__main__":
    unittest.main()
