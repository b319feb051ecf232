"""The report tool given what it cannot use: any bytes as a log, numbers no output can hold,
outputs that cannot be written, broken dependencies, an old Python, hostile file names. Each
ends with a report or one line on standard error and a status, never a traceback; a failed
output leaves no cut file behind. Also: logs the program writes read back exactly, and the
outputs of logs of very many sizes stay small and say they were thinned."""

import json
import os
import re
import resource
import subprocess
import sys
import unittest
from unittest import mock

from hypothesis import HealthCheck, given, settings, strategies as st

from helpers import SCRIPT, TOOLS, TempDirCase, log, result
from sortbench_report import labels

# Fixed and small, so that CI is deterministic and fast.
FEW = settings(max_examples=25, derandomize=True, deadline=None, database=None,
               suppress_health_check=list(HealthCheck))
LOG = log(*(result("Quicksort", "Random", n, 3 * n, 5 * n, 1e-6 * n) for n in (100, 1000, 10000)))


class Case(TempDirCase):
    def one_line(self, err):
        """The message: exactly one line besides warnings, naming the tool."""
        self.assertNotIn("Traceback", err)
        lines = [l for l in err.splitlines() if not l.startswith("sortbench-report: warning: ")]
        self.assertEqual(len(lines), 1, err)
        self.assertTrue(lines[0].startswith("sortbench-report: "), err)
        self.assertNotIn("Traceback", err)
        return lines[0]

    def leftovers(self):
        return sorted(p.name for p in self.dir.iterdir() if p.name.endswith(".part"))


class AnyBytesTest(Case):
    @FEW
    @given(st.binary(max_size=400) | st.lists(st.sampled_from([
        LOG.encode(), b"log.txt\n", b"\n", b"\r\n", b"\x00", b"\xff\xfe", b"\x1b[2J",
        result("Heapsort", "Sorted", 10, 1, 2, 0.5).encode(), b"Elapsed time: 1e999;\n",
        result("Mergesort", "Inverted", 7, 10 ** 19, 3, 1e308).encode(),
        result("MergesortO", "Inverted", 7, 3, 10 ** 30, 1e-300).encode(),
        ("9" * 5000).encode()]), max_size=8).map(b"".join))
    def test_any_bytes_give_a_report_or_one_line(self, data):
        self.write("log.txt", data)
        for args in ((), ("--json", "o.json", "--markdown", "o.md"), ("--methods", "mer,mero")):
            status, out, err = self.run_main("log.txt", *args)
            if status == 0:
                self.assertTrue(out.startswith("log.txt: "), out[:200])
            else:
                self.assertIn(status, (1, 2))
                self.one_line(err)
            self.assertEqual(self.leftovers(), [])


def program():
    path = os.environ.get("SORTBENCH_BINARY")
    return path if path and os.path.exists(path) else None


@unittest.skipUnless(program(), "SORTBENCH_BINARY names no sortbench program")
class ProgramLogsTest(Case):
    METHODS = tuple(labels.METHOD_CODES.values())
    ARRANGEMENTS = tuple(labels.ARRANGEMENT_CODES.values())

    @FEW
    @given(st.integers(0, 2 ** 32 - 1),
           st.lists(st.tuples(st.integers(1, 3000), st.sampled_from(ARRANGEMENTS),
                              st.sampled_from(METHODS)), min_size=1, max_size=12))
    def test_logs_of_seeded_scripts_read_back_exactly(self, seed, lines):
        from sortbench_report.models.log import read_log
        self.write("in.txt", "SortingInput.dat\n" + "".join(
            "%d;%s;npr;%s\n" % line for line in lines))
        run = subprocess.run([program(), "--seed", str(seed)], cwd=self.dir, timeout=60,
                             capture_output=True)
        self.assertEqual(run.returncode, 0, run.stderr)
        text = (self.dir / "log.txt").read_text()
        # The counts as the line shows them, read without the tool's pattern.
        shown = []
        for line in text.splitlines()[1:]:
            fields = [f.strip() for f in line.split(";")]
            shown.append((fields[0], fields[1], int(fields[3].split()[0]),
                          int(fields[4].split(":")[1]), int(fields[5].split(":")[1]),
                          float(fields[6].split(":")[1])))
        read = read_log(str(self.dir / "log.txt"))
        self.assertTrue(read.complete)
        self.assertEqual(read.skipped, 0)
        self.assertEqual([r[:6] for r in read.results], shown)
        self.assertEqual([(r.size, r.method[:3].lower()) for r in read.results],
                         [(n, m[:3]) for n, _, m in lines])


