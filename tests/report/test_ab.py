"""sortbench-ab: the program against itself in pairs, a metadata file per run, the verdict;
and the mistakes it must turn into messages."""

import hashlib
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
            # Options the comparison reads are checked before the first run, not after all.
            ([PROGRAM, PROGRAM, "--runs", "1", "--threshold", "abc"], "not a number: 'abc'"),
            ([PROGRAM, PROGRAM, "--runs", "1", "--alpha", "7"], "must lie between 0 and 1"),
            ([PROGRAM, PROGRAM], "give --runs N, or --until-decided"),
            ([PROGRAM, PROGRAM, "--runs", "3", "--max-runs", "5"], "needs --until-decided"),
            ([PROGRAM, PROGRAM, "--until-decided", "--runs", "6", "--max-runs", "5"],
             "--max-runs 5 is below --runs 6"),
            ([PROGRAM, PROGRAM, "--until-decided", "--no-report"], "cannot be --no-report"),
        ]:
            with self.subTest(message):
                proc = self.run_tool(*args, command=AB)
                self.assertEqual(proc.returncode, 2)
                self.assertIn(message, proc.stderr)
                self.assertFalse((self.dir / "ab").exists())

    @unittest.skipIf(os.geteuid() == 0, "root reads files whatever their mode")
    def test_unreadable_files_are_one_line(self):
        program = self.write("prog", "#!/bin/sh\nexit 0\n")
        program.chmod(0o111)
        self.write("locked.txt", "SortingInput.dat\n")
        (self.dir / "locked.txt").chmod(0)
        for args, message in [(["./prog", PROGRAM], "cannot read the old program"),
                              ([PROGRAM, PROGRAM, "locked.txt"], "cannot read the script")]:
            with self.subTest(message):
                proc = self.run_tool(*args, "--runs", "1", command=AB)
                self.assertEqual(proc.returncode, 2)
                self.assertIn(message, proc.stderr)
                self.assertEqual(len(proc.stderr.splitlines()), 1, proc.stderr)


# A stand-in for sortbench: one result line in its log, then what $BEHAVE says.
FAKE = """#!/bin/sh
[ "$1" = --version ] && { echo fake 1; exit 0; }
echo $$ > ../child.pid
printf '%s' > log.txt
case "$BEHAVE" in
  sleep) exec sleep 60 ;;
  fail) exit 3 ;;
esac
exit 0
"""


