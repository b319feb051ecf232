"""The trace page as a lecturer hands it out: the code beside the bars with the step's line lit,
a state that reads without colour, each routine's shape, one clock in counted operations, a
page that works on a phone, and damaged traces refused before anything is shown."""

import copy
import importlib.util
import json
import os
import re
import subprocess
import unittest

from helpers import TempDirCase
import devtools
from test_page import find_chromium
from sortbench_report import labels, routines
from sortbench_report.render import templating, trace_code
from sortbench_report.models import trace as trace_model

METHODS = routines.method_codes()

# sortbench-trace qui --values 2,1, the smallest trace with a partition, scans and an exchange.
SMALL = {
    "format": "sortbench-trace", "version": 1, "method": "qui", "methodLabel": "Quicksort",
    "arrangement": "values", "arrangementLabel": "Typed in", "seed": None, "size": 2,
    "input": [2, 1],
    "events": [{"kind": "partition", "left": 0, "right": 1, "pivot": 2}] + [
        {"kind": "comparison", "rule": "pivot-choice",
         "first": {"place": "array", "at": a, "value": 2 - a}, "op": "<",
         "second": {"place": "array", "at": b, "value": 2 - b}, "outcome": a > b}
        for a, b in ((1, 0), (0, 0), (0, 0), (0, 1), (0, 1), (1, 0), (0, 1), (1, 0))] + [
        {"kind": "assignment", "rule": "pivot", "target": {"place": "pivot", "value": 2},
         "source": {"place": "array", "at": 0, "value": 2}},
        {"kind": "assignment", "rule": "exchange", "target": {"place": "temp", "value": 2},
         "source": {"place": "array", "at": 0, "value": 2}},
        {"kind": "assignment", "rule": "exchange",
         "target": {"place": "array", "at": 0, "value": 1}, "source": {"place": "array", "at": 1, "value": 1}},
        {"kind": "assignment", "rule": "exchange",
         "target": {"place": "array", "at": 1, "value": 2}, "source": {"place": "temp", "value": 2}}],
    "output": [1, 2], "counts": {"assignments": 4, "comparisons": 8}}


def tracer():
    path = os.environ.get("SORTBENCH_TRACE")
    return path if path and os.path.exists(path) else None


def run_trace(*args):
    proc = subprocess.run([tracer(), *args], capture_output=True, text=True, timeout=60)
    if proc.returncode != 0:
        raise AssertionError(proc.stderr)
    return json.loads(proc.stdout)


def counted(trace):
    """The counted events, the clock's ticks: event t - 1 is the step at clock t."""
    return [e for e in trace["events"] if e["kind"] in ("assignment", "comparison")]


def damaged(change):
    trace = copy.deepcopy(SMALL)
    change(trace)
    return json.dumps(trace)


def setter(*path_and_value):
    *path, value = path_and_value

    def change(trace):
        where = trace
        for key in path[:-1]:
            where = where[key]
        if value is KeyError:
            del where[path[-1]]
        else:
            where[path[-1]] = value
    return change