class NumbersTest(Case):
    def test_numbers_no_output_can_hold(self):
        huge = 10 ** 26
        cases = [
            ("count above 2^63", result("Quicksort", "Random", 10, 2 ** 63, 5, 0.1), ["--plot", "o.png"]),
            ("5,000-digit count", result("Quicksort", "Random", 10, 5, 1, 0.1).replace(
                "         5;", "9" * 5000 + ";", 1), ["--json", "o.json"]),
            ("26-digit size", result("Quicksort", "Random", huge, 5, 1, 0.1),
             ["--json", "o.json", "--html", "o.html", "--plot", "o.png"]),
        ]
        for what, line, args in cases:
            with self.subTest(what):
                # The line is no line sortbench writes: skipped, and counted as such.
                self.write("log.txt", log(result("Heapsort", "Sorted", 20, 7, 9, 0.01), line))
                status, out, err = self.run_main("log.txt", *args)
                self.assertEqual(status, 0, err)
                self.assertTrue(out.startswith("log.txt: 1 result line, 1 other line skipped"))
                for name in args[1::2]:
                    self.assertTrue((self.dir / name).stat().st_size > 0)
                if "o.json" in args:
                    json.loads((self.dir / "o.json").read_text())

    def test_times_at_the_ends_of_the_float_range(self):
        # Two repeats near 1e308: their median is infinite, which JSON cannot hold.
        self.write("log.txt", log(*(result(m, "Random", n, n, n, t * (1 + r / 10))
                                    for n in (10, 100, 1000) for r in range(2)
                                    for m, t in (("Mergesort", 1e308), ("MergesortO", 1e-300)))))
        for args in (("--html", "o.html"), ("--markdown", "o.md"), ("--plot", "o.png")):
            status, _, err = self.run_main("log.txt", "--methods", "mer,mero", *args)
            self.assertEqual(status, 0, err)
        status, out, err = self.run_main("log.txt", "--methods", "mer,mero", "--json", "o.json")
        self.assertEqual(status, 2)
        self.assertEqual(self.one_line(err), "sortbench-report: cannot write o.json: a number "
                         "in the report is out of JSON's range (inf)")
        self.assertFalse((self.dir / "o.json").exists())
        self.assertEqual(self.leftovers(), [])

    def test_memory_error_is_one_line(self):
        self.write("log.txt", LOG)
        with mock.patch("sortbench_report.models.log.parse_lines", side_effect=MemoryError):
            status, _, err = self.run_main("log.txt")
        self.assertEqual(status, 2)
        self.assertIn("not enough memory", self.one_line(err))


class OutputsTest(Case):
    def test_unwritable_outputs(self):
        self.write("log.txt", LOG)
        for option, name in (("--json", "o.json"), ("--markdown", "o.md"), ("--csv", "o.csv"),
                             ("--html", "o.html"), ("--plot", "o.png")):
            with self.subTest(option):
                if option != "--plot":  # which needs a name ending in .png or .svg
                    status, _, err = self.run_main("log.txt", option, "/dev/full")
                    self.assertEqual(status, 2)
                    self.assertEqual(self.one_line(err), "sortbench-report: cannot write "
                                     "/dev/full: No space left on device")
                status, _, err = self.run_main("log.txt", option, "missing/" + name)
                self.assertEqual(status, 2)
                self.assertIn("cannot write missing/" + name, self.one_line(err))

    def run_limited(self, size, *args, stdout=subprocess.PIPE):
        def limit():
            resource.setrlimit(resource.RLIMIT_FSIZE, (size, size))
        return subprocess.run([sys.executable, str(SCRIPT), *args], cwd=self.dir, timeout=120,
                              stdout=stdout, stderr=subprocess.PIPE, text=True,
                              preexec_fn=limit)

    def test_a_failed_write_leaves_the_earlier_file(self):
        self.write("log.txt", LOG)
        for option, name in (("--json", "o.json"), ("--markdown", "o.md"), ("--html", "o.html")):
            with self.subTest(option):
                self.write(name, "the earlier output\n")
                proc = self.run_limited(500, "log.txt", option, name)
                self.assertEqual(proc.returncode, 2, proc.stderr)
                self.assertIn("cannot write %s: File too large" % name,
                              self.one_line(proc.stderr))
                self.assertEqual((self.dir / name).read_text(), "the earlier output\n")
                self.assertEqual(self.leftovers(), [])
        # Written whole, an output keeps the mode an existing file had.
        os.chmod(self.dir / "o.json", 0o640)
        status, _, err = self.run_main("log.txt", "--json", "o.json")
        self.assertEqual(status, 0, err)
        self.assertEqual(os.stat(self.dir / "o.json").st_mode & 0o777, 0o640)
        json.loads((self.dir / "o.json").read_text())

    def test_standard_output_that_fails(self):
        self.write("log.txt", LOG)
        with open("/dev/full", "w") as full:
            proc = self.run_limited(resource.RLIM_INFINITY, "log.txt", stdout=full)
        self.assertEqual(proc.returncode, 2)
        self.assertIn("cannot write standard output", self.one_line(proc.stderr))
        proc = subprocess.run("exec %s %s log.txt >&-" % (sys.executable, SCRIPT), shell=True,
                              cwd=self.dir, capture_output=True, text=True, timeout=120)
        self.assertEqual(proc.returncode, 2)
        self.assertIn("cannot write standard output", self.one_line(proc.stderr))


