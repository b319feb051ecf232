"""The report tool against inputs that would take the machine down or the user's files with
them: endless and huge files read in bounded memory, run.json files of any content, Ctrl-C,
outputs that are inputs or symbolic links, unreadable programs for sortbench-ab. Memory is
bounded with RLIMIT_AS in a child process, never by filling the machine."""

import json
import os
import resource
import shutil
import signal
import subprocess
import sys
import unittest
from unittest import mock

from helpers import SCRIPT, TOOLS, TempDirCase, log, result

LOG = log(*(result("Quicksort", "Random", n, 3 * n, 5 * n, 1e-6 * n) for n in (100, 1000, 10000)))
# Far above what a report of a small log needs (under 200 MB of address space), far below
# what reading the files below whole would take.
MEMORY = 400 << 20
# OpenBLAS reserves address space per thread, so on a machine of many CPUs NumPy alone could
# pass the limit.
ENV = dict(os.environ, OPENBLAS_NUM_THREADS="1")


def limited(memory=MEMORY, files=None):
    def limit():
        resource.setrlimit(resource.RLIMIT_AS, (memory, memory))
        if files is not None:
            resource.setrlimit(resource.RLIMIT_FSIZE, (files, files))
    return limit


class Case(TempDirCase):
    def tool(self, *args, memory=MEMORY, files=None, timeout=120):
        return subprocess.run([sys.executable, str(SCRIPT), *args], cwd=self.dir,
                              capture_output=True, text=True, timeout=timeout, env=ENV,
                              preexec_fn=limited(memory, files))

    def one_line(self, err):
        self.assertNotIn("Traceback", err)
        lines = [l for l in err.splitlines() if not l.startswith("sortbench-report: warning: ")]
        self.assertEqual(len(lines), 1, err)
        return lines[0]

    def sparse(self, name, head, gap, tail=b""):
        """A file of head, gap zero bytes that take no disk, then tail."""
        with open(self.dir / name, "wb") as f:
            f.write(head)
            f.truncate(len(head) + gap)
            f.seek(len(head) + gap)
            f.write(tail)


class BoundedReadTest(Case):
    def test_a_line_larger_than_memory_is_one_damaged_line(self):
        body = LOG.split("\n", 1)[1].encode()
        self.sparse("log.txt", LOG.encode(), 500 << 20, b"\n" + body)
        proc = self.tool("show", "log.txt")
        self.assertEqual(proc.returncode, 0, proc.stderr)
        self.assertTrue(proc.stdout.startswith("log.txt: 6 result lines, 1 other line skipped"),
                        proc.stdout[:200])
        # Over-long at the end, without its newline: the run was cut there.
        self.sparse("log.txt", LOG.encode(), 5000)
        proc = self.tool("show", "log.txt")
        self.assertEqual(proc.returncode, 0, proc.stderr)
        self.assertIn("log.txt: line 5 is cut in mid-line", proc.stderr)

    def test_an_endless_log_is_read_in_bounded_memory_until_interrupted(self):
        child = subprocess.Popen([sys.executable, str(SCRIPT), "show", "/dev/zero"],
                                 stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True,
                                 env=ENV, preexec_fn=limited())
        try:
            # Read far more than the limit allows to hold, then Ctrl-C.
            while child.poll() is None and self.read_bytes(child.pid) < 3 * MEMORY:
                pass
            child.send_signal(signal.SIGINT)
            out, err = child.communicate(timeout=60)
        finally:
            if child.poll() is None:
                child.kill()
                child.wait()
        self.assertEqual(child.returncode, 130, err)
        self.assertEqual(err, "sortbench-report: interrupted; no output was left half written\n")

    @staticmethod
    def read_bytes(pid):
        try:
            with open("/proc/%d/io" % pid) as f:
                return int(next(l for l in f if l.startswith("rchar:")).split()[1])
        except (OSError, StopIteration, ValueError):
            return 0

    def test_the_module_header_is_checked_first(self):
        self.sparse("big.wasm", b"\0asm", (64 << 20) + 1)
        for module, message in (("/dev/zero", "/dev/zero is not a WebAssembly module"),
                                ("big.wasm", "big.wasm is larger than 64 MB")):
            with self.subTest(module):
                proc = self.tool("playground", "--html", "p.html", "--module", module)
                self.assertEqual(proc.returncode, 2, proc.stderr)
                self.assertIn(message, self.one_line(proc.stderr))
                self.assertFalse((self.dir / "p.html").exists())

    def test_memory_messages_name_what_needed_it(self):
        self.write("log.txt", LOG)
        cases = [("sortbench_report.models.log.parse_lines",
                  "not enough memory to hold the result lines of log.txt"),
                 ("sortbench_report.models.summary.summarise",
                  "not enough memory for this report: its tables hold every distinct experiment")]
        for target, message in cases:
            with self.subTest(target), mock.patch(target, side_effect=MemoryError):
                status, _, err = self.run_main("show", "log.txt")
                self.assertEqual(status, 2)
                self.assertIn(message, self.one_line(err))