class RulesTest(unittest.TestCase):
    def test_every_rule_lies_on_exactly_one_line_of_its_routine(self):
        known = trace_model.ASSIGNMENT_RULES | trace_model.COMPARISON_RULES
        self.assertEqual(set(trace_code.CODE), set(METHODS))
        for method, lines in trace_code.CODE.items():
            with self.subTest(method=method):
                rules = trace_code.rules_of(method)
                self.assertEqual(len(rules), len(set(rules)), "a rule on two lines")
                self.assertLessEqual(set(rules), known)
                for rule in rules:
                    self.assertIn(rule, trace_code.RULES, "a rule without words")

    def test_each_descriptor_fits_its_method_s_row(self):
        # The rules methods.json gives a method are the rules its code panel lights, each with
        # the words the step is said in; its held values and row are places a trace holds.
        for row in labels.METHOD_TABLE:
            method = row.code
            with self.subTest(method=method):
                d = routines.descriptor(method)
                lines = trace_code.rules_of(method)
                self.assertEqual(sorted(lines), sorted(row.rules))
                self.assertEqual(set(d["phrases"]), set(row.rules), "a step without words")
                self.assertLessEqual({h["place"] for h in d["held"]}, set(trace_model.HELD))
                if "row" in d:
                    self.assertIn(d["row"]["place"], trace_model.BLOCKS)
                for kind in d["cursors"]["reset"]:
                    self.assertIn(kind, trace_model.STRUCTURE)
                self.assertLessEqual(set(d["cursors"]["step"]), set(row.rules))

    def test_the_pages_scripts_name_no_method(self):
        # A routine's difference lives in its descriptor: a branch on a method's code in the
        # scripts would make a new routine need one too.
        scripts = {"player": templating.joined(templating.PLAYER, "SortbenchPlayer"),
                   "playground": templating.joined(templating.PLAYGROUND),
                   "trace page": templating.source("trace_page.js")}
        for name, text in scripts.items():
            for method in METHODS:
                with self.subTest(script=name, method=method):
                    self.assertIsNone(re.search(r"""["']%s["']""" % method, text))

    @unittest.skipUnless(tracer(), "SORTBENCH_TRACE names no sortbench-trace program")
    def test_every_rule_a_trace_holds_has_a_line(self):
        # Sizes past the iterative quicksort's cutoff, odd and even, ties and all arrangements.
        for method in METHODS:
            seen = set()
            for args in (("ran", "45", "--seed", "3"), ("inv", "23"), ("sor", "22"),
                         ("als", "31", "--seed", "5"), ("--values", "4,4,4,1,4,4,4,4,2"),
                         ("--values", "7")):
                seen |= {e["rule"] for e in counted(run_trace(method, *args))}
            with self.subTest(method=method):
                lines = trace_code.rules_of(method)
                for rule in seen:
                    self.assertEqual(lines.count(rule), 1, "rule %s of %s" % (rule, method))


