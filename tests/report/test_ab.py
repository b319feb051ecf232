"""sortbench-ab: the program against itself in pairs, a metadata file per run, the verdict;
and the mistakes it must turn into messages."""

import json
import os
import sys
import unittest

from helpers import TOOLS, TempDirCase

PROGRAM = os.environ.get("SORTBENCH_BINARY")
AB = [sys.executable, str(TOOLS / "sortbench-ab")]
KEYS = {"start", "end", "host", "cpu_model", "kernel", "governor", "version",
        "program_sha256", "command", "seed", "cpu", "load_before", "load_after", "side", "pair",
        "script_sha256", "exit_status"}


@unittest.skipUnless(PROGRAM and os.path.exists(PROGRAM),
                     "SORTBENCH_BINARY not set (run through ctest)")
class RunnerTest(TempDirCase):
    def setUp(self):
        super().setUp()
        self.write("in.txt", "SortingInput.dat\n" + "300;ran;npr;hea\n300;sor;npr;qui\n" * 2)

    def test_program_against_itself(self):
        cpu = sorted(os.sched_getaffinity(0))[0]
        proc = self.run_tool(PROGRAM, PROGRAM, "in.txt", "--runs", "3", "--cpu", str(cpu),
                             "--seed", "9", "--fail-on-regression", command=AB)
        # Times below the floor are not judged, so nothing is slower: clear or inconclusive.
        self.assertIn(proc.returncode, (0, 5), proc.stderr)
        self.assertIn("sortbench-ab: 3 runs a side in ab, CPU %d, seed 9" % cpu, proc.stdout)
        self.assertIn("the unit is the pair of runs", proc.stdout)
        self.assertIn("every run recorded seed 9", proc.stdout)
        self.assertIn("0 exact counts changed", proc.stdout)
        runs = sorted(p.name for p in (self.dir / "ab").iterdir())
        self.assertEqual(runs, ["new1", "new2", "new3", "old1", "old2", "old3"])
        positions = []
        for name in runs:
            meta = json.loads((self.dir / "ab" / name / "run.json").read_text())
            self.assertLessEqual(KEYS, set(meta), name)
            self.assertEqual((meta["side"], meta["pair"], meta["seed"], meta["cpu"]),
                             (name[:3], int(name[3]), 9, cpu))
            self.assertEqual(meta["command"], [os.path.abspath(PROGRAM), "--seed", "9"])
            self.assertTrue(meta["version"].startswith("sortbench"))
            self.assertEqual(meta["exit_status"], 0)
            self.assertTrue((self.dir / "ab" / name / "log.txt").exists())
            positions.append((meta["pair"], meta["position"]))
        # The two runs of a pair are neighbours.
        for pair in (1, 2, 3):
            self.assertEqual(sorted(p for q, p in positions if q == pair),
                             [2 * pair - 1, 2 * pair])

    def test_mistakes_are_messages(self):
        (self.dir / "taken").mkdir()
        self.write("taken/x", "")
        for args, message in [
            (["missing-program", PROGRAM, "--runs", "1"], "is not an executable file"),
            ([PROGRAM, PROGRAM, "nothing.txt", "--runs", "1"], "no script nothing.txt"),
            ([PROGRAM, PROGRAM, "--runs", "0"], "must be 1 or more"),
            ([PROGRAM, PROGRAM, "--runs", "1", "--cpu", "100000"], "may use CPUs"),
            ([PROGRAM, PROGRAM, "--runs", "1", "--out", "taken"], "is not an empty folder"),
        ]:
            with self.subTest(message):
                proc = self.run_tool(*args, command=AB)
                self.assertEqual(proc.returncode, 2)
                self.assertIn(message, proc.stderr)


if __name__ == "__main__":
    unittest.main()
