"""The tool against what the built program really writes: every label, widths, padding."""

import os
import subprocess
import unittest

from helpers import TempDirCase
from sortbench_report import labels, logformat
from sortbench_report.models import log as logparse

PROGRAM = os.environ.get("SORTBENCH_BINARY")


@unittest.skipUnless(PROGRAM and os.path.exists(PROGRAM),
                     "SORTBENCH_BINARY not set (run through ctest)")
class RealLogTest(TempDirCase):
    def test_every_label_is_read_back(self):
        script = ["SortingInput.dat", "10;sor;npr;qui"]
        script += ["%d;%s;npr;%s" % (n, a, m) for a in labels.ARRANGEMENT_CODES.values()
                   for m in labels.METHOD_CODES.values() for n in (7, 300)]
        script += ["25;xyz;npr;qui"]       # a message line among the results
        self.write("in.txt", "\n".join(script) + "\n")
        proc = subprocess.run([PROGRAM, "--seed", "5"], cwd=self.dir, capture_output=True,
                              timeout=120)
        self.assertEqual(proc.returncode, 0, proc.stderr)

        log = logparse.read_log(str(self.dir / "log.txt"))
        results = 1 + 2 * len(labels.ARRANGEMENTS) * len(labels.METHODS)
        self.assertEqual((len(log.results), log.skipped), (results, 1))
        # The writer the tests and bench scripts use writes each line as the program did.
        written = (self.dir / "log.txt").read_text().splitlines(keepends=True)
        written = [line for line in written[1:] if not line.startswith("Line Invalid")]
        self.assertEqual([logformat.format_line(*r[:6]) for r in log.results], written)
        first = log.results[0]
        self.assertEqual((first.method, first.arrangement, first.size, first.assignments,
                          first.comparisons), ("Quicksort", "Sorted", 10, 24, 67))
        self.assertEqual({(r.arrangement, r.method) for r in log.results},
                         {(a, m) for a in labels.ARRANGEMENTS for m in labels.METHODS})
        self.assertEqual(sorted({r.size for r in log.results}), [7, 10, 300])

        status, out, err = self.run_main("log.txt")
        self.assertEqual(status, 0, err)
        self.assertTrue(out.startswith(
            "log.txt: %d result lines, 1 other line skipped" % results))
        for arr in labels.ARRANGEMENTS:
            section = out.split("== %s ==" % arr)[1].split("\n== ")[0]
            for method in labels.METHODS:
                self.assertRegex(section, r"\n%s +300 +1 " % method)


if __name__ == "__main__":
    unittest.main()