class InterpreterTest(Case):
    def test_a_module_that_fails_on_import(self):
        fake = self.dir / "site" / "scipy"
        fake.mkdir(parents=True)
        (fake / "__init__.py").write_text("raise RuntimeError('built for another numpy')\n")
        self.write("log.txt", LOG)
        proc = subprocess.run([sys.executable, str(SCRIPT), "log.txt"], cwd=self.dir,
                              capture_output=True, text=True, timeout=120,
                              env=dict(os.environ, PYTHONPATH=str(self.dir / "site")))
        self.assertEqual(proc.returncode, 2)
        line = self.one_line(proc.stderr)
        self.assertIn("needs scipy, which %s cannot import" % sys.executable, line)
        self.assertIn("RuntimeError: built for another numpy", line)
        self.assertIn("python3-scipy", line)

    def test_an_older_python_is_named(self):
        for version in ((2, 7, 18), (3, 6, 9), (3, 9, 2)):
            with self.subTest(version=version):
                code = ("import sys; sys.version_info = %r; sys.path.insert(0, %r); "
                        "import sortbench_report" % (version + ("final", 0), str(TOOLS)))
                proc = subprocess.run([sys.executable, "-c", code], capture_output=True,
                                      text=True, timeout=60)
                self.assertEqual(proc.returncode, 2)
                self.assertEqual(proc.stderr, "sortbench-report: needs Python 3.10 or newer; "
                                 "%s is Python %d.%d\n" % ((sys.executable,) + version[:2]))


class FileNamesTest(Case):
    def test_control_characters_are_shown_escaped(self):
        name = "run\x1b[31m\x07red\x9b.txt"
        self.write(name, LOG + "Not enough memory to sort\n")
        status, out, err = self.run_main(name, "--markdown", "o.md")
        self.assertEqual(status, 0, err)
        # Markdown escapes the backslashes and brackets once more.
        markdown = re.sub(r"\\(.)", r"\1", (self.dir / "o.md").read_text())
        for text in (out, err, markdown):
            self.assertNotRegex(text, "[\x00-\x08\x0b-\x1f\x7f-\x9f]")
            self.assertIn(r"run\x1b[31m\x07red\x9b.txt", text)
        status, _, err = self.run_main("gone\x1b]0;title\x07.txt")
        self.assertEqual(status, 2)
        self.assertIn(r"cannot read gone\x1b]0;title\x07.txt", self.one_line(err))


class MarkdownTest(Case):
    def test_an_incomplete_run_is_marked(self):
        self.write("log.txt", LOG + "internal error - vector not sorted - position 3\n")
        status, _, err = self.run_main("log.txt", "--markdown", "o.md")
        self.assertEqual(status, 0, err)
        md = (self.dir / "o.md").read_text()
        self.assertIn("**INCOMPLETE:** the run ended at line 5 with \"internal error - vector "
                      "not sorted - position 3\"; the run did not finish", md)
        self.write("log.txt", LOG)
        self.run_main("log.txt", "--markdown", "o.md")
        self.assertNotIn("INCOMPLETE", (self.dir / "o.md").read_text())


class ManySizesTest(Case):
    def test_json_and_markdown_are_thinned_and_say_so(self):
        from sortbench_report.render import data, markdown
        sizes = range(2, 2 + data.JSON_ROWS // 4 + 50)
        self.write("log.txt", log(*(result(m, "Random", n, n, 2 * n, 1e-7 * n)
                                    for m in ("Quicksort", "QuicksortO", "Heapsort", "Mergesort")
                                    for n in sizes)))
        status, _, err = self.run_main("log.txt", "--json", "o.json", "--markdown", "o.md")
        self.assertEqual(status, 0, err)
        out = json.loads((self.dir / "o.json").read_text())
        total = 4 * len(sizes)
        self.assertEqual(out["thinned"]["sizes"], total)
        shown = sum(len(g["sizes"]) for g in out["groups"])
        self.assertEqual(out["thinned"]["sizes_shown"], shown)
        self.assertLessEqual(shown, data.JSON_ROWS + 8)
        for g in out["groups"]:
            self.assertEqual((g["sizes"][0], g["sizes"][-1]), (sizes[0], sizes[-1]))
            self.assertEqual(g["sizes"], sorted(g["sizes"]))
        md = (self.dir / "o.md").read_text()
        rows = [l for l in md.splitlines() if re.match(r"\| (Quicksort|Heapsort|Mergesort)", l)]
        self.assertLessEqual(len(rows), markdown.TABLE_ROWS + 8)
        self.assertIn("The table shows %d of the %d sizes" % (len(rows), total), md)
        # Below the limit nothing is left out.
        self.write("log.txt", LOG)
        self.run_main("log.txt", "--json", "o.json")
        self.assertIsNone(json.loads((self.dir / "o.json").read_text())["thinned"])


if __name__ == "__main__":
    unittest.main()
