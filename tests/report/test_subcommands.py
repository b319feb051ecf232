"""The subcommands (show, compare, methods, trace) against the flags they stand beside: the
same bytes out, the same files, the same statuses; and each one's own --help."""

import json
import shutil

from helpers import TempDirCase
from test_log import FIXTURES

# (subcommand form, flag form): each pair must print and write the same.
SAME = [
    (["show", "seeded.txt"], ["seeded.txt"]),
    (["show"], []),
    (["show", "seeded.txt", "--json", "out.json", "--markdown", "out.md", "--csv", "out.csv",
      "--time-floor", "0.00001"],
     ["seeded.txt", "--json", "out.json", "--markdown", "out.md", "--csv", "out.csv",
      "--time-floor", "0.00001"]),
    (["show", "cut.txt"], ["cut.txt"]),
    (["show", "file-invalid.txt"], ["file-invalid.txt"]),
    (["show", "missing.txt"], ["missing.txt"]),
    (["methods", "qui,mer", "seeded.txt", "--json", "out.json", "--markdown", "out.md"],
     ["seeded.txt", "--methods", "qui,mer", "--json", "out.json", "--markdown", "out.md"]),
    (["methods", "qui,hea", "seeded.txt"], ["seeded.txt", "--methods", "qui,hea"]),
    (["methods", "qui,qui", "seeded.txt"], ["seeded.txt", "--methods", "qui,qui"]),
    (["compare", "seeded.txt", "seeded-again.txt"],
     ["--compare", "seeded.txt", "seeded-again.txt"]),
    (["compare", "seeded.txt", "seed4.txt", "--to", "seeded-again.txt", "seeded.txt",
      "--same-seed", "--fail-on-regression", "--json", "out.json", "--markdown", "out.md"],
     ["--compare", "seeded.txt", "seed4.txt", "--to", "seeded-again.txt", "seeded.txt",
      "--same-seed", "--fail-on-regression", "--json", "out.json", "--markdown", "out.md"]),
    (["compare", "seeded.txt", "--to", "seed4.txt", "--same-seed", "--fail-on-regression",
      "--threshold", "10", "--alpha", "0.1"],
     ["--compare", "seeded.txt", "--to", "seed4.txt", "--same-seed", "--fail-on-regression",
      "--threshold", "10", "--alpha", "0.1"]),
    (["compare", "seeded.txt", "cut.txt", "--fail-on-regression"],
     ["--compare", "seeded.txt", "cut.txt", "--fail-on-regression"]),
]

# A subcommand's wrong arguments: (arguments, what the message says); status 2 for all.
WRONG = [
    (["compare", "seeded.txt"], "give two logs, OLD NEW, or OLD... --to NEW..."),
    (["compare", "a", "b", "c"], "give two logs, OLD NEW, or OLD... --to NEW..."),
    (["compare", "a", "b", "--csv", "x.csv"], "unrecognized arguments: --csv"),
    (["compare", "a", "b", "--methods", "qui,mer"], "unrecognized arguments: --methods"),
    (["show", "seeded.txt", "--to", "b"], "unrecognized arguments: --to"),
    (["methods"], "the following arguments are required: A,B"),
    (["methods", "qui,xyz", "seeded.txt"], "unknown method 'xyz'"),
    (["trace", "t.json"], "the following arguments are required: --html"),
    (["trace", "a.json", "b.json", "c.json", "--html", "p.html"], "give one or two traces"),
    (["compare", "a", "b", "--alpha", "1"], "must lie between 0 and 1"),
]

# Each subcommand's --help: options it must list, and options of the others it must not.
HELP = {
    "show": (["--csv", "--plot", "--json", "--html", "--markdown", "--time-floor"],
             ["--to", "--methods", "--trace", "--threshold", "--same-seed"]),
    "methods": (["A,B", "--json", "--html", "--markdown", "--plot"],
                ["--to", "--trace", "--threshold", "--fail-on-regression"]),
    "compare": (["--to", "--same-seed", "--threshold", "--alpha", "--fail-on-regression",
                 "--json", "--html", "--markdown", "--time-floor"],
                ["--csv", "--plot", "--methods", "--trace"]),
    "trace": (["TRACE.json", "--html"],
              ["--json", "--markdown", "--to", "--methods", "--time-floor"]),
}

OUTPUTS = ("out.json", "out.md", "out.csv")