class RefusalTest(TempDirCase):
    def test_damaged_traces_get_one_line_and_status_2(self):
        cases = [
            ("events: 5", damaged(setter("events", 5)), "events is 5, not a list"),
            ("label null", damaged(setter("methodLabel", None)), "methodLabel is null"),
            ("label a number", damaged(setter("methodLabel", 3)), "methodLabel is 3"),
            ("counts empty", damaged(setter("counts", {})), "counts has no 'assignments'"),
            ("counts a string", damaged(setter("counts", "x")), "counts is \"x\""),
            ("counts wrong", damaged(setter("counts", "comparisons", 7)),
             "counts.comparisons is 7, but the events hold 8"),
            ("input NaN", json.dumps(SMALL).replace('"input": [2, 1]', '"input": [NaN, 1]'),
             "NaN is no number"),
            ("input a string", damaged(setter("input", 0, "2")), 'input[0] is "2"'),
            ("input a float", damaged(setter("input", 0, 2.5)), "input[0] is 2.5"),
            ("value past 32 bits", damaged(setter("output", 1, 2 ** 31)), "output[1] is"),
            ("no target", damaged(setter("events", 10, "target", KeyError)),
             "event 10.target is null"),
            ("position out of range",
             damaged(setter("events", 11, "target", "at", 2)),
             "event 11.target.at is 2, outside the array of 2 elements"),
            ("scratch in qui",
             damaged(setter("events", 11, "source", "place", "scratch")),
             'the place "scratch", not one of array, pivot, temp'),
            ("a rule of another routine", damaged(setter("events", 1, "rule", "sift-test")),
             "does not follow"),
            ("unknown kind", damaged(setter("events", 0, "kind", "jump")), "no trace holds"),
            ("range past the end", damaged(setter("events", 0, "right", 9)), "event 0.right"),
            ("outcome not a boolean", damaged(setter("events", 1, "outcome", 1)), "outcome"),
            ("seed negative", damaged(setter("seed", -1)), "seed is -1"),
            ("unknown method", damaged(setter("method", "bogo")), "method is \"bogo\""),
            ("empty input", damaged(lambda t: t.update(input=[], output=[], size=0)),
             "empty array"),
            # More elements than a page is made for; the player once overflowed its stack.
            ("200000 elements", damaged(lambda t: t.update(
                input=[1] * 200000, output=[1] * 200000, size=200000, events=[],
                counts={"assignments": 0, "comparisons": 0})),
             "it traces 200000 elements, more than the 4096"),
            # Kinds and places that qui never makes, which its panel cannot draw.
            ("a swap in qui", damaged(setter("events", 0, {"kind": "swap"})),
             'event 0 has the kind "swap", which qui never makes'),
            ("a merge in qui", damaged(setter("events", 0, {"kind": "merge", "start": 0,
                                                           "mid": 0, "end": 1})),
             'the kind "merge", which qui never makes'),
            ("a pass in qui", damaged(setter("events", 0, {"kind": "pass", "width": 1})),
             'the kind "pass"'),
            ("an extract in qui", damaged(setter("events", 0, {"kind": "extract", "m": 1})),
             'the kind "extract"'),
            ("a buffer in qui", damaged(setter("events", 11, "source", "place", "buffer")),
             'event 11.source has the place "buffer", not one of array, pivot, temp'),
            ("a sift in qui", damaged(setter("events", 11, "source", "place", "sift")),
             'the place "sift"'),
            # JSON's true and false are no numbers, though Python's bool is an int.
            ("size true", damaged(setter("size", True)), "size is true, not an integer"),
            ("value false", damaged(setter("input", 0, False)), "input[0] is false"),
            ("at true", damaged(setter("events", 11, "target", "at", True)),
             "event 11.target.at is true"),
            ("count true", damaged(setter("counts", "assignments", True)),
             "counts.assignments is true"),
            ("pivot false", damaged(setter("events", 0, "pivot", False)), "event 0.pivot is false"),
            ("seed past 32 bits", damaged(setter("seed", 2 ** 32)), "seed is 4294967296"),
            # A mergesort's scratch row exists only once a merge has said where it lies.
            ("scratch before any merge", damaged(lambda t: t.update(method="mer", events=[
                {"kind": "assignment", "rule": "copy",
                 "target": {"place": "scratch", "at": 0, "value": 2},
                 "source": {"place": "array", "at": 0, "value": 2}}],
                counts={"assignments": 1, "comparisons": 0})),
             "event 0.target lies in the scratch array before any merge"),
        ]
        for name, text, message in cases:
            with self.subTest(case=name):
                self.write("t.json", text)
                status, out, err = self.run_main("--trace", "t.json", "--html", "p.html")
                self.assertEqual(status, 2, err)
                self.assertIn(message, err)
                self.assertNotIn("Traceback", err)
                self.assertEqual(err.strip().count("\n"), 0, err)
                self.assertFalse((self.dir / "p.html").exists())

    @unittest.skipUnless(tracer(), "SORTBENCH_TRACE names no sortbench-trace program")
    def test_traces_of_any_seed_are_accepted(self):
        for seed in ("0", "1", "2147483648", "4294967295"):
            with self.subTest(seed=seed):
                self.write("t.json", json.dumps(run_trace("mero", "ran", "9", "--seed", seed)))
                status, _, err = self.run_main("--trace", "t.json", "--html", "p.html")
                self.assertEqual(status, 0, err)

    def test_no_string_ends_or_opens_a_script(self):
        trace = copy.deepcopy(SMALL)
        trace["methodLabel"] = "<!--<script>"
        trace["arrangementLabel"] = "</script><b>"
        self.write("t.json", json.dumps(trace))
        status, _, err = self.run_main("--trace", "t.json", "--html", "p.html")
        self.assertEqual(status, 0, err)
        page = (self.dir / "p.html").read_text(encoding="utf-8")
        data = re.search(r'<script type="application/json" id="traces">(.*?)</script>', page,
                         re.S).group(1)
        self.assertNotIn("<", data)
        self.assertEqual(json.loads(data)["traces"][0]["methodLabel"], "<!--<script>")


def walk(b, script):
    """Runs script, the body of a function of done, in the open page; done(value) returns."""
    return devtools.evaluate(b, "new Promise(function (done) { %s })" % script)


