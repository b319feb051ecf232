"""Tests for tools/sortbench-report, run as a subprocess on small logs."""

import os
import pathlib
import struct
import subprocess
import sys
import tempfile
import unittest

REPO = pathlib.Path(__file__).resolve().parents[2]
# Tests run the tool from a scratch directory, so a relative override is
# taken relative to where the test run started.
TOOL = os.path.abspath(os.environ.get("SORTBENCH_REPORT")
                       or REPO / "tools" / "sortbench-report")


def result(method, arr, n, a, c, t):
    """One log line exactly as sortbench prints it (same printf format)."""
    return ("%-13s %-14s; %10d elements; Assignments: %10d; Comparisons: %10d; "
            "Elapsed time: %10.6f;\n" % (method + ";", arr + ";", n, a, c, t))


def log(*lines):
    return "log.txt\n" + "".join(lines)


class ToolCase(unittest.TestCase):
    def setUp(self):
        self._tmp = tempfile.TemporaryDirectory()
        self.dir = pathlib.Path(self._tmp.name)

    def tearDown(self):
        self._tmp.cleanup()

    def run_tool(self, content, *args, name="log.txt"):
        """Write content (str or bytes; None = no file) and run the tool on it."""
        if content is not None:
            data = content.encode() if isinstance(content, str) else content
            (self.dir / name).write_bytes(data)
        proc = subprocess.run([sys.executable, TOOL, *args], cwd=self.dir,
                              capture_output=True, text=True, timeout=120)
        self.assertNotIn("Traceback", proc.stderr)
        return proc

    def run_ok(self, content, *args):
        proc = self.run_tool(content, *args)
        self.assertEqual(proc.returncode, 0, proc.stderr)
        return proc.stdout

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
        out = self.run_ok(log(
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
        self.assertEqual(out.splitlines()[0],
                         "log.txt: 2 result lines, 6 other lines skipped")

    def test_truncated_last_line_is_skipped(self):
        full = result("Mergesort", "Sorted", 1000, 9976, 5044, 0.000123)
        for cut in (10, full.index("Assignments") + 15, len(full) - 4,
                    len(full) - 2):
            with self.subTest(tail=full[:cut]):
                out = self.run_ok(log(result("Mergesort", "Sorted", 100, 672, 316,
                                             0.000010), full[:cut]))
                self.assertEqual(out.splitlines()[0],
                                 "log.txt: 1 result line, 1 other line skipped")
        # Cut just after the final ';' the record is complete.
        out = self.run_ok(log(full[:-1]))
        self.assertTrue(out.startswith("log.txt: 1 result line, 0 other lines"))

    def test_unusable_logs(self):
        cases = [
            ("missing", None, 2, "sortbench-report: cannot read log.txt: "
                                 "No such file or directory"),
            ("empty", "", 1, "sortbench-report: no result lines in log.txt"),
            ("header only", "log.txt\n", 1,
             "sortbench-report: no result lines in log.txt"),
            ("messages only", log("File Invalid\n"), 1,
             "sortbench-report: no result lines in log.txt"),
            ("binary", bytes(range(256)) * 8, 1,
             "sortbench-report: no result lines in log.txt"),
        ]
        for name, content, status, message in cases:
            with self.subTest(name):
                (self.dir / "log.txt").unlink(missing_ok=True)
                proc = self.run_tool(content)
                self.assertEqual(proc.returncode, status)
                self.assertEqual(proc.stderr.strip(), message)
                self.assertEqual(proc.stdout, "")

    def test_directory_as_log(self):
        proc = self.run_tool(None, str(self.dir))
        self.assertEqual(proc.returncode, 2)
        self.assertIn("cannot read %s: " % self.dir, proc.stderr)


class TableTest(ToolCase):
    def test_repeats_give_median_counts_and_time_spread(self):
        # 16 log2 16 = 64, so the medians 32, 96, 0.064 give ratios
        # 0.5, 1.5 and 1e-3.
        out = self.run_ok(log(
            result("QuicksortO", "Almost Sorted", 16, 48, 96, 0.128),
            result("QuicksortO", "Almost Sorted", 16, 32, 100, 0.032),
            result("QuicksortO", "Almost Sorted", 16, 20, 90, 0.064),
            result("QuicksortO", "Almost Sorted", 1, 0, 3, 0.0),
        ))
        self.assertIn("== Almost Sorted ==", out)
        self.assertEqual(self.table_row(out, "QuicksortO", 16),
                         ["QuicksortO", "16", "3", "32", "96", "0.064000",
                          "0.032000", "0.128000", "0.500", "1.500", "1.000e-03"])
        # log2 1 = 0: no ratio rather than a division by zero.
        self.assertEqual(self.table_row(out, "QuicksortO", 1)[-3:], ["-"] * 3)

    def test_arrangements_are_reported_separately(self):
        out = self.run_ok(log(
            result("Heapsort", "Inverted", 8, 1, 2, 0.0),
            result("Heapsort", "Sorted", 8, 3, 4, 0.0),
        ))
        sorted_part, inverted_part = out.split("== Sorted ==")[1].split("== Inverted ==")
        self.assertEqual(self.table_row(sorted_part, "Heapsort", 8)[3:5], ["3", "4"])
        self.assertEqual(self.table_row(inverted_part, "Heapsort", 8)[3:5], ["1", "2"])


class FitTest(ToolCase):
    # (case, [(n, assignments, comparisons, seconds)], measure, expected line)
    CASES = [
        ("exact 2 n log2 n",
         [(2, 1, 4, 0), (4, 1, 16, 0), (8, 1, 48, 0), (16, 1, 128, 0)],
         "comparisons", "comparisons ~ 2.00 n log2 n (err 0.0%"),
        ("exact n^2",
         [(10, 300, 1, 0), (100, 30000, 1, 0), (1000, 3000000, 1, 0)],
         "assignments", "assignments ~ 3.00 n^2 (err 0.0%"),
        ("exact n",
         [(10, 1, 50, 0), (100, 1, 500, 0), (1000, 1, 5000, 0)],
         "comparisons", "comparisons ~ 5.00 n (err 0.0%"),
        # y = 10, 30 at n = 10, 20. n log2 n: c = 2925.4/8575.2 = 0.341,
        # residuals -13.3% and +1.7%, RMS 9.5%; n: c = 700/500 = 1.4,
        # RMS of -40% and +6.7% = 28.7%; n^2: c = 13000/170000, RMS 16.7%.
        ("noisy, worked by hand",
         [(10, 10, 1, 0), (20, 30, 1, 0)],
         "assignments",
         "assignments ~ 0.341 n log2 n (err 9.5%; other models: n 28.7%, n^2 16.7%)"),
        # y = n fits c*n exactly, but log2 n barely moves between 1000 and
        # 1001, so n log2 n is within the tie margin and wins.
        ("near tie goes to n log2 n",
         [(1000, 1000, 1, 0), (1001, 1001, 1, 0)],
         "assignments", "assignments ~ 0.100 n log2 n (err 0.0%"),
        ("seconds fit",
         [(1000, 1, 1, 0.01), (2000, 1, 1, 0.02), (4000, 1, 1, 0.04)],
         "seconds", "seconds ~ 1.00e-05 n (err 0.0%"),
        ("one size", [(100, 5, 5, 0.1), (100, 6, 6, 0.1)],
         "comparisons", "comparisons: too few sizes"),
        ("n = 1 is not a usable size", [(1, 0, 0, 0), (64, 5, 5, 0.1)],
         "assignments", "assignments: too few sizes"),
        ("clock too coarse", [(10, 5, 5, 0), (100, 6, 6, 0)],
         "seconds", "seconds: 0 at every size"),
    ]

    def test_fits(self):
        for name, points, measure, expected in self.CASES:
            with self.subTest(name):
                out = self.run_ok(log(*(result("Mergesort", "Random", n, a, c, t)
                                        for n, a, c, t in points)))
                lines = [l for l in self.fit_lines(out) if l.startswith(measure)]
                self.assertEqual(len(lines), 1, out)
                self.assertTrue(lines[0].startswith(expected), lines[0])

    def test_fits_are_per_method_and_use_medians(self):
        # An outlier repeat must not pull the fit: medians are 2 n log2 n.
        out = self.run_ok(log(
            result("Heapsort", "Random", 4, 0, 16, 0),
            result("Heapsort", "Random", 4, 0, 16, 0),
            result("Heapsort", "Random", 4, 0, 9999, 0),
            result("Heapsort", "Random", 8, 0, 48, 0),
            result("Mergesort", "Random", 4, 0, 4, 0),
            result("Mergesort", "Random", 8, 0, 8, 0),
        ))
        fits = self.fit_lines(out)
        self.assertEqual(fits[1][:35], "comparisons ~ 2.00 n log2 n (err 0.")
        self.assertEqual(fits[4][:26], "comparisons ~ 1.00 n (err ")


class CsvTest(ToolCase):
    def test_csv_has_one_row_per_result(self):
        content = log(
            result("Quicksort", "Sorted", 10, 24, 67, 0.000001),
            "File Invalid\n",
            result("Quicksort", "Sorted", 10, 24, 67, 0.000002),
            # 14-character label leaves no padding; counts overflow 10 digits.
            result("MergesortO", "Almost Sorted", 12345678901, 123456789012,
                   1234567890123, 12.5),
        )
        self.run_ok(content, "--csv", "out.csv")   # LOG defaults to log.txt
        self.assertEqual((self.dir / "out.csv").read_text().splitlines(), [
            "method,arrangement,size,assignments,comparisons,seconds",
            "Quicksort,Sorted,10,24,67,0.000001",
            "Quicksort,Sorted,10,24,67,0.000002",
            "MergesortO,Almost Sorted,12345678901,123456789012,1234567890123,12.500000",
        ])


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
        self.run_ok(log(*lines), "--plot", "grid.png")
        self.assertEqual(self.png_size(self.dir / "grid.png"), (1500, 800))

    def test_svg_and_bad_extension(self):
        content = log(result("Quicksort", "Random", 100, 1, 1, 0.1),
                      result("Quicksort", "Random", 1000, 10, 10, 1.0))
        self.run_ok(content, "--plot", "grid.svg")
        self.assertIn("<svg", (self.dir / "grid.svg").read_text()[:500])

        proc = self.run_tool(content, "--plot", "grid.jpg")
        self.assertEqual(proc.returncode, 2)
        self.assertIn("sortbench-report: --plot grid.jpg:", proc.stderr)
        self.assertFalse((self.dir / "grid.jpg").exists())


if __name__ == "__main__":
    unittest.main()