class InterruptTest(Case):
    def test_ctrl_c_ends_with_130_and_one_line(self):
        # The log is a FIFO: once the tool has opened it, it waits in the read.
        os.mkfifo(self.dir / "log.txt")
        child = subprocess.Popen([sys.executable, str(SCRIPT), "show", "log.txt",
                                  "--json", "o.json"], cwd=self.dir, stdout=subprocess.PIPE,
                                 stderr=subprocess.PIPE, text=True)
        try:
            with open(self.dir / "log.txt", "w"):  # returns once the reader is there
                child.send_signal(signal.SIGINT)
                out, err = child.communicate(timeout=60)
        finally:
            if child.poll() is None:
                child.kill()
                child.wait()
        self.assertEqual(child.returncode, 130)
        self.assertEqual(err, "sortbench-report: interrupted; no output was left half written\n")
        self.assertEqual(out, "")
        self.assertEqual(sorted(os.listdir(self.dir)), ["log.txt"])


class MetadataTest(Case):
    BASE = {"runner": "sortbench-ab", "series": "s", "seed": 7, "host": "h", "cpu_model": "c",
            "kernel": "k", "cpu": 3, "load_before": [0.5, 0.4, 0.3]}

    def runs(self, old_meta, new_meta=None):
        for side, meta in (("old", old_meta), ("new", old_meta if new_meta is None else new_meta)):
            folder = self.dir / side
            folder.mkdir(exist_ok=True)
            (folder / "log.txt").write_text(LOG)
            if not isinstance(meta, str):
                meta = json.dumps(dict(self.BASE, side=side, pair=1) | meta)
            (folder / "run.json").write_text(meta)

    def test_hostile_metadata_is_left_out_with_a_warning(self):
        # (what, the run.json's text, or fields over the base, on both sides; the warning)
        cases = [
            ("seed text", {"seed": "abc"}, "seed left out"),
            ("seed fraction", {"seed": 1.5}, "seed left out"),
            ("seed true", {"seed": True}, "seed left out"),
            ("seed list", {"seed": [1]}, "seed left out"),
            ("seed too large", {"seed": 2 ** 32}, "seed left out"),
            ("seed Infinity", '{"runner": "sortbench-ab", "seed": Infinity}', "seed left out"),
            ("cpu NaN", '{"runner": "sortbench-ab", "cpu": NaN, "seed": 1}', "cpu left out"),
            ("load text", {"load_before": ["a"]}, "load_before left out"),
            ("series list", {"series": [1]}, "series left out"),
            ("series mapping", {"series": {"a": 1}}, "series left out"),
            ("pair text", {"pair": "x"}, "pair left out"),
            ("nested", "[" * 100000 + "]" * 100000, "nested too deeply"),
            ("nested in a run's", '{"runner": "sortbench-ab", "x": %s}' % (
                "[" * 100000 + "]" * 100000), "nested too deeply"),
            ("too large", json.dumps(dict(self.BASE, pad="x" * (1 << 20))),
             "run.json is larger than 1048576 bytes"),
        ]
        for what, meta, warning in cases:
            with self.subTest(what):
                self.runs(meta)
                for args in ((), ("--json", "o.json", "--html", "o.html", "--markdown", "o.md")):
                    status, out, err = self.run_main("compare", "old/log.txt", "new/log.txt",
                                                     *args)
                    self.assertEqual(status, 0, err)
                    self.assertNotIn("Traceback", err)
                    if warning:
                        self.assertIn(warning, err)
                    if args:
                        json.loads((self.dir / "o.json").read_text())

    def test_a_run_json_that_is_no_file_is_not_read(self):
        self.runs({})
        os.unlink(self.dir / "new" / "run.json")
        os.mkfifo(self.dir / "new" / "run.json")  # opening it would wait for ever
        # In a child, so that a reader that opens it fails the test instead of hanging it.
        proc = self.tool("compare", "old/log.txt", "new/log.txt", timeout=30)
        self.assertEqual(proc.returncode, 0, proc.stderr)
        self.assertIn("new/run.json is not a regular file", proc.stderr)

    def test_control_characters_reach_no_output_raw(self):
        host = "evil\x1b[31m\x07\x9b<b>"
        self.runs({"host": host, "governor": "g\x1b]0;t\x07"})
        status, out, err = self.run_main("compare", "old/log.txt", "new/log.txt",
                                         "--markdown", "o.md", "--html", "o.html")
        self.assertEqual(status, 0, err)
        md = (self.dir / "o.md").read_text()
        page = (self.dir / "o.html").read_text()
        for text in (out, err, md, page):
            self.assertNotRegex(text, "[\x00-\x08\x0b-\x1f\x7f-\x9f]")
        self.assertIn(r"on evil\x1b[31m\x07\x9b<b>", out)
        self.assertNotIn("<b>", page)

    def test_a_module_name_is_shown_escaped(self):
        self.write("m\x1b[2J.wasm", b"not a module")
        status, _, err = self.run_main("playground", "--html", "p.html", "--module",
                                       "m\x1b[2J.wasm")
        self.assertEqual(status, 2)
        self.assertIn(r"m\x1b[2J.wasm is not a WebAssembly module", self.one_line(err))