class FixturesCase(TempDirCase):
    """The log fixtures in the test's folder, seeded.txt also as log.txt."""

    def setUp(self):
        super().setUp()
        for f in FIXTURES.glob("*.txt"):
            if f.name != "in.txt":
                shutil.copy(f, self.dir)
        shutil.copy(FIXTURES / "seeded.txt", self.dir / "log.txt")


class SubcommandTest(FixturesCase):
    def outcome(self, args):
        for name in OUTPUTS:
            (self.dir / name).unlink(missing_ok=True)
        status, out, err = self.run_main(*args)
        files = {n: (self.dir / n).read_bytes() for n in OUTPUTS if (self.dir / n).exists()}
        return status, out, err, files

    def test_subcommands_print_what_the_flags_print(self):
        for sub, flags in SAME:
            with self.subTest(" ".join(sub)):
                new, old = self.outcome(sub), self.outcome(flags)
                self.assertEqual(new, old)
                self.assertNotIn("usage:", new[2])

    def test_statuses(self):
        # The table above spans every status; check it does, so the pairs mean something.
        statuses = {" ".join(sub): self.outcome(sub)[0] for sub, _ in SAME}
        self.assertEqual(statuses["show seeded.txt"], 0)
        self.assertEqual(statuses["show file-invalid.txt"], 1)
        self.assertEqual(statuses["show missing.txt"], 2)
        self.assertEqual(statuses["methods qui,hea seeded.txt"], 1)
        self.assertEqual(statuses["compare seeded.txt cut.txt --fail-on-regression"], 4)
        self.assertEqual(statuses["compare seeded.txt --to seed4.txt --same-seed "
                                  "--fail-on-regression --threshold 10 --alpha 0.1"], 3)

    def test_several_runs_a_side(self):
        status, _, err, files = self.outcome(
            ["compare", "seeded.txt", "seeded-again.txt", "--to", "seed4.txt", "--json",
             "out.json"])
        self.assertEqual(status, 0, err)
        data = json.loads(files["out.json"])
        self.assertEqual([len(data[s]["logs"]) for s in ("old", "new")], [2, 1])

    def test_wrong_arguments(self):
        for args, message in WRONG:
            with self.subTest(" ".join(args)):
                status, out, err = self.run_main(*args)
                self.assertEqual(status, 2, err)
                self.assertIn(message, err)
                self.assertNotIn("Traceback", err)
                if "unknown method" not in message:
                    self.assertTrue(err.startswith("usage: sortbench-report %s" % args[0]), err)

    def test_each_help_lists_its_own_options(self):
        for name, (present, absent) in HELP.items():
            with self.subTest(name):
                status, out, err = self.run_main(name, "--help")
                self.assertEqual(status, 0, err)
                self.assertTrue(out.startswith("usage: sortbench-report %s" % name), out)
                for option in present:
                    self.assertIn(option, out)
                for option in absent:
                    self.assertNotIn(option, out)

    def test_trace_as_subcommand_and_flag(self):
        trace = {"format": "sortbench-trace", "method": "qui", "methodLabel": "Quicksort",
                 "arrangementLabel": "Typed in", "size": 2, "input": [2, 1], "events": [],
                 "output": [1, 2],
                 "counts": {"assignments": 0, "comparisons": 0}}
        self.write("t.json", json.dumps(trace))
        self.write("u.json", json.dumps(dict(trace, input=[3, 1])))
        for sub, flags in (
                (["trace", "t.json", "--html", "a.html"],
                 ["--trace", "t.json", "--html", "b.html"]),
                (["trace", "t.json", "t.json", "--html", "a.html"],
                 ["--trace", "t.json", "--trace", "t.json", "--html", "b.html"]),
                (["trace", "t.json", "u.json", "--html", "a.html"],
                 ["--trace", "t.json", "--trace", "u.json", "--html", "b.html"]),
                (["trace", "none.json", "--html", "a.html"],
                 ["--trace", "none.json", "--html", "b.html"])):
            with self.subTest(" ".join(sub)):
                for name in ("a.html", "b.html"):
                    (self.dir / name).unlink(missing_ok=True)
                new, old = self.run_main(*sub), self.run_main(*flags)
                self.assertEqual(new, old)
                pages = [self.dir / n for n in ("a.html", "b.html")]
                self.assertEqual([p.exists() for p in pages], [new[0] == 0] * 2)
                if new[0] == 0:
                    self.assertEqual(pages[0].read_bytes(), pages[1].read_bytes())


# The subcommand that makes each report, on the fixtures.
REPORTS = {"run": ["show", "seeded.txt"], "methods": ["methods", "qui,mer", "seeded.txt"],
           "compare": ["compare", "seeded.txt", "seeded-again.txt"]}