# Walks every clock value of panel 0 and writes down what the page shows there.
WALK = """
var P = window.SortbenchPage, p = P.panels[0], id = p.id, out = [], aux = [];
function texts(selector) {
  return Array.from(document.querySelectorAll(selector)).map(function (e) {
    return e.textContent; });
}
for (var t = 1; t <= P.steps; t++) {
  P.go(t, true);
  var lit = document.querySelectorAll('#' + id + '-code li.lit');
  var bars = document.querySelectorAll('#' + id + '-bars rect');
  var labels = document.querySelectorAll('#' + id + '-labels text');
  var nodes = document.querySelectorAll('#' + id + '-tree .node text.value');
  var wrong = 0;
  for (var k = 0; k < bars.length; k++) {
    if (labels.length && labels[k].textContent !== bars[k].getAttribute('data-value')) wrong++;
    if (nodes.length && nodes[k].textContent !== bars[k].getAttribute('data-value')) wrong++;
  }
  var stale = {};
  document.querySelectorAll('#' + id + ' .heldbox').forEach(function (b) {
    stale[b.id.split('-').pop()] = b.classList.contains('stale'); });
  out.push([lit.length, lit.length ? lit[0].getAttribute('data-rule') : null,
            document.getElementById(id + '-context').textContent, wrong, stale,
            texts('#' + id + '-stack li:not(.empty)'),
            texts('#' + id + '-svg .bracket[visibility=visible] text'),
            Array.from(document.querySelectorAll('#' + id + '-cursors text')).map(function (c) {
              return [c.textContent.replace(/[^a-z,]/g, ''), +c.getAttribute('data-at')]; })]);
  if (t === Math.floor(P.steps / 2))
    document.querySelectorAll('#' + id + '-aux rect').forEach(function (r) {
      if (r.getAttribute('data-value'))
        aux.push([+r.getAttribute('data-value'), +r.getAttribute('height')]); });
}
var svg = document.getElementById(id + '-svg');
done({steps: out, done: document.querySelectorAll('#' + id + ' .done-band:not(.off)').length,
      labels: document.querySelectorAll('#' + id + '-labels text').length,
      aux: aux, scale: ['data-low', 'data-high', 'data-height', 'data-min'].map(function (a) {
        return +svg.getAttribute(a); })});
"""


def shapes(trace):
    """For every counted step, what the routine's shape is then: the pending ranges (top
    first), the current merge's run widths, the extraction's m and whether a partition or
    heap phase has just begun."""
    out, stack, merge, m, fresh = [], [], None, None, False
    for e in trace["events"]:
        kind = e["kind"]
        if kind == "push":
            stack.append("%d..%d" % (e["left"], e["right"]))
        elif kind == "pop":
            stack.pop()
        elif kind == "merge":
            merge = (e["mid"] - e["start"] + 1, e["end"] - e["mid"])
        elif kind == "extract":
            m = e["m"]
        elif kind == "partition":
            fresh = True
        elif kind in ("assignment", "comparison"):
            out.append({"stack": stack[::-1], "merge": merge, "m": m, "fresh": fresh})
            fresh = False
    return out


@unittest.skipUnless(tracer() and (find_chromium() or os.environ.get("CI")),
                     "needs sortbench-trace and Chromium")
class PageCase(TempDirCase):
    """The browser tests of trace pages: one browser for a class's tests, and pages made of
    traces in the scratch directory."""
    @classmethod
    def setUpClass(cls):
        browser = find_chromium()
        if browser is None:
            raise AssertionError("CI must have Chromium: .ci/run installs it")
        cls.browser = devtools.launch(browser)

    @classmethod
    def tearDownClass(cls):
        devtools.close(cls.browser)

    def page(self, name, *traces):
        paths = []
        for k, trace in enumerate(traces):
            self.write("%s-%d.json" % (name, k), json.dumps(trace))
            paths += ["--trace", "%s-%d.json" % (name, k)]
        status, _, err = self.run_main(*paths, "--html", name + ".html")
        self.assertEqual(status, 0, err)
        return self.dir / (name + ".html")