class OutputsTest(Case):
    def test_an_output_that_is_an_input_is_refused(self):
        self.write("log.txt", LOG)
        os.mkdir(self.dir / "b")
        self.write("b/log.txt", LOG)
        os.symlink("log.txt", self.dir / "link.txt")
        cases = [("show", "log.txt", "--json", "log.txt"),
                 ("show", "log.txt", "--markdown", "./link.txt"),
                 ("methods", "qui,quio", "link.txt", "--html", "log.txt"),
                 ("compare", "log.txt", "b/log.txt", "--json", "b/log.txt"),
                 ("log.txt", "--plot", "log.txt")]
        for args in cases:
            with self.subTest(args):
                status, _, err = self.run_main(*args)
                self.assertEqual(status, 2, err)
                self.assertIn("is an input of this report", self.one_line(err))
                self.assertEqual((self.dir / "log.txt").read_text(), LOG)
                self.assertEqual((self.dir / "b/log.txt").read_text(), LOG)

    def test_the_playground_page_is_written_whole_or_not_at_all(self):
        module = os.environ.get("SORTBENCH_PLAYGROUND_MODULE")
        if not module or not os.path.exists(module):
            self.skipTest("no WebAssembly module")
        self.write("p.html", "the earlier page\n")
        proc = self.tool("playground", "--html", "p.html", "--module", module, memory=2 << 30,
                         files=100 << 10)
        self.assertEqual(proc.returncode, 2, proc.stderr)
        self.assertIn("cannot write p.html: File too large", self.one_line(proc.stderr))
        self.assertEqual((self.dir / "p.html").read_text(), "the earlier page\n")
        self.assertEqual([p for p in os.listdir(self.dir) if p.endswith(".part")], [])

    def test_writing_through_a_link_keeps_the_link(self):
        self.write("log.txt", LOG)
        os.mkdir(self.dir / "real")
        for option, name in (("--html", "o.html"), ("--markdown", "o.md"), ("--json", "o.json")):
            with self.subTest(option):
                self.write("real/" + name, "old\n")
                os.symlink("real/" + name, self.dir / name)
                status, _, err = self.run_main("show", "log.txt", option, name)
                self.assertEqual(status, 0, err)
                self.assertTrue((self.dir / name).is_symlink())
                self.assertEqual(os.readlink(self.dir / name), "real/" + name)
                self.assertNotEqual((self.dir / "real" / name).read_text(), "old\n")
                self.assertFalse([p for p in os.listdir(self.dir / "real") if ".part" in p])


def nobody():
    """Runs a child as an unprivileged user, for whom file modes hold (they do not for root)."""
    if os.geteuid() != 0:
        return None

    def drop():
        os.setgid(65534)
        os.setuid(65534)
    return drop


@unittest.skipUnless(os.environ.get("SORTBENCH_BINARY"), "SORTBENCH_BINARY not set")
class UnreadableTest(Case):
    def test_an_unreadable_program_or_script_is_one_line(self):
        os.chmod(self.dir, 0o777)
        shutil.copy(os.environ["SORTBENCH_BINARY"], self.dir / "prog")
        self.write("in.txt", "SortingInput.dat\n10;ran;npr;qui\n")
        self.write("secret.txt", "SortingInput.dat\n10;ran;npr;qui\n")
        # Root reads whatever the mode; nobody() drops to a user who cannot.
        os.chmod(self.dir / "prog", 0o711 if os.geteuid() == 0 else 0o111)
        os.chmod(self.dir / "in.txt", 0o644)
        os.chmod(self.dir / "secret.txt", 0o600)
        if os.geteuid() != 0:
            os.chmod(self.dir / "secret.txt", 0o200)
        cases = [(["./prog", "./prog", "in.txt"], "cannot read the old program ./prog"),
                 (["/bin/true", "/bin/true", "secret.txt"], "cannot read the script secret.txt")]
        # The user the child runs as may not reach the checkout (a clone in a private folder):
        # it runs a copy of the tool beside the files.
        tools = self.dir / "tools"
        shutil.copytree(TOOLS / "sortbench_report", tools / "sortbench_report",
                        ignore=shutil.ignore_patterns("__pycache__"))
        shutil.copy(TOOLS / "sortbench-ab", tools / "sortbench-ab")
        for folder, _, files in os.walk(tools):
            os.chmod(folder, 0o755)
            for name in files:
                os.chmod(os.path.join(folder, name), 0o644)
        for args, message in cases:
            with self.subTest(message):
                proc = subprocess.run([sys.executable, str(tools / "sortbench-ab"), *args,
                                       "--runs", "1"], cwd=self.dir, capture_output=True,
                                      text=True, timeout=60, preexec_fn=nobody())
                self.assertEqual(proc.returncode, 2, proc.stderr)
                self.assertNotIn("Traceback", proc.stderr)
                self.assertEqual(proc.stderr, "sortbench-ab: %s: Permission denied\n" % message)
                self.assertFalse((self.dir / "ab").exists())


if __name__ == "__main__":
    unittest.main()
