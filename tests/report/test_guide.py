"""The trace page's guided tour: each routine's stops found in any of its traces, a link that
opens a stop, and questions answered by clicking bars or from the keyboard, checked against
the trace."""

import unittest

import devtools
from test_teaching_page import PageCase, counted, run_trace, walk
from sortbench_report import routines

METHODS = routines.method_codes()

# The tour's stops as the page found them.
STOPS = """
var g = window.SortbenchPage.guide;
done(g.stops().map(function (s) {
  return {index: s.index, clock: s.clock, at: s.plan.at, ask: s.plan.ask ? s.plan.ask.click : null,
          text: s.text, question: s.question}; }));
"""

# What the tour shows now.
SHOWN = """
var P = window.SortbenchPage;
setTimeout(function () {
  function text(id) { return document.getElementById(id).textContent; }
  var names = document.getElementById('p0-cursors');
  done({clock: P.now(), where: text('guide-where'), text: text('guide-text'),
        question: text('guide-question'), verdict: text('guide-verdict'),
        right: document.getElementById('guide-verdict').getAttribute('data-right'),
        hash: location.hash, picked: document.querySelectorAll('#p0 rect.picked').length,
        typed: text('guide-typed'), speed: document.getElementById('speed').selectedIndex,
        names: names && getComputedStyle(names).visibility});
}, 400);
"""

# The viewport point over row r's position k, in the row's upper half: a bar not yet written
# has no height to click on.
POINT = """
var p = window.SortbenchPage.panels[0], bar = p.rows[%d].bars[%d];
bar.scrollIntoView({block: 'center'});
var box = bar.getBoundingClientRect(), axis = document.querySelectorAll('#p0 line.axis')[%d];
done([box.left + box.width / 2, axis.getBoundingClientRect().top - 60]);
"""


def structure_before(trace, index, kind):
    """The last structure event of kind at or before index."""
    return next(e for e in reversed(trace["events"][:index + 1]) if e["kind"] == kind)


def spots(trace, index, names):
    """The (row, position) of each named operand of the step, row 1 the scratch row or the
    run buffer; a held value has no bar."""
    e, out = trace["events"][index], []
    for name in names:
        op = e[name]
        if op["place"] == "array":
            out.append((0, op["at"]))
        elif op["place"] == "buffer":
            out.append((1, op["at"]))
        elif op["place"] == "scratch":
            out.append((1, structure_before(trace, index, "merge")["start"] + op["at"]))
    return out


def mistaken(truth, n):
    """The answer with its first position swapped for the nearest one not in it."""
    row = truth[0][0]
    other = min((k for k in range(n) if (row, k) not in truth), key=lambda k: abs(k - truth[0][1]))
    return [(row, other)] + truth[1:]


def keys_for(picks):
    """The keys that pick (row, position)s: the arrows to the row, the digits, Enter."""
    keys, row = [], 0
    for r, k in picks:
        if r != row:
            keys.append("ArrowDown" if r else "ArrowUp")
            row = r
        keys += list(str(k)) + ["Enter"]
    return keys


