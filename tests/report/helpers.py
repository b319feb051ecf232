"""Shared by the report tool's tests: log lines as sortbench writes them, and running the tool."""

import contextlib
import io
import os
import pathlib
import subprocess
import sys
import tempfile
import unittest

REPO = pathlib.Path(__file__).resolve().parents[2]
TOOLS = REPO / "tools"
SCRIPT = TOOLS / "sortbench-report"
sys.path.insert(0, str(TOOLS))


def result(method, arr, n, a, c, t):
    """One log line exactly as sortbench prints it."""
    from sortbench_report.logformat import format_line
    return format_line(method, arr, n, a, c, t)


def log(*lines):
    return "log.txt\n" + "".join(lines)


def parse(*lines):
    from sortbench_report.models import log as logparse
    return logparse.parse_text(log(*lines))


class TempDirCase(unittest.TestCase):
    def setUp(self):
        self._tmp = tempfile.TemporaryDirectory()
        self.dir = pathlib.Path(self._tmp.name)

    def tearDown(self):
        self._tmp.cleanup()

    def write(self, name, content):
        data = content.encode() if isinstance(content, str) else content
        (self.dir / name).write_bytes(data)
        return self.dir / name

    def run_tool(self, *args, command=None, env=None):
        """Run the entry script (or another command) in the scratch directory."""
        command = command or [sys.executable, str(SCRIPT)]
        proc = subprocess.run([*command, *args], cwd=self.dir, capture_output=True,
                              text=True, timeout=240, env=env)
        self.assertNotIn("Traceback", proc.stderr)
        return proc

    def run_main(self, *args):
        """Run the command line in this process (much faster than a new interpreter)."""
        from sortbench_report import cli
        out, err = io.StringIO(), io.StringIO()
        cwd = os.getcwd()
        os.chdir(self.dir)
        try:
            with contextlib.redirect_stdout(out), contextlib.redirect_stderr(err):
                try:
                    status = cli.main(list(args))
                except SystemExit as e:
                    status = e.code
        finally:
            os.chdir(cwd)
        return status, out.getvalue(), err.getvalue()

    def run_ok(self, *args, **kw):
        proc = self.run_tool(*args, **kw)
        self.assertEqual(proc.returncode, 0, proc.stderr)
        return proc.stdout


def launcher():
    path = os.environ.get("SORTBENCH_REPORT_LAUNCHER")
    return path if path and os.path.exists(path) else None
