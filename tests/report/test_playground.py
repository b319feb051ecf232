"""The playground page: the WebAssembly build of the traced forms gives, in the browser, exactly
the events and counts of sortbench-trace; typed input is checked token by token; the page
fetches nothing."""

import concurrent.futures
import hashlib
import importlib.util
import json
import os
import subprocess
import sys
import tempfile
import time
import types
import unittest
from unittest import mock

import devtools
import test_guide
from helpers import REPO, TempDirCase
from test_page import find_chromium
from test_lecture import PHONE_BAR, check_phone_bar, thumb_extent
from test_trace_page import replay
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


def webm_frames(data):
    """The (time in ms, key frame) of every block of a WebM file's clusters, and its codec."""
    def vint(at, keep_marker):
        first, length = data[at], 1
        while not first & (0x80 >> (length - 1)):
            length += 1
        value = first if keep_marker else first & (0xff >> length)
        for b in data[at + 1:at + length]:
            value = value * 256 + b
        return value, at + length

    frames, codec = [], None

    def walk(at, end, cluster_time):
        while at < end:
            ident, at = vint(at, True)
            size, at = vint(at, False)
            body = data[at:at + size]
            if ident in (0x18538067, 0x1654AE6B, 0xAE):  # segment, tracks, track entry
                walk(at, at + size, None)
            elif ident == 0x1F43B675:  # cluster: its time comes first
                walk(at, at + size, [0])
            elif ident == 0xE7:
                cluster_time[0] = int.from_bytes(body, "big")
            elif ident == 0x86:
                nonlocal codec
                codec = body.decode()
            elif ident == 0xA3:
                relative = int.from_bytes(body[1:3], "big", signed=True)
                frames.append((cluster_time[0] + relative, bool(body[3] & 0x80)))
            at += size

    walk(0, len(data), None)
    return frames, codec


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


def killer(n):
    """The median-of-three killer of examples/python/killer.py, as a list."""
    found = importlib.util.spec_from_file_location(
        "killer", os.path.join(REPO, "examples", "python", "killer.py"))
    example = importlib.util.module_from_spec(found)
    # Only its adversary is run: the module it imports to count the routines is not needed.
    with mock.patch.dict(sys.modules, {"sortbench": types.ModuleType("sortbench")}):
        found.loader.exec_module(example)
    return [int(v) for v in example.killer(n)]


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
class PlaygroundCase(TempDirCase):
    """The browser tests of the playground: its page made once and one browser for a class's
    tests."""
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

    def evaluate(self, expression):
        return devtools.evaluate(self.browser, expression)