class GuideTest(PageCase):
    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        cls.traces = {m: run_trace(m, "ran", "30", "--seed", "7") for m in METHODS}

    def show(self, page, script, hash="", width=1280, height=800, mobile=False):
        devtools.open_page(self.browser, page.as_uri() + hash, width, height, mobile)
        return walk(self.browser, script)

    def click(self, row, k):
        devtools.click(self.browser, *walk(self.browser, POINT % (row, k, row)))

    def type(self, *keys):
        for key in keys:
            devtools.press(self.browser, key)

    def test_every_routine_s_traces_get_their_stops_in_order(self):
        for method in METHODS:
            for args in (("ran", "30", "--seed", "7"), ("inv", "25"), ("ran", "64", "--seed", "1")):
                trace = run_trace(method, *args)
                stops = self.show(self.page(method, trace), STOPS)
                steps = counted(trace)
                with self.subTest(method=method, trace=args):
                    self.assertTrue(6 <= len(stops) <= 10, len(stops))
                    indices = [s["index"] for s in stops]
                    self.assertEqual(indices, sorted(set(indices)))
                    self.assertEqual((stops[-1]["at"], stops[-1]["clock"]), ("end", len(steps)))
                    for stop in stops[:-1]:
                        e = trace["events"][stop["index"]]
                        for field in ("kind", "rule"):
                            if field in stop["at"]:
                                self.assertEqual(e.get(field), stop["at"][field], stop)
                        # The clock shows the stop's step, or a structure event with the
                        # step it leads to.
                        before = sum(1 for x in trace["events"][:stop["index"]]
                                     if x["kind"] in ("assignment", "comparison"))
                        if e["kind"] in ("assignment", "comparison"):
                            self.assertEqual(stop["clock"], before + 1)
                        else:
                            self.assertIsNone(stop["ask"])
                            self.assertEqual(stop["clock"], min(before + 1, len(steps)))
                        self.assertNotIn("{", stop["text"] + stop["question"])
                        self.assertNotIn("undefined", stop["text"] + stop["question"])
                    self.assertTrue(any(s["ask"] for s in stops))

    def test_a_link_opens_its_stop_and_the_address_follows_the_tour(self):
        page = self.page("link", self.traces["qui"])
        stops = self.show(page, STOPS)
        plain = next(n for n, s in enumerate(stops, 1) if not s["ask"] and n > 1)
        shown = self.show(page, SHOWN, "#guide=%d" % plain)
        self.assertEqual(shown["clock"], stops[plain - 1]["clock"])
        self.assertIn("stop %d of %d" % (plain, len(stops)), shown["where"])
        self.assertEqual(shown["text"], stops[plain - 1]["text"])
        self.assertEqual(shown["names"], "visible")
        # A question's stop stands one step before the step asked about.
        asked = next(n for n, s in enumerate(stops, 1) if s["ask"])
        shown = self.show(page, SHOWN, "#guide=%d" % asked)
        self.assertEqual((shown["clock"], shown["text"]), (stops[asked - 1]["clock"] - 1, ""))
        self.assertTrue(shown["question"])
        self.assertEqual(shown["names"], "hidden")  # i and j would give the answer away
        # A presenter's clicker steps through the stops, and the address names the stop.
        self.type("PageDown")
        shown = walk(self.browser, SHOWN)
        self.assertEqual(shown["hash"], "#guide=%d" % (asked + 1))
        self.assertIn("stop %d of" % (asked + 1), shown["where"])
        # A stop past the last opens the last; a step address is the plain player.
        shown = self.show(page, SHOWN, "#guide=99")
        self.assertEqual(shown["clock"], stops[-1]["clock"])
        shown = self.show(page, SHOWN, "#step=7")
        self.assertEqual((shown["clock"], shown["where"]), (7, ""))

    def test_a_question_answered_right_and_wrong(self):
        for method in METHODS:
            trace = self.traces[method]
            page = self.page("ask-" + method, trace)
            stops = self.show(page, STOPS)
            n, stop = next((n, s) for n, s in enumerate(stops, 1) if s["ask"])
            truth = spots(trace, stop["index"], stop["ask"])
            wrong = mistaken(truth, len(trace["input"]))
            for picks, right in ((truth[::-1], "true"), (wrong, "false")):
                with self.subTest(method=method, right=right):
                    self.show(page, "done(0);", "#guide=%d" % n)
                    for row, k in picks:
                        self.click(row, k)
                    shown = walk(self.browser, SHOWN)
                    self.assertEqual(shown["right"], right, shown["verdict"])
                    self.assertEqual(shown["clock"], stop["clock"])
                    self.assertEqual(shown["text"], stop["text"])
                    self.assertEqual(shown["picked"], len(set(picks)))
                    # The answer names the trace's positions, whatever was picked.
                    for row, k in truth:
                        self.assertIn("position %d" % k, shown["verdict"].split(";")[-1])
        # Half an answer is no answer yet; a second click on a bar takes the pick back.
        trace = self.traces["hea"]
        page = self.page("ask-hea", trace)
        stops = self.show(page, STOPS)
        n = next(n for n, s in enumerate(stops, 1) if s["ask"] and len(s["ask"]) == 2)
        self.show(page, "done(0);", "#guide=%d" % n)
        self.click(0, 0)
        self.click(0, 0)
        shown = walk(self.browser, SHOWN)
        self.assertEqual((shown["verdict"], shown["picked"], shown["clock"]),
                         ("", 0, stops[n - 1]["clock"] - 1))


    def test_a_question_answered_from_the_keyboard(self):
        # The scratch row's and the run buffer's questions need the row keys; qui's do not.
        for method in ("qui", "mer", "mero"):
            trace = self.traces[method]
            page = self.page("keys-" + method, trace)
            stops = self.show(page, STOPS)
            asked = [(n, s) for n, s in enumerate(stops, 1) if s["ask"]]
            for n, stop in asked:
                truth = spots(trace, stop["index"], stop["ask"])
                wrong = mistaken(truth, len(trace["input"]))
                for picks, right in ((truth, "true"), (wrong, "false")):
                    with self.subTest(method=method, stop=n, right=right):
                        self.show(page, "done(0);", "#guide=%d" % n)
                        # Typed with the speed list focused: its own typing must not take the
                        # digits, nor the tour the keys that play.
                        walk(self.browser, "document.getElementById('speed').focus(); done(0);")
                        before = walk(self.browser, SHOWN)
                        self.assertIn("press Enter", before["question"])
                        keys = keys_for(picks)
                        digit = next(k for k, key in enumerate(keys) if key.isdigit())
                        self.type(*keys[:digit + 1])
                        self.type("+", "ArrowRight")
                        during = walk(self.browser, SHOWN)
                        self.assertEqual((during["speed"], during["clock"]),
                                         (before["speed"] + 1, before["clock"] + 1))
                        self.assertTrue(during["typed"].startswith("typed: "), during["typed"])
                        self.type("-", "ArrowLeft", *keys[digit + 1:])
                        shown = walk(self.browser, SHOWN)
                        self.assertEqual(shown["right"], right, (keys, shown["verdict"]))
                        self.assertEqual((shown["clock"], shown["speed"]),
                                         (stop["clock"], before["speed"]))
                        self.assertEqual(shown["text"], stop["text"])
            rows = {r for _, s in asked for r, _ in spots(trace, s["index"], s["ask"])}
            self.assertEqual(rows, {0} if method == "qui" else {0, 1})
        # A position past the end is said and stays typed; Backspace takes a digit back.
        page = self.page("keys-end", self.traces["qui"])
        stops = self.show(page, STOPS)
        n = next(n for n, s in enumerate(stops, 1) if s["ask"])
        self.show(page, "done(0);", "#guide=%d" % n)
        self.type("9", "9", "Enter")
        shown = walk(self.browser, SHOWN)
        self.assertIn("positions run from 0 to 29", shown["typed"])
        self.assertEqual(shown["verdict"], "")
        self.type("Backspace")
        self.assertEqual(walk(self.browser, SHOWN)["typed"], "typed: position 9, Enter picks it")
        # The window made narrower: the outline stays over position 9's column of the figure.
        ring = """setTimeout(function () {
  var svg = document.querySelector('#p0 svg'), ring = svg.querySelector('.guide-ring');
  done([Number(ring.getAttribute('x')) - 1, 9 * svg.viewBox.baseVal.width / 30]); }, 300);"""
        for width in (1280, 700):
            devtools.send(self.browser, "Emulation.setDeviceMetricsOverride", width=width,
                          height=800, deviceScaleFactor=1, mobile=False)
            x, column = walk(self.browser, ring)
            self.assertAlmostEqual(x, column, delta=0.01, msg=width)


if __name__ == "__main__":
    unittest.main()