class StubRunnerTest(TempDirCase):
    def setUp(self):
        super().setUp()
        from helpers import log, result
        line = log(result("Heapsort", "Random", 1000, 9000, 8000, 0.02)).replace("\n", "\\n")
        self.fake = self.write("fake", FAKE % line)
        self.fake.chmod(0o755)
        self.write("in.txt", "SortingInput.dat\n1000;ran;npr;hea\n")

    def ab(self, *args, behave="", seed=("--seed", "5")):
        env = dict(os.environ, BEHAVE=behave)
        return self.run_tool("./fake", "./fake", "in.txt", *seed, *args, "--no-report",
                             command=AB, env=env)

    def test_orders_seeds_and_statuses(self):
        proc = self.ab("--runs", "4", seed=())
        self.assertEqual(proc.returncode, 0, proc.stderr)
        metas = [json.loads(p.read_text()) for p in sorted((self.dir / "ab").glob("*/run.json"))]
        # Without --seed one is drawn, recorded in every run.json and given to every run.
        self.assertEqual(len({m["seed"] for m in metas}), 1)
        self.assertEqual(metas[0]["command"][-2:], ["--seed", str(metas[0]["seed"])])
        # Each side runs first in some pair.
        firsts = {m["side"] for m in metas if m["first_in_pair"]}
        self.assertEqual(firsts, {"old", "new"})
        for m in metas:
            self.assertEqual(m["first_in_pair"], m["position"] % 2 == 1)
        # A run that fails makes the runner fail.
        proc = self.ab("--runs", "1", "--out", "failing", behave="fail")
        self.assertEqual(proc.returncode, 1)
        self.assertIn("ended with status 3", proc.stderr)

    def test_repeats_spread_the_script_over_the_run(self):
        # No newline at the end: the copies must not run into one another.
        script = "SortingInput.dat\n1000;ran;npr;hea\n1000;sor;npr;qui"
        self.write("in.txt", script)
        body = "1000;ran;npr;hea\n1000;sor;npr;qui\n"
        for args, text, repeats in (
                ((), script, 1),
                (("--repeats", "3"), "SortingInput.dat\n" + body * 3, 3)):
            with self.subTest(args=args):
                out = "r%d" % repeats
                proc = self.ab("--runs", "1", "--out", out, *args)
                self.assertEqual(proc.returncode, 0, proc.stderr)
                for side in ("old1", "new1"):
                    self.assertEqual((self.dir / out / side / "in.txt").read_text(), text)
                    meta = json.loads((self.dir / out / side / "run.json").read_text())
                    self.assertEqual(meta["repeats"], repeats)
                    # The checksum is of what ran, so runs of other repeats read as another
                    # script.
                    self.assertEqual(meta["script_sha256"],
                                     hashlib.sha256(text.encode()).hexdigest())
        for repeats, said in (("0", "must be 1 or more"),
                              ("1" + "0" * 20, "times over does not fit in memory")):
            proc = self.ab("--runs", "1", "--repeats", repeats)
            self.assertEqual(proc.returncode, 2, proc.stderr)
            self.assertIn(said, proc.stderr)

    def test_termination_ends_the_child_and_marks_the_run(self):
        import signal
        import subprocess
        import time
        # A billion runs: the first starts at once, as no plan of them all is built first.
        env = dict(os.environ, BEHAVE="sleep")
        runner = subprocess.Popen([*AB, "./fake", "./fake", "in.txt", "--runs", "1000000000",
                                   "--seed", "5", "--no-report"], cwd=self.dir, env=env,
                                  stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
        pid_file = self.dir / "ab" / "child.pid"
        for _ in range(200):
            if pid_file.exists() and pid_file.read_text().strip():
                break
            time.sleep(0.05)
        child = int(pid_file.read_text())
        runner.send_signal(signal.SIGTERM)
        out, err = runner.communicate(timeout=30)
        self.assertEqual(runner.returncode, 143, err)
        self.assertNotIn("Traceback", err)
        self.assertIn("terminated", err)
        with self.assertRaises(ProcessLookupError):
            os.kill(child, 0)
        (folder,) = [p for p in (self.dir / "ab").iterdir() if p.is_dir()]
        meta = json.loads((folder / "run.json").read_text())
        self.assertIs(meta["interrupted"], True)
        # A comparison calls the stopped run's log incomplete, though its lines look whole.
        log_path = "ab/%s/log.txt" % folder.name
        proc = self.run_tool("compare", log_path, "--to", log_path, "--fail-on-regression")
        self.assertEqual(proc.returncode, 4, proc.stderr)
        self.assertIn("INCOMPLETE: its run was stopped before the end", proc.stdout)


# A stand-in whose times are planted: each pair's level drifts (and cancels in the pair),
# each run adds its own noise, and Heapsort is FACTOR times slower.
TIMED = """#!/usr/bin/python3
import os, random, sys
sys.path.insert(0, %r)
from sortbench_report.logformat import format_line
if sys.argv[1:] == ["--version"]:
    print("timed 1")
    sys.exit(0)
name = os.path.basename(os.getcwd())
pair = int(name[3:])
rng = random.Random(name)
level = 1 + 0.2 * ((pair * 7) %% 3 - 1)
with open("log.txt", "w") as f:
    f.write("SortingInput.dat\\n")
    for method, factor in (("Heapsort", %r), ("Mergesort", 1.0)):
        for _ in range(2):
            f.write(format_line(method, "Random", 1000, 9000, 8000,
                                0.01 * factor * level * (1 + rng.gauss(0, %r))))
"""


class UntilDecidedTest(TempDirCase):
    def setUp(self):
        super().setUp()
        self.write("in.txt", "SortingInput.dat\n1000;ran;npr;hea\n")

    def ab(self, factor, noise, *args):
        for side, f in (("old", 1.0), ("new", factor)):
            path = self.write(side, TIMED % (str(TOOLS), f, noise))
            path.chmod(0o755)
        return self.run_tool("./old", "./new", "in.txt", "--seed", "5", "--until-decided",
                             "--fail-on-regression", *args, command=AB)

    def decision(self):
        return json.loads((self.dir / "ab" / "decision.json").read_text())

    def test_runs_until_every_row_is_decided(self):
        for factor, status, verdict in ((1.0, 0, "within"), (1.5, 3, "SLOWER")):
            with self.subTest(factor=factor):
                if (self.dir / "ab").exists():
                    import shutil
                    shutil.rmtree(self.dir / "ab")
                proc = self.ab(factor, 0.002, "--max-runs", "12")
                self.assertEqual(proc.returncode, status, proc.stdout + proc.stderr)
                self.assertIn("look 1 after 3 pairs: 2 of 2 time rows undecided", proc.stdout)
                self.assertIn("every time row decided", proc.stdout)
                data = self.decision()
                self.assertEqual((data["stopped"], data["intervals"], data["gate"]),
                                 ("decided", "sequential", status))
                # Stopped at the look that decided: no pair after it, one look per pair.
                pairs = len(list((self.dir / "ab").glob("new*")))
                self.assertEqual(data["pairs"], pairs)
                self.assertLess(pairs, 12)
                self.assertEqual(data["looks"], pairs - 2)
                self.assertIn("Until decided: %d looks" % data["looks"], proc.stdout)
                # The last row was decided at the look that stopped the runner.
                self.assertEqual(max(r["decided_at"] for r in data["rows"]), pairs)
                # Each run sorts the script three times over unless --repeats says.
                self.assertEqual((self.dir / "ab" / "new1" / "in.txt").read_text(),
                                 "SortingInput.dat\n" + "1000;ran;npr;hea\n" * 3)
                heap = [r for r in data["rows"] if r["method"] == "Heapsort"][0]
                self.assertEqual(heap["change"], verdict.lower())
                if factor != 1.0:
                    self.assertRegex(proc.stdout, r"Heapsort Random 1000 +1\.5\d* .*SLOWER")

    def test_budget_spent_is_inconclusive(self):
        proc = self.ab(1.0, 0.3, "--max-runs", "4")
        self.assertEqual(proc.returncode, 5, proc.stdout + proc.stderr)
        self.assertIn("look 2 after 4 pairs: 2 of 2 time rows undecided", proc.stdout)
        self.assertIn("the budget was spent with 2 undecided", proc.stdout)
        data = self.decision()
        self.assertEqual((data["stopped"], data["looks"], data["pairs"]), ("budget", 2, 4))
        self.assertEqual([h["pairs"] for h in data["history"]], [3, 4])


class PartialMetadataTest(TempDirCase):
    def test_runs_without_run_json_are_not_judged_as_one_seed(self):
        from helpers import log, result
        # Random input, counts differing: with a common recorded seed they would be CHANGED.
        for name, count in (("a", 9000), ("b", 9100)):
            (self.dir / name).mkdir()
            self.write(name + "/log.txt", log(result("Heapsort", "Random", 1000, count, 8000,
                                                     0.02)))
        self.write("a/run.json", json.dumps({"runner": "sortbench-ab", "seed": 7}))
        status, out, err = self.run_main("compare", "a/log.txt", "--to", "b/log.txt")
        self.assertIn("1 of 2 logs have no run.json", err)
        self.assertNotIn("CHANGED 9000", out)
        self.assertIn("0 exact counts changed", out)


if __name__ == "__main__":
    unittest.main()
