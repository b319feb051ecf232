"""sortbench --shard K/N, and sortbench-report show merging the shards' logs into the run's."""

import json
import os
import shutil
import subprocess
import unittest

from helpers import TempDirCase
from sortbench_report.labels import METHOD_CODES
from sortbench_report.logformat import mask_times

BINARY = os.environ.get("SORTBENCH_BINARY")
# Every method on ran and als, a rejected line whose quoted field keeps its newline, an empty
# line and a sorted one: entries of every shape, more lines than shards.
SCRIPT = "SortingInput.dat\n" + "".join(
    "%d;%s;npr;%s\n" % (n, a, m) for m in METHOD_CODES.values()
    for a in ("ran", "als") for n in (7, 300)) + "12;bad\n\n9;sor;npr;qui\n"


@unittest.skipUnless(BINARY, "SORTBENCH_BINARY names the program")
class ShardsTest(TempDirCase):
    def run_program(self, where, *args):
        where.mkdir(exist_ok=True)
        (where / "in.txt").write_text(SCRIPT)
        return subprocess.run([BINARY, *args], cwd=where, capture_output=True, text=True,
                              timeout=60)

    def shards(self, count, seed=5):
        for k in range(count):
            proc = self.run_program(self.dir / ("shard%d" % k), "--seed", str(seed), "--shard",
                                    "%d/%d" % (k, count))
            self.assertEqual(proc.returncode, 0, proc.stdout)
        return ["shard%d/log.txt" % k for k in range(count)]

    def test_shards_run_by_gnu_parallel_merge_into_the_whole_run(self):
        if shutil.which("parallel") is None:
            self.skipTest("GNU parallel is not installed")
        whole = self.run_program(self.dir / "whole", "--seed", "11")
        self.assertEqual(whole.returncode, 0)
        for k in range(4):
            (self.dir / ("shard%d" % k)).mkdir()
            (self.dir / ("shard%d" % k) / "in.txt").write_text(SCRIPT)
        proc = subprocess.run(
            ["parallel", "--will-cite", "-j", "4", "cd shard{} && %s --seed 11 --shard {}/4"
             % BINARY, ":::", "0", "1", "2", "3"],
            cwd=self.dir, capture_output=True, text=True, timeout=120)
        self.assertEqual(proc.returncode, 0, proc.stderr)
        meta = json.loads((self.dir / "shard2" / "shard.json").read_text())
        self.assertEqual((meta["shard"], meta["of"], meta["seed"], meta["finished"],
                          meta["status"]), (2, 4, 11, True, 0))

        from sortbench_report.models import shards
        paths = [str(self.dir / ("shard%d" % k) / "log.txt") for k in (3, 1, 0, 2)]
        self.assertEqual(mask_times(shards.merge(paths)),
                         mask_times((self.dir / "whole" / "log.txt").read_text()))
        status, out, err = self.run_main("show", *paths, "--csv", "merged.csv")
        self.assertEqual(status, 0, err)
        status, _, err = self.run_main("show", "whole/log.txt", "--csv", "whole.csv")
        self.assertEqual(status, 0, err)
        counts = [[line.split(",")[:5] for line in (self.dir / name).read_text().splitlines()]
                  for name in ("merged.csv", "whole.csv")]
        self.assertEqual(counts[0], counts[1])

    def test_merging_refuses_what_is_not_one_whole_run(self):
        paths = self.shards(3)
        other = self.run_program(self.dir / "other", "--seed", "6", "--shard", "1/3")
        self.assertEqual(other.returncode, 0)
        (self.dir / "plain").mkdir()
        shutil.copy(self.dir / "shard0" / "log.txt", self.dir / "plain" / "log.txt")
        unfinished = self.dir / "shard0" / "shard.json"
        cases = [
            ([paths[0], paths[2]], "shard 1 of 3 is missing"),
            ([paths[0]], "shards 1, 2 of 3 are missing"),
            (paths + [paths[1]], "shard 1 of 3 is given twice"),
            ([paths[0], "other/log.txt", paths[2]], "seed differs"),
            (paths + ["plain/log.txt"], "plain/log.txt has no shard.json"),
            ([paths[0], "nowhere/log.txt"], "cannot read nowhere/log.txt"),
        ]
        for given, message in cases:
            with self.subTest(given=given):
                status, out, err = self.run_main("show", *given)
                self.assertEqual(status, 2)
                self.assertIn(message, err)
                self.assertEqual(out, "")
        meta = json.loads(unfinished.read_text())
        meta["finished"] = False
        unfinished.write_text(json.dumps(meta))
        status, _, err = self.run_main("show", *paths)
        self.assertEqual(status, 2)
        self.assertIn("shard 0 (shard0/log.txt) did not finish", err)

    def test_wrong_shard_arguments_are_refused_before_any_file(self):
        cases = [
            (["--shard", "0/2"], "needs --seed"),
            (["--seed", "1", "--shard", "2/2"], "0 <= K < N"),
            (["--seed", "1", "--shard=1"], "0 <= K < N"),
            (["--seed", "1", "--shard", "-1/2"], "0 <= K < N"),
            (["--seed", "1", "--shard"], "--shard needs"),
        ]
        for k, (args, message) in enumerate(cases):
            with self.subTest(args=args):
                where = self.dir / ("case%d" % k)
                proc = self.run_program(where, *args)
                self.assertEqual(proc.returncode, 2)
                self.assertIn(message, proc.stderr)
                self.assertEqual(sorted(p.name for p in where.iterdir()), ["in.txt"])


if __name__ == "__main__":
    unittest.main()