class FormatRegistryTest(FixturesCase):
    """Every output format as its row in the registry declares it, through the command line."""

    def test_each_format_in_each_report(self):
        from sortbench_report.render import registry
        for f in registry.FORMATS:
            for kind, args in REPORTS.items():
                with self.subTest(format=f.name, report=kind):
                    _, usage, _ = self.run_main(args[0], "--help")
                    if not f.option:
                        status, out, err = self.run_main(*args)
                        self.assertEqual((status, err), (0, ""))
                        self.assertTrue(out)
                        continue
                    target = "out." + f.name + (".png" if f.checked else "")
                    (self.dir / target).unlink(missing_ok=True)
                    status, out, err = self.run_main(*args, f.option, target)
                    if kind in f.reports:
                        self.assertIn(f.option, usage)
                        self.assertEqual((status, err), (0, ""))
                        self.assertGreater((self.dir / target).stat().st_size, 0)
                    else:
                        self.assertNotIn(f.option, usage)
                        self.assertEqual(status, 2)
                        self.assertIn("unrecognized arguments: " + f.option, err)
                        self.assertFalse((self.dir / target).exists())
                        # The flag form refuses it too, naming it.
                        status, _, err = self.run_main("--compare", *args[1:], f.option, target)
                        self.assertEqual(status, 2)
                        self.assertIn(f.option, err.splitlines()[-1])

    def test_outputs_are_written_in_order_up_to_the_first_that_fails(self):
        # The CSV comes before the text, the JSON before the figure.
        for args, unwritten in (
                (["--csv", "no/x.csv", "--json", "out.json"], "out.json"),
                (["--json", "no/x.json", "--plot", "out.png"], "out.png")):
            with self.subTest(" ".join(args)):
                status, out, err = self.run_main("show", "seeded.txt", *args)
                self.assertEqual(status, 2)
                self.assertIn("cannot write no/x.", err)
                self.assertEqual(out == "", args[0] == "--csv")
                self.assertFalse((self.dir / unwritten).exists())

    def test_a_new_format_is_a_module_and_a_row(self):
        import sys
        import types
        from unittest import mock
        from sortbench_report.render import registry

        def run(path, r):
            (self.dir / path).write_text("run %s\n" % r.log.path)

        def methods(path, r):
            (self.dir / path).write_text("methods %s %s\n" % (r.pair.a, r.pair.b))
        module = types.ModuleType("fake_format")
        module.run, module.methods = run, methods
        row = registry.Format("fake", "fake_format", registry.ONE_LOG, written=9,
                              help="also write the fake")
        # Not patch.dict on sys.modules: it would drop numpy and the rest on the way out.
        sys.modules["fake_format"] = module
        self.addCleanup(sys.modules.pop, "fake_format")
        with mock.patch.object(registry, "FORMATS", registry.FORMATS + (row,)):
            for args, written in (
                    (["show", "seeded.txt", "--fake", "f"], "run seeded.txt\n"),
                    (["seeded.txt", "--fake", "f"], "run seeded.txt\n"),
                    (["methods", "qui,mer", "seeded.txt", "--fake", "f"],
                     "methods Quicksort Mergesort\n")):
                with self.subTest(" ".join(args)):
                    status, out, err = self.run_main(*args)
                    self.assertEqual(status, 0, err)
                    self.assertIn("== Random ==", out)
                    self.assertEqual((self.dir / "f").read_text(), written)
            self.assertRegex(self.run_main("show", "-h")[1],
                             r"\n  --fake FILE +also write the fake\n")
            status, _, err = self.run_main("compare", "seeded.txt", "seeded.txt", "--fake", "f")
            self.assertEqual(status, 2)
            self.assertIn("unrecognized arguments: --fake", err)
            status, _, err = self.run_main("--compare", "seeded.txt", "seeded.txt", "--fake", "f")
            self.assertIn("--csv, --plot, --fake and --methods work on one log", err)
        needy = registry.Format("fake", "fake_format", registry.ONE_LOG, written=9,
                                help="also write the fake", needs=("no_such_module_here",))
        with mock.patch.object(registry, "FORMATS", registry.FORMATS + (needy,)):
            status, out, err = self.run_main("show", "seeded.txt", "--fake", "g")
            self.assertEqual((status, out), (2, ""))
            self.assertIn("--fake needs no_such_module_here", err)
            self.assertFalse((self.dir / "g").exists())