class TeachingPageTest(PageCase):
    def show(self, page, script, width=1280, height=1000, mobile=False, step=None):
        url = page.as_uri() + ("#step=%d" % step if step is not None else "")
        devtools.open_page(self.browser, url, width, height, mobile)
        return walk(self.browser, script)

    def test_every_step_lights_its_rule_and_shows_the_routine_s_state(self):
        for method in METHODS:
            trace = run_trace(method, "ran", "45" if method == "quio" else "16", "--seed", "11")
            shown = self.show(self.page(method, trace), WALK)
            steps, expected = counted(trace), shapes(trace)
            with self.subTest(method=method):
                self.assertEqual(len(shown["steps"]), len(steps))
                for t, (e, want, got) in enumerate(zip(steps, expected, shown["steps"]), 1):
                    lit, rule, context, wrong, stale, stack, brackets, cursors = got
                    where = "clock %d" % t
                    self.assertEqual((lit, rule), (1, e["rule"]), where)
                    self.assertEqual(wrong, 0, "labels or tree at " + where)
                    if t == len(steps):
                        continue
                    if method.startswith("hea") and want["m"] is not None:
                        self.assertIn("the maximum goes to position %d" % want["m"], context,
                                      where)
                    # Held values: in use while their step needs them, greyed after.
                    if e["rule"] in ("left-scan", "right-scan"):
                        self.assertFalse(stale["pivot"], where)
                    if want["fresh"]:
                        self.assertTrue(stale["pivot"], where)
                    if e["rule"] == "sift-test":
                        self.assertFalse(stale["sift"], where)
                    if method.startswith("hea") and e["rule"] == "exchange":
                        self.assertTrue(stale["sift"], where)
                    # The code's names under the positions they stand for.
                    named = {name: at for names, at in cursors for name in names.split(",")}
                    if e["rule"] == "left-scan":
                        self.assertEqual(named["i"], e["first"]["at"] + 1, where)
                    if e["rule"] == "right-scan":
                        self.assertEqual(named["j"], e["first"]["at"] - 1, where)
                    if e["rule"] == "sift-test":
                        self.assertEqual(named["c"], e["second"]["at"], where)
                    if method == "quio":
                        self.assertEqual([s.split()[0] for s in stack], want["stack"], where)
                    if method.startswith("mer") and e["rule"].startswith("merge"):
                        self.assertEqual([int(b.split()[-1]) for b in brackets],
                                         list(want["merge"]), where)
                self.assertIn("sorted", shown["steps"][-1][2])
                n = len(trace["input"])
                self.assertEqual(shown["done"], n)
                self.assertEqual(shown["labels"], n if n <= 40 else 0)
                # The scratch row or run buffer on the array's scale, from the zero line.
                low, high, full, least = shown["scale"]
                for value, height in shown["aux"]:
                    want = 0 if value == 0 else max(abs(value) / (high - low) * full, least)
                    self.assertAlmostEqual(height, want, delta=0.011)
                self.assertEqual(bool(shown["aux"]), method.startswith("mer"))

    def test_mero_s_merge_on_ties_takes_what_its_lit_line_says(self):
        # Mostly equal values: at every comparison of a merge the lit line, the words and the
        # element the next step takes agree with the outcome, and a tie takes the left run's.
        trace = run_trace("mero", "--values", "2,1,2,2,1,1,2,1,2,2,1,2,1")
        script = """
var P = window.SortbenchPage, p = P.panels[0], out = [];
for (var t = 1; t <= P.steps; t++) {
  P.go(t, true);
  var lit = document.querySelectorAll('#' + p.id + '-code li.lit');
  out.push([lit.length === 1 ? lit[0].textContent : lit.length,
            document.getElementById(p.id + '-rule-text').textContent]);
}
done(out);
"""
        shown = self.show(self.page("ties", trace), script)
        steps = counted(trace)
        self.assertEqual(len(shown), len(steps))
        line = {rule: text for _, text, rule in routines.descriptor("mero")["code"] if rule}
        ties = 0
        for t, (e, (lit, words)) in enumerate(zip(steps, shown), 1):
            if e["rule"] != "merge-compare":
                continue
            where = "clock %d: %s" % (t, words)
            left, right = e["first"], e["second"]
            self.assertEqual((e["op"], e["outcome"]), (">", left["value"] > right["value"]), where)
            self.assertIn(line["merge-compare"], lit, where)
            self.assertIn("if items[li] > items[ri]: take ri, else take li", lit, where)
            chosen = right if e["outcome"] else left
            if left["value"] == right["value"]:
                ties += 1
                self.assertIn("a tie, broken here: the left run's", words, where)
            else:
                self.assertIn("the %s run's %d goes first" % (
                    "right" if e["outcome"] else "left", chosen["value"]), words, where)
            # The next step takes the chosen one, and says so under the name the comparison
            # gave it.
            take, (take_lit, take_words) = steps[t], shown[t]
            self.assertEqual(take["rule"], "merge-take", where)
            self.assertIn(line["merge-take"], take_lit, where)
            self.assertEqual({k: take["source"][k] for k in ("place", "at", "value")},
                             {k: chosen[k] for k in ("place", "at", "value")}, where)
            named = words.split(" > ")[0 if chosen is left else 1].split(" = ")[0]
            self.assertIn("from %s:" % named, take_words, where)
        self.assertGreater(ties, 10)

    def test_two_traces_race_in_counted_operations(self):
        traces = [run_trace(m, "ran", "32", "--seed", "4") for m in ("qui", "quio")]
        script = """
var P = window.SortbenchPage, out = [];
[0, 1, 50, 200, 400, P.steps].forEach(function (t) {
  P.go(t, true);
  out.push([t].concat(P.panels.map(function (p) {
    return [+document.getElementById(p.id + '-assignments').textContent,
            +document.getElementById(p.id + '-comparisons').textContent,
            document.getElementById(p.id + '-finished').textContent]; })));
});
done({steps: P.steps, rows: out});
"""
        shown = self.show(self.page("race", *traces), script)
        totals = [len(counted(t)) for t in traces]
        self.assertEqual(shown["steps"], max(totals))
        for row in shown["rows"]:
            t = row[0]
            for k, (a, c, finished) in enumerate(row[1:]):
                with self.subTest(clock=t, panel=k):
                    # Structure events take no tick: each panel has done exactly t counted steps.
                    self.assertEqual(a + c, min(t, totals[k]))
                    self.assertEqual(bool(finished), t >= totals[k])

    def test_markers_stay_visible_at_4096_elements(self):
        for method in ("qui", "mero"):
            trace = run_trace(method, "ran", "4096", "--seed", "2")
            steps = counted(trace)
            picks = [next(t for t, e in enumerate(steps, 1) if e["kind"] == kind and
                          all(e[key]["place"] in ("array", "buffer") for key in keys))
                     for kind, keys in (("comparison", ("first", "second")),
                                        ("assignment", ("source", "target")))]
            script = """
var P = window.SortbenchPage, out = [];
%s.forEach(function (t) {
  P.go(t, true);
  document.querySelectorAll('#p0 .mark').forEach(function (m) {
    if (m.getAttribute('visibility') === 'visible')
      out.push([t, m.getAttribute('class'), m.getBoundingClientRect().width]);
  });
});
done(out);
""" % json.dumps(picks)
            shown = self.show(self.page(method, trace), script)
            with self.subTest(method=method):
                kinds = {cls for _, cls, _ in shown}
                self.assertEqual(kinds, {"mark compared", "mark assigned", "mark source"})
                for t, cls, width in shown:
                    self.assertGreaterEqual(width, 6, "%s at clock %d" % (cls, t))

    @unittest.skipUnless(importlib.util.find_spec("PIL") or os.environ.get("CI"),
                         "needs Pillow (Debian: python3-pil)")
    def test_compared_and_assigned_differ_in_greyscale(self):
        from PIL import Image
        trace = run_trace("qui", "ran", "16", "--seed", "11")
        steps = counted(trace)
        page = self.page("grey", trace)
        picks = {"compared": next(t for t, e in enumerate(steps, 1) if e["rule"] == "left-scan"),
                 "assigned": next(t for t, e in enumerate(steps, 1) if e["rule"] == "exchange"
                                  and e["source"]["place"] == e["target"]["place"] == "array"
                                  and e["source"]["at"] != e["target"]["at"])}
        grey = {}
        for kind, t in picks.items():
            where = self.show(page, """
window.SortbenchPage.go(%d, true);
var m = document.querySelector('#p0 .mark.%s[visibility=visible]').getBoundingClientRect();
var b = document.querySelector('#p0-bars rect.%s').getBoundingClientRect();
var plain = document.querySelector('#p0-bars rect:not(.compared):not(.assigned):not(.source)')
  .getBoundingClientRect();
done([[m.x + m.width / 2, m.y + m.height * 0.7], [b.x + b.width / 2, b.bottom - 2],
      [plain.x + plain.width / 2, plain.bottom - 2]]);
""" % (t, kind, kind))
            shot = self.dir / (kind + ".png")
            devtools.screenshot(self.browser, str(shot))
            image = Image.open(shot).convert("L")
            grey[kind] = [image.getpixel((int(x), int(y))) for x, y in where]
        # Marker, bar, plain bar: compared and assigned apart, and both apart from plain bars.
        for k in (0, 1):
            self.assertGreaterEqual(abs(grey["compared"][k] - grey["assigned"][k]), 40, grey)
        for kind in grey:
            self.assertGreaterEqual(abs(grey[kind][1] - grey[kind][2]), 25, grey)

    def test_a_phone_gets_a_page_of_its_own_width(self):
        traces = [run_trace(m, "ran", "16", "--seed", "11") for m in ("hea", "mer")]
        script = """
var P = window.SortbenchPage;
P.go(40, true);
var small = [], narrow = [];
function visible(e) { var r = e.getBoundingClientRect(); return r.width > 0 && r.height > 0 &&
  getComputedStyle(e).visibility !== 'hidden' &&
  !e.closest('details:not([open]) > :not(summary)') &&
  !e.closest('.sr-only') && !e.closest('[visibility=hidden]'); }
var walker = document.createTreeWalker(document.body, NodeFilter.SHOW_TEXT);
while (walker.nextNode()) {
  var node = walker.currentNode, e = node.parentElement;
  if (!node.textContent.trim() || !visible(e) || e.id === 'probe-out') continue;
  var size = parseFloat(getComputedStyle(e).fontSize);
  var svg = e.closest('svg');
  if (svg) size *= svg.getScreenCTM().a;
  if (size < 15.9) small.push([e.tagName, node.textContent.slice(0, 30), size]);
}
document.querySelectorAll('button, select, input, summary').forEach(function (e) {
  var r = e.getBoundingClientRect();
  if (r.width < 44 || r.height < 44) narrow.push([e.id || e.tagName, r.width, r.height]);
});
var p0 = document.getElementById('p0').getBoundingClientRect();
var p1 = document.getElementById('p1').getBoundingClientRect();
var fig = document.getElementById('p0-figure');
done({width: innerWidth, scroll: document.documentElement.scrollWidth, small: small,
      narrow: narrow, stacked: p1.top >= p0.bottom,
      live: document.querySelectorAll('[aria-live]').length,
      named: document.getElementById(fig.getAttribute('aria-labelledby')).textContent.length});
"""
        shown = self.show(self.page("phone", *traces), script, 390, 844, mobile=True)
        self.assertEqual(shown["width"], 390)
        self.assertLessEqual(shown["scroll"], 390)
        self.assertEqual(shown["small"], [])
        self.assertEqual(shown["narrow"], [])
        self.assertTrue(shown["stacked"])
        self.assertEqual(shown["live"], 1)
        self.assertGreater(shown["named"], 20)

    def test_keys_step_whatever_has_the_focus_and_the_step_is_read_out(self):
        trace = run_trace("quio", "ran", "30", "--seed", "1")
        script = """
var P = window.SortbenchPage, out = [];
['speed', 'scrubber', 'play'].forEach(function (id) {
  var e = document.getElementById(id);
  e.focus();
  var before = +document.getElementById('step').textContent;
  e.dispatchEvent(new KeyboardEvent('keydown',
                                    {key: 'ArrowRight', bubbles: true, cancelable: true}));
  out.push([id, +document.getElementById('step').textContent - before,
            document.getElementById('speed').selectedIndex]);
});
setTimeout(function () {
  done({keys: out, said: document.getElementById('announce').textContent,
        step: document.getElementById('p0-rule-text').textContent});
}, 1500);
"""
        shown = self.show(self.page("keys", trace), script)
        for id_, moved, speed in shown["keys"]:
            self.assertEqual((id_, moved), (id_, 1))
        self.assertEqual({speed for _, _, speed in shown["keys"]}, {3})
        self.assertIn("clock 3", shown["said"])
        self.assertIn(shown["step"], shown["said"])

    def test_a_label_holding_a_comment_and_a_script_plays(self):
        trace = run_trace("mer", "--values", "5,3,1,4")
        trace["methodLabel"] = "<!--<script>"
        page = self.page("label", trace)
        shown = self.show(page, "window.SortbenchPage.go(1e9, true); done("
                      "[document.getElementById('p0-assignments').textContent, "
                      "document.querySelector('#p0 h2').firstChild.textContent]);")
        self.assertEqual(shown, [str(trace["counts"]["assignments"]), "<!--<script>"])


if __name__ == "__main__":
    unittest.main()
