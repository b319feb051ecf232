"""The log reader on its own: every kind of line sortbench writes, damaged lines, runs that
stopped early, and real logs made with --seed (fixtures/, remade by fixtures/make.sh)."""

import pathlib
import unittest

from helpers import TempDirCase, result
from sortbench_report.errors import Fail
from sortbench_report.models.log import CUT, parse_text, read_log

FIXTURES = pathlib.Path(__file__).resolve().parent / "fixtures"
LINE = result("Quicksort", "Random", 1000, 11250, 10890, 0.000125)


class LineKindsTest(unittest.TestCase):
    def test_every_kind_of_line(self):
        # (what, line, results, skipped): one line after the header each.
        cases = [
            ("result", LINE, 1, 0),
            ("label that fills its padding", result("HeapsortO", "Almost Sorted", 5, 37, 12,
                                                     0.000001), 1, 0),
            ("count wider than its column",
             result("Mergesort", "Sorted", 3, 12345678901, 2, 0.5), 1, 0),
            ("CRLF ending", LINE.replace("\n", "\r\n"), 1, 0),
            ("time in exponent form", LINE.replace("  0.000125;", "1.25e-4;"), 1, 0),
            ("blank line", "   \n", 0, 0),
            ("script error message",
             'Line Invalid: 26; error: "xyz"; Expected type of array in second argument!\n',
             0, 1),
            ("unknown method", LINE.replace("Quicksort;", "Bogosort; "), 0, 1),
            ("unknown arrangement", LINE.replace("Random;", "Shuffled;"), 0, 1),
            ("no trailing ';'", LINE.replace("0.000125;", "0.000125"), 0, 1),
            ("time not finite", LINE.replace("  0.000125;", "inf;"), 0, 1),
            ("negative count", LINE.replace("11250", "-1250"), 0, 1),
            ("control bytes", "\x00\x0c\x1b[2J\n", 0, 1),
        ]
        for what, line, results, skipped in cases:
            with self.subTest(what):
                log = parse_text("log.txt\n" + line)
                self.assertEqual((len(log.results), log.skipped, log.complete),
                                 (results, skipped, True))

    def test_result_fields(self):
        r = parse_text("log.txt\n" + LINE).results[0]
        self.assertEqual(r, ("Quicksort", "Random", 1000, 11250, 10890, 0.000125, "0.000125"))
        wide = parse_text(result("Mergesort", "Sorted", 3, 12345678901, 2, 0.5)).results[0]
        self.assertEqual(wide.assignments, 12345678901)

    def test_header_counts_only_on_the_first_line(self):
        self.assertEqual(parse_text("log.txt\n" + LINE).skipped, 0)
        self.assertEqual(parse_text(LINE).skipped, 0)
        self.assertEqual(parse_text(LINE + "log.txt\n").skipped, 1)


class EndedRunTest(unittest.TestCase):
    def test_messages_that_stop_a_run(self):
        for message in ("internal error - vector not sorted - position 17",
                        "internal error - vector not sorted - position -1",
                        "Not enough memory to sort", "File Invalid", "File can't be read"):
            with self.subTest(message):
                log = parse_text("log.txt\n" + LINE + message + "\n")
                self.assertEqual((log.complete, log.ended_by, log.ended_line),
                                 (False, message, 3))
                self.assertEqual(len(log.results), 1)

    def test_first_ending_is_the_one_named(self):
        log = parse_text("log.txt\nFile Invalid\n" + LINE + "Not enough memory to sort\n")
        self.assertEqual((log.ended_by, log.ended_line, log.skipped), ("File Invalid", 2, 2))

    def test_cut_in_mid_line(self):
        for cut in (1, 40, len(LINE) - 2):
            with self.subTest(cut=cut):
                log = parse_text("log.txt\n" + LINE + LINE[:cut])
                self.assertEqual((log.ended_by, log.ended_line, len(log.results)), (CUT, 3, 1))
        # The final ';' written but not the newline: the result counts, the run did not end.
        log = parse_text("log.txt\n" + LINE.rstrip("\n"))
        self.assertEqual((len(log.results), log.ended_by), (1, CUT))

    def test_message_text_inside_another_line_ends_nothing(self):
        log = parse_text("log.txt\nnote: File Invalid was fixed\n" + LINE)
        self.assertTrue(log.complete)


class RealLogTest(TempDirCase):
    def test_seeded_log(self):
        log = read_log(str(FIXTURES / "seeded.txt"))
        self.assertTrue(log.complete)
        # 24 results of the loop, the bad line's message, and two short results.
        self.assertEqual((len(log.results), log.skipped), (26, 1))
        self.assertEqual(log.results[0][:5], ("Quicksort", "Sorted", 100, 252, 982))
        self.assertEqual(log.results[-2][:5], ("HeapsortO", "Almost Sorted", 5, 37, 12))
        self.assertEqual(log.results[-1][:3], ("QuicksortO", "Inverted", 5))

    def test_same_seed_same_counts(self):
        def counts(name):
            return [r[:5] for r in read_log(str(FIXTURES / name)).results]
        self.assertEqual(counts("seeded.txt"), counts("seeded-again.txt"))
        other = counts("seed4.txt")
        differ = {r[1] for r, s in zip(counts("seeded.txt"), other) if r != s}
        self.assertEqual(differ, {"Random"})

    def test_real_logs_that_stopped(self):
        cut = read_log(str(FIXTURES / "cut.txt"))
        self.assertEqual((cut.ended_by, cut.ended_line, len(cut.results)), (CUT, 13, 11))
        invalid = read_log(str(FIXTURES / "file-invalid.txt"))
        self.assertEqual((invalid.ended_by, invalid.ended_line, invalid.results),
                         ("File Invalid", 1, []))

    def test_unreadable(self):
        for what, path in (("missing", self.dir / "none.txt"), ("a directory", self.dir)):
            with self.subTest(what):
                with self.assertRaises(Fail) as e:
                    read_log(str(path))
                self.assertEqual(e.exception.status, 2)
                self.assertTrue(str(e.exception).startswith("cannot read %s: " % path))

    def test_bytes_that_are_not_utf8(self):
        self.write("log.txt", b"log.txt\n\xff\xfe\n" + LINE.encode())
        log = read_log(str(self.dir / "log.txt"))
        self.assertEqual((len(log.results), log.skipped), (1, 1))


if __name__ == "__main__":
    unittest.main()
