"""The playground page: the WebAssembly build of the traced forms gives, in the browser, exactly
the events and counts of sortbench-trace; typed input is checked token by token; the page
fetches nothing."""

import concurrent.futures
import hashlib
import json
import os
import subprocess
import tempfile
import unittest
from unittest import mock

import devtools
from helpers import TempDirCase
from test_page import find_chromium
from sortbench_report.routines import method_codes

METHODS = method_codes()
ARRANGEMENTS = ("sor", "ran", "als", "inv")
SEED = 20261225


def module():
    path = os.environ.get("SORTBENCH_PLAYGROUND_MODULE")
    return path if path and os.path.exists(path) else None


def tracer():
    path = os.environ.get("SORTBENCH_TRACE")
    return path if path and os.path.exists(path) else None


def ties(n):
    """Arrays with repeated values: all equal, two values, runs."""
    return {"equal": [7] * n,
            "two": [(k * 7) % 3 == 0 and 1 or 0 for k in range(n)],
            "runs": [(k // 5) % 4 for k in range(n)][::-1]}


def tie_sizes():
    return list(range(1, 41)) + list(range(41, 301, 13)) + [255, 256, 257, 300]


def cases():
    """(arguments of sortbench-trace, the page's set-up, method) for every checked trace."""
    out = []
    for method in METHODS:
        for arrangement in ARRANGEMENTS:
            for n in range(1, 301):
                out.append(([method, arrangement, str(n), "--seed", str(SEED)],
                            {"arrangement": arrangement, "size": n, "seed": SEED}, method))
        for n in tie_sizes():
            for values in ties(n).values():
                out.append(([method, "--values", ",".join(map(str, values))],
                            {"values": values}, method))
    return out


def digest(args):
    proc = subprocess.run([tracer(), *args], capture_output=True, check=True, timeout=60)
    return hashlib.sha256(proc.stdout).hexdigest()


class PlaygroundCommandTest(TempDirCase):
    def test_refusals(self):
        self.write("not.wasm", "<html></html>")
        cases = [
            (("--module", "missing.wasm"), "cannot read the WebAssembly module missing.wasm"),
            (("--module", "not.wasm"), "not.wasm is not a WebAssembly module"),
            ((), "no WebAssembly module of the sorting routines is known"),
        ]
        for args, message in cases:
            with self.subTest(args=args), mock.patch.dict(os.environ,
                                                          {"SORTBENCH_PLAYGROUND_MODULE": ""}):
                status, _, err = self.run_main("playground", "--html", "p.html", *args)
                self.assertEqual(status, 2)
                self.assertIn(message, err)
                self.assertFalse((self.dir / "p.html").exists())
        status, _, err = self.run_main("playground")
        self.assertEqual(status, 2)
        self.assertIn("--html", err)


@unittest.skipUnless(os.environ.get("CI") or module() and tracer() and find_chromium(),
                     "needs the WebAssembly module, sortbench-trace and Chromium")
class PlaygroundTest(TempDirCase):
    @classmethod
    def setUpClass(cls):
        # CI must build and run everything: .ci/run installs the toolchain and Chromium.
        assert module(), "no WebAssembly module: SORTBENCH_PLAYGROUND_MODULE names none"
        assert tracer() and find_chromium(), "needs sortbench-trace and Chromium"
        cls._pages = tempfile.TemporaryDirectory()
        cls.page = os.path.join(cls._pages.name, "playground.html")
        case = cls()
        case.dir = cls._pages.name
        status, _, err = case.run_main("playground", "--html", cls.page)
        assert status == 0, err
        cls.browser = devtools.launch(find_chromium())

    @classmethod
    def tearDownClass(cls):
        devtools.close(cls.browser)
        cls._pages.cleanup()

    def open(self, fragment=""):
        """The page at the address with fragment, once its module runs and its panels show."""
        b = self.browser
        devtools.open_page(b, "file://" + self.page + fragment, 1280, 900)
        self.assertEqual(devtools.evaluate(b, "typeof window.playground"), "object")
        devtools.evaluate(b, "playground.ready")
        return b

    def evaluate(self, expression):
        return devtools.evaluate(self.browser, expression)

    # The module is built without the sanitizers, so that build checks it no better; and the
    # sanitized tracer, run some eight thousand times, would double the test's time.
    @unittest.skipIf(os.environ.get("SORTBENCH_SANITIZE") == "ON",
                     "the sanitized build's tracer checks the module no better")
    def test_every_trace_equals_the_programs(self):
        # Both sides at once: the program's traces in threads while the page traces its own.
        all_cases = cases()
        with concurrent.futures.ThreadPoolExecutor(max(2, os.cpu_count() or 2)) as pool:
            wanted = pool.map(digest, [args for args, _, _ in all_cases])
            self.open()
            # In batches, each well inside the time the browser pipe waits for an answer.
            got = []
            for start in range(0, len(all_cases), 1000):
                answer = self.evaluate("playground.digests(%s)" % json.dumps(
                    [{"setup": setup, "method": method}
                     for _, setup, method in all_cases[start:start + 1000]]))
                self.assertNotIn("error", answer)
                got += answer["digests"]
            wanted = list(wanted)
        differ = [" ".join(args) for (args, _, _), mine, want
                  in zip(all_cases, got, wanted) if mine != want]
        self.assertEqual(len(got), len(all_cases))
        self.assertEqual(differ[:5], [], "%d of %d traces differ" % (len(differ), len(all_cases)))

    def native_counts(self, method, values):
        proc = subprocess.run([tracer(), method, "--values", ",".join(map(str, values))],
                              capture_output=True, check=True, text=True, timeout=60)
        counts = json.loads(proc.stdout)["counts"]
        return {"assignments": counts["assignments"], "comparisons": counts["comparisons"]}

    def test_address_holds_the_set_up(self):
        values = [5, 3, 9, 1, 7, -2, 8, 3]
        self.open("#values=5,3,9,1,7,-2,8,3&methods=qui,quio,hea,mer&step=100000")
        state = self.evaluate("playground.state()")
        self.assertEqual(state["setup"], {"values": values})
        self.assertEqual([p["method"] for p in state["panels"]], ["qui", "quio", "hea", "mer"])
        self.assertEqual(state["clock"], state["total"])
        for panel in state["panels"]:
            with self.subTest(method=panel["method"]):
                native = self.native_counts(panel["method"], values)
                self.assertEqual(panel["counts"], native)
                self.assertEqual({k: int(v) for k, v in panel["final"].items()}, native)
        # The address follows the clock once it settles.
        self.evaluate("playground.go(5)")
        self.evaluate("new Promise(r => setTimeout(r, 600))")
        self.assertRegex(self.evaluate("location.hash"), r"^#values=5,3,9,1,7,-2,8,3&methods=qui,"
                                                      r"quio,hea,mer&step=5&speed=\d+&sound=off$")
        self.open("#arrangement=ran&size=100&seed=7&methods=hea&step=3&speed=50&sound=on")
        self.assertEqual(self.evaluate("[document.getElementById('speed').value, "
                                       "document.getElementById('sound').checked]"), ["50", True])
        state = self.evaluate("playground.state()")
        self.assertEqual(state["setup"], {"arrangement": "ran", "size": 100, "seed": 7})
        self.assertEqual((state["clock"], [p["method"] for p in state["panels"]]), (3, ["hea"]))
        # The seed of a script's line: the page makes the array that sortbench --seed printed.
        self.write("in.txt", "SortingInput.dat\n40;ran;pri;qui\n")
        run = subprocess.run([os.environ["SORTBENCH_BINARY"], "--seed", "5"], cwd=self.dir,
                             capture_output=True, text=True, timeout=60)
        self.assertEqual(run.returncode, 0, run.stderr)
        printed = [int(v) for v in run.stdout.split("Array:\n")[1].split("\n")[0].split(" - ")
                   if v.strip()]
        made = self.evaluate("playground.lineSeed(5, 2).then(seed => playground.trace("
                             "{arrangement: 'ran', size: 40, seed: seed}, 'qui'))")
        self.assertEqual(made["input"], printed)

    def test_keys_work_after_a_click_on_any_control(self):
        # A demo's keys, whatever was clicked last: Space plays and pauses, + and - change the
        # speed, an arrow steps; a text box keeps its keys.
        self.open("#arrangement=ran&size=30&seed=1&methods=qui&step=10")
        shown = self.evaluate("""(() => {
  const out = [], key = (e, k) => e.dispatchEvent(new KeyboardEvent('keydown',
    {key: k, bubbles: true, cancelable: true}));
  for (const id of ['first', 'back', 'forward', 'last', 'play', 'speed', 'sound', 'source-values',
                    'scrubber', 'values']) {
    const e = document.getElementById(id);
    e.focus();
    if (document.getElementById('play').textContent === 'pause') key(e, ' ');
    playground.go(10);
    const speed = document.getElementById('speed').selectedIndex;
    key(e, ' ');
    const played = document.getElementById('play').textContent === 'pause';
    if (played) key(e, ' ');
    key(e, '+');
    const faster = document.getElementById('speed').selectedIndex - speed;
    key(e, '-');
    key(e, 'ArrowRight');
    out.push([id, played, faster, playground.state().clock]);
  }
  return out; })()""")
        for id_, played, faster, clock in shown:
            with self.subTest(control=id_):
                typed = id_ == "values"
                self.assertEqual((played, faster, clock == 11), (not typed, 0 if typed else 1, not typed))

    def test_bad_tokens_are_named_and_the_last_good_array_stays(self):
        self.open("#values=4,2,1&methods=qui")
        cases = [
            ("5, x, 3", ["\u201cx\u201d (item 2) is not a whole number"]),
            ("1\n++2\n3", ["\u201c++2\u201d (item 2)"]),
            ("7, 2147483648, -2147483649", ["\u201c2147483648\u201d (item 2) lies outside",
                                             "\u201c-2147483649\u201d (item 3) lies outside"]),
            ("  ,\n ", ["at least one value"]),
            (" ".join(["1"] * 4097), ["4097 values: at most 4096"]),
        ]
        for text, messages in cases:
            with self.subTest(text=text[:20]):
                shown = self.evaluate("playground.type(%s)" % json.dumps(text))
                for message in messages:
                    self.assertIn(message, shown["message"])
                self.assertEqual(shown["state"]["setup"], {"values": [4, 2, 1]})
        # Numbers as people write them: a plus sign, a typographic minus, semicolons; what was
        # read is said back.
        for text, values, message in (("9 8\n7,6", [9, 8, 7, 6], ""),
                                      ("+4; \u22125;3", [4, -5, 3], "took 3 values: 4, -5, 3"),
                                      ("5;3;2", [5, 3, 2], "took 3 values: 5, 3, 2")):
            with self.subTest(text=text):
                shown = self.evaluate("playground.type(%s)" % json.dumps(text))
                self.assertEqual(shown["message"], message)
                self.assertEqual(shown["state"]["setup"], {"values": values})
        # A link is read as the box reads it: a "+" is no blank there.
        self.open("#values=1,+2,3&methods=qui")
        self.assertEqual(self.evaluate("playground.state()")["setup"], {"values": [1, 2, 3]})

    def test_nothing_is_fetched_and_the_recording_is_webm(self):
        b = self.open("#arrangement=inv&size=64&methods=qui,mero")
        video = self.evaluate("playground.record(1.5).then(async blob => ({type: blob.type, "
                           "size: blob.size, head: Array.from(new Uint8Array("
                           "await blob.slice(0, 4).arrayBuffer()))}))")
        self.assertTrue(video["type"].startswith("video/webm"), video)
        self.assertGreater(video["size"], 0)
        self.assertEqual(video["head"], [0x1a, 0x45, 0xdf, 0xa3])  # the EBML header of WebM
        picture = self.evaluate("playground.picture()")
        self.assertTrue(picture.startswith("data:image/png;base64,"))
        self.assertEqual(self.evaluate("performance.getEntriesByType('resource').length"), 0)
        fetched = [url for url in b["requests"]
                   if not url.startswith(("blob:", "data:")) and url.split("#")[0] !=
                   "file://" + self.page]
        self.assertEqual(fetched, [])


if __name__ == "__main__":
    unittest.main()