class PlaygroundTest(PlaygroundCase):

    def open(self, fragment="", width=1280, height=900, mobile=False):
        """The page at the address with fragment, once its module runs and its panels show."""
        b = self.browser
        devtools.open_page(b, "file://" + self.page + fragment, width, height, mobile)
        self.assertEqual(devtools.evaluate(b, "typeof window.playground"), "object")
        devtools.evaluate(b, "playground.ready")
        return b

    def text(self, element):
        return self.evaluate("document.getElementById(%s).textContent" % json.dumps(element))

    def settled(self, done="true"):
        """Waits until the page traced what it was asked (done, a script condition, holds and
        the status line says something other than "tracing")."""
        for _ in range(200):
            if self.evaluate("!/^tracing/.test(document.getElementById('status').textContent)"
                             " && Boolean(%s)" % done):
                return
            time.sleep(0.05)
        self.fail("the page still says %r" % self.text("status"))

    def program(self, *args):
        proc = subprocess.run([tracer(), *args], capture_output=True, check=True, text=True,
                              timeout=60)
        return json.loads(proc.stdout)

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
        # A wrong file pasted: a million bad tokens, or one bad token of a million characters.
        # The message names the first few, cut short, and counts them all: a line, not megabytes.
        for text, named, count in (
                (" ".join("x%d" % k for k in range(10**6)), "\u201cx4\u201d (item 5)",
                 "and 999995 more (1000000 bad items in all)"),
                ("1 " + "y" * 10**6, "\u201c" + "y" * 24 + "\u2026\u201d (item 2)", None)):
            with self.subTest(large=text[:4]):
                shown = self.evaluate("playground.type(%s)" % json.dumps(text))
                self.assertLess(len(shown["message"]), 400, shown["message"][:400])
                self.assertIn(named, shown["message"])
                if count:
                    self.assertIn(count, shown["message"])
                    self.assertNotIn("x5", shown["message"])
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

    def test_a_quadratic_trace_plays_and_the_events_limit_is_said(self):
        # The killer makes qui's trace 4.2 million events, 660 MB as JSON: longer than any
        # string the browser makes, so it must cross from the worker packed.
        values = killer(4096)
        native = self.native_counts("qui", values)
        self.open("#values=%s&methods=qui" % ",".join(map(str, values)))
        self.assertRegex(self.text("status"), r"^4096 elements traced in \d+ ms$")
        state = self.evaluate("playground.state()")
        self.assertEqual(state["total"], native["assignments"] + native["comparisons"])
        state = self.evaluate("playground.go(%d), playground.state()" % state["total"])
        self.assertEqual(state["panels"][0]["counts"], native)
        self.assertIn("10 million events", self.text("most-events") + " events")
        # Three such traces pass the limit beside the box: a message, and the last panels stay.
        self.open("#values=%s&methods=qui,quio,qui" % ",".join(map(str, values)))
        self.assertRegex(self.text("status"), r"^these 3 traces hold 12\.7 million events, "
                                              r"more than the 10 million the page plays")

    def test_limits_of_the_controls(self):
        # Exactly the largest array, typed or generated; 4097 generated is refused.
        self.open("#values=1&methods=qui")
        typed = [(k * 7919) % 4096 - 2048 for k in range(4096)]
        shown = self.evaluate("playground.type(%s)" % json.dumps(" ".join(map(str, typed))))
        self.assertEqual(shown["message"], "")
        self.assertEqual(len(shown["state"]["setup"]["values"]), 4096)
        self.assertEqual(shown["state"]["panels"][0]["final"], {
            k: str(v) for k, v in self.native_counts("qui", typed).items()})
        for size, message in ((4096, ""), (4097, "size 4097 lies outside 1 to 4096")):
            with self.subTest(size=size):
                # Typed into the size box, as a user does.
                self.evaluate("(b => { b.value = '%d'; b.dispatchEvent(new Event('input')); })"
                              "(document.getElementById('size'))" % size)
                self.settled("playground.state().setup.arrangement && (%s)" % (
                    "document.getElementById('arrangement-message').textContent" if message
                    else "playground.state().setup.size === 4096"))
                self.assertEqual(self.text("arrangement-message"),
                                 message and message + " \u2013 still showing the last good array")
                self.assertEqual(self.evaluate("playground.state().setup.size"), 4096)
                self.assertRegex(self.text("status"), r"^4096 elements traced")
        # The ends of the values' range, typed and in a link.
        ends = [2147483647, -2147483648, 0, -2147483648]
        for how in ("type", "link"):
            with self.subTest(how=how):
                if how == "type":
                    shown = self.evaluate("playground.type('2147483647, -2147483648 0\\n-2147483648')")
                    self.assertEqual(shown["message"], "")
                else:
                    self.open("#values=2147483647,-2147483648,0,-2147483648&methods=qui")
                    self.assertEqual(self.text("values-message"), "")
                self.assertEqual(self.evaluate("playground.state().setup"), {"values": ends})
                trace = self.evaluate("playground.trace(playground.state().setup, 'qui')")
                self.assertEqual(trace["output"], sorted(ends))
        # A link naming the six methods twice opens the six panels the selectors hold.
        self.open("#values=3,1,2&methods=" + ",".join(METHODS * 2))
        self.assertEqual([p["method"] for p in self.evaluate("playground.state()")["panels"]],
                         list(METHODS[:6]))
        self.assertEqual(self.evaluate("[0, 1, 2, 3, 4, 5].map(k => document.getElementById("
                                       "'method' + k).value)"), list(METHODS[:6]))

    def test_the_seed_of_a_line_through_the_controls(self):
        # sortbench --seed 5: line 2 of the script draws from 3186062026.
        self.open("#arrangement=ran&size=40&seed=7&methods=qui")
        self.evaluate("document.getElementById('run-seed').value = '5',"
                      "document.getElementById('run-line').value = '2',"
                      "document.getElementById('line-seed').click()")
        self.settled("playground.state().setup.seed === 3186062026")
        self.assertEqual(self.evaluate("document.getElementById('seed').value"), "3186062026")
        self.assertEqual(self.evaluate("playground.state().setup"),
                         {"arrangement": "ran", "size": 40, "seed": 3186062026})
        native = self.program("qui", "ran", "40", "--seed", "3186062026")
        self.assertEqual(self.evaluate("playground.state()")["panels"][0]["final"], {
            k: str(native["counts"][k]) for k in ("assignments", "comparisons")})

    def test_stepping_far_and_back_shows_the_replayed_state(self):
        methods = METHODS[:4]
        self.open("#arrangement=ran&size=300&seed=1&methods=" + ",".join(methods))
        traces = [self.program(m, "ran", "300", "--seed", "1") for m in methods]
        for clock in (2600, 1100):
            self.evaluate("playground.go(%d)" % clock)
            for k, trace in enumerate(traces):
                with self.subTest(clock=clock, method=trace["method"]):
                    array, _, a, c = replay(trace, clock)
                    shown = self.evaluate(
                        "Array.from(document.querySelectorAll('#p%d-bars rect'), "
                        "r => Number(r.getAttribute('data-value')))" % k)
                    self.assertEqual(shown, array)
                    counters = [int(self.text("p%d-%s" % (k, name)))
                                for name in ("assignments", "comparisons", "clock")]
                    total = trace["counts"]["assignments"] + trace["counts"]["comparisons"]
                    self.assertEqual(counters, [a, c, min(clock, total)])
                    self.assertEqual(a + c, min(clock, total))

    def test_panels_share_one_width_and_one_scale(self):
        # Columns: 1, 2, 3, two by two, then rows of three; on a phone, one above the other.
        for count, columns, width in ((1, 1, 1280), (2, 2, 1280), (3, 3, 1280), (4, 2, 1280),
                                      (5, 3, 1280), (6, 3, 1280), (3, 1, 390)):
            self.open("#values=5,3,9,1,7,-2,8,3,12,0&step=0&methods=" + ",".join(METHODS[:count]),
                      width, 844, width < 700)
            self.settled("document.querySelectorAll('.panel').length === %d" % count)
            shown = self.evaluate("""Array.from(document.querySelectorAll('.panel'), p => {
  const box = p.getBoundingClientRect(), svg = p.querySelector('figure > svg');
  const bar = Array.from(p.querySelectorAll('[id$=-bars] rect')).find(r => r.getAttribute('data-value') === '9');
  return {left: Math.round(box.left), top: Math.round(box.top), width: box.width,
          svg: svg.getBoundingClientRect().width, figure: Math.round(svg.getBoundingClientRect().top),
          scale: ['data-low', 'data-high', 'data-zero', 'data-height'].map(a => svg.getAttribute(a)),
          nine: [bar.getAttribute('height'), bar.getAttribute('width')]};
})""")
            with self.subTest(panels=count, width=width):
                self.assertEqual(len({p["left"] for p in shown}), columns)
                self.assertEqual(len({p["top"] for p in shown}), -(-count // columns))
                # However a title wraps, a row's figures start at one height.
                self.assertEqual(len({(p["top"], p["figure"]) for p in shown}),
                                 -(-count // columns), shown)
                for key in ("width", "svg"):
                    self.assertLess(max(p[key] for p in shown) - min(p[key] for p in shown), 1, key)
                self.assertEqual(len({json.dumps(p["scale"]) for p in shown}), 1, shown)
                for k in (0, 1):  # a 9's bar: its height, and its width to the layout's rounding
                    nines = [float(p["nine"][k]) for p in shown]
                    self.assertLess(max(nines) - min(nines), 0.05, shown)
                if width < 700:
                    self.assertGreater(shown[0]["width"], 350)

    def test_a_phone_s_bar_and_controls_are_made_for_a_finger(self):
        self.open("#values=5,3,9,1,7,-2,8,3,12,0&methods=qui,mer&step=20", 390, 844, True)
        self.settled("document.querySelectorAll('.panel').length === 2")
        shown = devtools.evaluate(self.browser, "new Promise(function (done) { var go = function "
                                  "(t) { playground.go(t, true); }, steps = playground.state()"
                                  ".total;" + PHONE_BAR + "})")
        check_phone_bar(self, shown)
        # Every control: a radio button or check box by the label round it, which takes its
        # touch.
        small = self.evaluate("""(() => {
  window.scrollTo(0, 0);
  const out = [];
  document.querySelectorAll('button, select, input, textarea, summary').forEach(e => {
    const target = /^(radio|checkbox)$/.test(e.type) ? e.closest('label') : e;
    const r = target.getBoundingClientRect();
    if (r.width === 0 || getComputedStyle(e).visibility === 'hidden') return;
    if (r.width < 44 || r.height < 44) out.push([e.id || e.tagName, r.width, r.height]);
  });
  return out; })()""")
        self.assertEqual(small, [])
        # Every text shown, the hints and the keys' line too, at 16 px or more.
        tiny = self.evaluate("""(() => {
  const out = [], walker = document.createTreeWalker(document.body, NodeFilter.SHOW_TEXT);
  while (walker.nextNode()) {
    const node = walker.currentNode, e = node.parentElement, r = e.getBoundingClientRect();
    if (!node.textContent.trim() || r.width === 0 || e.closest('.sr-only') ||
        e.closest('details:not([open]) > :not(summary)')) continue;
    let size = parseFloat(getComputedStyle(e).fontSize);
    const svg = e.closest('svg');
    if (svg) size *= svg.getScreenCTM().a;
    if (size < 15.9) out.push([e.tagName, node.textContent.slice(0, 30), size]);
  }
  return out; })()""")
        self.assertEqual(tiny, [])
        if importlib.util.find_spec("PIL") or os.environ.get("CI"):
            box = self.evaluate("""(() => { const s = document.getElementById('scrubber');
  s.scrollIntoView({block: 'center'}); const r = s.getBoundingClientRect();
  return [r.left, r.top - 4, r.right, r.bottom + 4]; })()""")
            shot = os.path.join(self.dir, "thumb.png")
            devtools.screenshot(self.browser, shot)
            width, height = thumb_extent(self, shot, box, 2)
            self.assertGreaterEqual(min(width, height), 43.5, (width, height))

    def test_nothing_is_fetched_and_the_recording_has_a_frame_per_step(self):
        # At 50 steps a second every step is a frame 20 ms after the one before; at 250,
        # above the film's 60 frames a second, a frame holds the steps played in its 1/60 s:
        # 30 steps take 7.2 frames, the last frame the one that reaches the end.
        b = self.open("#arrangement=inv&size=64&methods=qui,mero&step=10&speed=50")
        for speed, steps, times in ((50, 40, [20 * k for k in range(41)]),
                                    (250, 30, [round(k * 1000 / 60) for k in range(9)])):
            self.evaluate("document.getElementById('speed').value = '%d'; playground.go(10, true)"
                          % speed)
            video = self.evaluate("""playground.record(%d).then(async blob => {
  var bytes = Array.from(new Uint8Array(await blob.arrayBuffer()));
  var v = document.createElement('video');
  v.src = URL.createObjectURL(blob);
  var width = await new Promise(ok => { v.onloadedmetadata = () => ok(v.videoWidth); v.onerror = () => ok(-1); });
  return {type: blob.type, bytes: bytes, width: width, clock: +document.getElementById('step').textContent};
})""" % steps)
            with self.subTest(speed=speed):
                self.assertTrue(video["type"].startswith("video/webm"), video["type"])
                frames, codec = webm_frames(bytes(video["bytes"]))
                self.assertEqual(codec, "V_VP8")
                self.assertEqual([t for t, _ in frames], times)
                self.assertTrue(frames[0][1], "the first frame is a key frame")
                self.assertEqual(video["width"], 1280)  # the browser reads the file back
                self.assertEqual(video["clock"], 10 + steps)
        picture = self.evaluate("playground.picture()")
        self.assertTrue(picture.startswith("data:image/png;base64,"))
        self.assertEqual(self.evaluate("performance.getEntriesByType('resource').length"), 0)
        fetched = [url for url in b["requests"]
                   if not url.startswith(("blob:", "data:")) and url.split("#")[0] !=
                   "file://" + self.page]
        self.assertEqual(fetched, [])

    def test_the_picture_takes_the_page_s_columns(self):
        # Three in a row, and five as rows of three and two: the PNG's panels in the page's
        # columns and rows, each figure drawn where the picture says and the gutters bare.
        for count in (3, 5):
            self.open("#values=5,3,9,1,7,-2,8,3,12,0&step=6&methods=" + ",".join(METHODS[:count]))
            self.settled("document.querySelectorAll('.panel').length === %d" % count)
            page = self.evaluate("""Array.from(document.querySelectorAll('.panel'), p => {
  const r = p.getBoundingClientRect(); return [Math.round(r.left), Math.round(r.top)]; })""")
            shown = self.evaluate("""playground.picture().then(url => new Promise(ok => {
  const img = new Image();
  img.onload = () => {
    const c = document.createElement('canvas');
    c.width = img.width; c.height = img.height;
    const g = c.getContext('2d');
    g.drawImage(img, 0, 0);
    const layout = playground.pictureLayout();
    const inked = (x0, y0, x1, y1) => {
      const d = g.getImageData(x0, y0, x1 - x0, y1 - y0).data;
      let n = 0;
      for (let k = 0; k < d.length; k += 4) if (d[k] + d[k + 1] + d[k + 2] < 3 * 250) n++;
      return n;
    };
    // A box's figure band from x0 to x1.
    const band = (b, x0, x1) => inked(Math.ceil(x0), Math.ceil(b.figureTop), Math.floor(x1),
                                      Math.floor(b.figureTop + b.figureHeight));
    ok({width: img.width, height: img.height, layout: layout,
        figures: layout.boxes.map(b => band(b, b.x, b.x + b.width)),
        gutters: layout.boxes.map(b => band(b, b.x + b.width + 2, b.x + b.width + 14))});
  };
  img.src = url;
}))""")
            boxes = shown["layout"]["boxes"]
            columns = sorted({left for left, _ in page})
            rows = sorted({top for _, top in page})
            with self.subTest(panels=count):
                self.assertEqual((shown["layout"]["columns"], shown["layout"]["rows"]),
                                 (len(columns), len(rows)))
                self.assertEqual(len(columns), 3)
                xs, ys = sorted({b["x"] for b in boxes}), sorted({b["y"] for b in boxes})
                for (left, top), box in zip(page, boxes):
                    self.assertEqual((xs.index(box["x"]), ys.index(box["y"])),
                                     (columns.index(left), rows.index(top)), boxes)
                self.assertEqual(len({b["width"] for b in boxes}), 1, boxes)
                self.assertEqual(len({(b["y"], b["figureTop"]) for b in boxes}), len(rows), boxes)
                self.assertEqual(shown["width"], 1280)
                self.assertGreater(shown["height"], max(b["figureTop"] + b["figureHeight"]
                                                        for b in boxes))
                self.assertTrue(all(n > 100 for n in shown["figures"]), shown["figures"])
                self.assertEqual(shown["gutters"], [0] * count)
                # At the end, with the counts at their longest, the first row's figures are
                # where they were (the rows below follow the step texts' lines).
                end = self.evaluate("playground.go(playground.state().total, true), "
                                    "playground.picture().then(() => playground.pictureLayout())")
                self.assertEqual([b["figureTop"] for b in end["boxes"][:3]],
                                 [b["figureTop"] for b in boxes[:3]])

    def test_the_guided_tour_from_a_link(self):
        # The trace page's tour over the one panel shown: a link opens its stop, and a question
        # answered right and wrong says so, checked against the program's trace.
        trace = self.program("mer", "ran", "30", "--seed", "7")
        link = "#arrangement=ran&size=30&seed=7&methods=mer&guide=%d"
        self.open(link % 1)
        stops = self.evaluate("playground.guide().stops().map(s => ({index: s.index, clock: "
                              "s.clock, text: s.text, ask: s.plan.ask ? s.plan.ask.click : null}))")
        asked = next(n for n, s in enumerate(stops, 1) if s["ask"])
        plain = next(n for n, s in enumerate(stops, 1) if not s["ask"] and n > asked)
        self.open(link % plain)
        self.assertEqual(self.guide_shown(), {
            "clock": stops[plain - 1]["clock"], "text": stops[plain - 1]["text"], "right": None,
            "where": "guided tour, stop %d of %d" % (plain, len(stops))})
        # The address keeps the set-up and the stop as the tour moves on.
        devtools.press(self.browser, "PageDown")
        self.evaluate("new Promise(r => setTimeout(r, 600))")
        self.assertRegex(self.evaluate("location.hash"), r"^#arrangement=ran&size=30&seed=7&"
                         r"methods=mer&step=\d+&speed=10&sound=off&guide=%d$" % (plain + 1))
        truth = test_guide.spots(trace, stops[asked - 1]["index"], stops[asked - 1]["ask"])
        for picks, right, how in ((truth, True, "mouse"),
                                  (test_guide.mistaken(truth, 30), False, "keys")):
            with self.subTest(right=right, how=how):
                self.open(link % asked)
                self.assertEqual(self.guide_shown()["clock"], stops[asked - 1]["clock"] - 1)
                if how == "keys":
                    for key in test_guide.keys_for(picks):
                        devtools.press(self.browser, key)
                for row, k in picks if how == "mouse" else ():
                    devtools.click(self.browser, *self.evaluate("""(() => {
  var bar = document.querySelectorAll('#p0-%s rect')[%d];
  bar.scrollIntoView({block: 'center'});
  var box = bar.getBoundingClientRect(), axis = document.querySelectorAll('#p0 line.axis')[%d];
  return [box.left + box.width / 2, axis.getBoundingClientRect().top - 60]; })()""" % (
                        "aux" if row else "bars", k, row)))
                shown = self.guide_shown()
                self.assertEqual((shown["right"], shown["clock"], shown["text"]),
                                 (str(right).lower(), stops[asked - 1]["clock"],
                                  stops[asked - 1]["text"]))
        # A trace loaded beside takes the tour off, and nothing of it stays on the panel it was
        # over: the question, a pick, a position typed, or a click that would still answer.
        self.open(link % asked)
        self.guide_shown()
        keys = test_guide.keys_for(truth[:1])
        for key in keys if len(truth) > 1 else keys[:-1]:
            devtools.press(self.browser, key)
        if len(truth) > 1:
            devtools.press(self.browser, "0")
        self.assertEqual(self.evaluate("document.getElementById('guide-typed').hidden"), False)
        loaded = json.dumps(self.program("qui", "ran", "30", "--seed", "7"))
        self.assertIn("loaded beside", self.evaluate(
            "playground.load(%s, 'qui.json').message" % json.dumps(loaded)))
        clock = self.evaluate("playground.state().clock")
        devtools.click(self.browser, *self.evaluate("""(() => {
  var bar = document.querySelectorAll('#p0-bars rect')[%d];
  bar.scrollIntoView({block: 'center'});
  var box = bar.getBoundingClientRect(), axis = document.querySelector('#p0 line.axis');
  return [box.left + box.width / 2, axis.getBoundingClientRect().top - 60]; })()""" % truth[0][1]))
        self.assertEqual(self.evaluate("""new Promise(r => setTimeout(() => r({
  clock: playground.state().clock, guide: playground.guide(),
  left: document.querySelectorAll('#p0 svg.asking, #p0 .picked, #p0 .guide-ring').length}), 400))"""),
                         {"clock": clock, "guide": None, "left": 0})
        # A new array goes on with its own tour, from the start; an address without a stop
        # leaves the tour.
        self.open(link % asked)
        self.evaluate("playground.type('5 3 1 4 2 6 0 7')")
        self.assertTrue(self.guide_shown()["where"].startswith("guided tour, stop 1 of "))
        self.evaluate("location.hash = '#values=1,3,2&methods=mer'")
        self.settled("playground.state().setup.values.length === 3")
        self.assertEqual(self.guide_shown()["where"], "")
        # With two panels the tour, which follows one routine, says so and waits.
        self.open("#arrangement=ran&size=30&seed=7&methods=mer,qui&guide=2")
        self.assertIsNone(self.evaluate("playground.guide()"))
        self.assertIn("follows one routine", self.text("guide-off"))

    def guide_shown(self):
        return self.evaluate("""new Promise(r => setTimeout(() => r({
  clock: playground.state().clock, where: document.getElementById('guide-where').textContent,
  text: document.getElementById('guide-text').textContent,
  right: document.getElementById('guide-verdict').getAttribute('data-right')}), 400))""")


if __name__ == "__main__":
    unittest.main()
