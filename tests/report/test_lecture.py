"""The trace page on a projector and in greyscale: colours measured from what the browser
computes, bands told apart without colour, cursor labels apart, scratch places named by the
array positions their markers point at, a zero line under bars of any sign, equal keys told
apart and the sort's stability read from where they end up."""

import importlib.util
import os
import random
import unittest

import devtools
from test_teaching_page import PageCase, counted, run_trace, walk
from sortbench_report import routines

METHODS = routines.method_codes()

# The colours the page computes, as [r, g, b] in 0..255; a ground is the first ancestor with a
# background colour that is not transparent.
CONTRASTS = """
function rgb(text) { var m = text.match(/[0-9.]+/g).map(Number); return m.length > 3 && m[3] === 0 ? null : m.slice(0, 3); }
function ground(e) {
  for (; e; e = e.parentElement) { var c = rgb(getComputedStyle(e).backgroundColor); if (c) return c; }
  return [255, 255, 255];
}
function lum(c) { return c.map(function (v) { v /= 255; return v <= 0.04045 ? v / 12.92 : Math.pow((v + 0.055) / 1.055, 2.4); })
  .reduce(function (s, v, k) { return s + v * [0.2126, 0.7152, 0.0722][k]; }, 0); }
function ratio(a, b) { var x = lum(a), y = lum(b); return (Math.max(x, y) + 0.05) / (Math.min(x, y) + 0.05); }
var svg = document.getElementById('p0-svg'), bg = ground(svg), out = {};
function shape(name, e) {
  var st = getComputedStyle(e), best = 0;
  if (st.fill.indexOf('rgb') === 0) best = ratio(rgb(st.fill), bg);
  if (st.stroke.indexOf('rgb') === 0 && parseFloat(st.strokeWidth) >= 1) best = Math.max(best, ratio(rgb(st.stroke), bg));
  out[name] = best;
}
var P = window.SortbenchPage;
P.go(%d, true);
shape('bar', document.querySelector('#p0-bars rect:not(.compared):not(.assigned):not(.source)'));
['compared', 'assigned', 'source'].forEach(function (k) {
  var r = document.querySelector('#p0-bars rect.' + k); if (r) shape(k, r); });
shape('finished', document.querySelector('#p0-hatch .hatch-line'));
shape('range', document.querySelector('#p0 rect.range'));
// The pivot's line lies across the range it partitions: on the ground and on the range's fill.
var pivot = document.querySelector('#p0 line.pivot-line[visibility=visible]');
if (pivot) {
  shape('pivot', pivot);
  out['pivot on the range'] = ratio(rgb(getComputedStyle(pivot).stroke),
                                    rgb(getComputedStyle(document.querySelector('#p0 rect.range')).fill));
}
var path = document.querySelector('#p0-tree .node.path circle');
if (path) { bg = ground(path.ownerSVGElement); shape('path', path); }
var texts = {};
document.querySelectorAll('#p0 .log, #p0 figcaption, #p0 .context, #p0 .rule, #p0 .note, ' +
                          '#p0 .rulename, #p0 .heldbox, #p0 .legend, #p0 .counters').forEach(function (e) {
  if (!e.textContent.trim()) return;
  texts[e.className + ':' + e.textContent.slice(0, 20)] = ratio(rgb(getComputedStyle(e).color), ground(e));
});
done({shapes: out, texts: texts});
"""

# The boxes of the cursor labels at every step where they change.
CURSORS = """
var P = window.SortbenchPage, bad = [], last = null, seen = 0;
for (var t = 0; t <= P.steps; t++) {
  P.go(t, true);
  var boxes = Array.from(document.querySelectorAll('#p0-cursors text')).map(function (e) {
    var r = e.getBoundingClientRect(); return [r.left, r.right, r.top, r.bottom, e.textContent]; });
  var key = JSON.stringify(boxes);
  if (key === last) continue;
  last = key; seen += boxes.length;
  for (var a = 0; a < boxes.length; a++) for (var b = a + 1; b < boxes.length; b++) {
    var A = boxes[a], B = boxes[b];
    if (A[0] < B[1] && B[0] < A[1] && A[2] < B[3] && B[2] < A[3]) bad.push([t, A[4], B[4]]);
  }
}
done({bad: bad.slice(0, 5), seen: seen});
"""

# For every step that names a scratch place: the positions its text gives and the ticks its
# markers stand over.
SCRATCH = """
var P = window.SortbenchPage, p = P.panels[0], out = [];
for (var t = 1; t <= P.steps; t++) {
  P.go(t, true);
  var text = document.getElementById('p0-rule-text').textContent;
  if (text.indexOf('scratch[') < 0) continue;
  var said = (text.match(/scratch\\[\\d+\\] \\(position \\d+\\)/g) || []).map(function (m) {
    return +m.match(/position (\\d+)/)[1]; });
  var marks = Array.from(document.querySelectorAll('#p0-aux-marks [visibility=visible]')).map(function (m) {
    var r = m.getBBox(); return Math.floor((r.x + r.width / 2) / p.bw); });
  out.push([t, said.sort(), marks.sort()]);
}
done(out);
"""

# On a phone: the sticky bar's box and its line of words at several steps, with the page at its
# top and with each figure brought into view; every bar's and value label's box the bar meets.
# The page's go(t) and its number of steps come first.
PHONE_BAR = """
var deck = document.querySelector('#controls .deck'), line = document.getElementById('bar-step');
var figures = Array.from(document.querySelectorAll('.panel .figure')), out = {bad: [], decks: [], lines: [],
  stuck: [], said: []};
function shown(e) { var r = e.getBoundingClientRect(); return r.width > 0 && r.height > 0 &&
  getComputedStyle(e).visibility !== 'hidden' && (e.tagName !== 'text' || e.textContent.trim()); }
function meets(a, b) { return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom; }
[0, 1, Math.floor(steps / 3), Math.floor(steps / 2), steps - 1, steps].forEach(function (t) {
  go(t);
  [null].concat(figures).forEach(function (figure, k) {
    if (figure) figure.scrollIntoView(); else window.scrollTo(0, 0);
    var bar = deck.getBoundingClientRect();
    out.decks.push(bar.height);
    out.lines.push(line.getBoundingClientRect().height);
    // The first figure brought into view stands right under the stuck bar.
    if (k === 1) out.stuck.push([bar.top, figure.getBoundingClientRect().top - bar.bottom]);
    figures.forEach(function (f) {
      f.querySelectorAll('rect.bar, text.label, text.cursor').forEach(function (e) {
        if (shown(e) && meets(bar, e.getBoundingClientRect()))
          out.bad.push([t, k, e.getAttribute('class'), e.textContent]);
      });
    });
  });
  var rule = document.querySelector('.panel [id$=-rule-text]');
  out.said.push([t, line.textContent, rule.textContent,
                 rule.getBoundingClientRect().top >= figures[0].querySelector('svg').getBoundingClientRect().bottom]);
});
var st = getComputedStyle(line);
out.cut = [st.whiteSpace, st.textOverflow, st.overflowX, line.scrollWidth > line.clientWidth];
out.lineHeight = parseFloat(st.lineHeight) || 1.25 * parseFloat(st.fontSize);
done(out);
"""


def check_phone_bar(case, shown):
    """What PHONE_BAR found: a bar of one row, stuck at the top over no bar or label, saying the
    clock and the step, cut short on one line, with the whole step still under the bars."""
    case.assertEqual(shown["bad"], [])
    # One row of 44 px buttons and its padding; its words on one line.
    case.assertLessEqual(max(shown["decks"]), 60)
    case.assertLessEqual(max(shown["lines"]), shown["lineHeight"] + 2)
    case.assertEqual(shown["cut"][:3], ["nowrap", "ellipsis", "hidden"])
    case.assertTrue(shown["cut"][3], "the line is long enough to be cut short")
    for top, gap in shown["stuck"]:
        case.assertEqual(top, 0)
        case.assertTrue(0 <= gap < 20, gap)
    for t, said, rule, below in shown["said"]:
        case.assertTrue(said.startswith("%d \u00b7 " % t), said)
        case.assertIn(rule, said)
        case.assertTrue(below, t)


def thumb_extent(case, path, box, scale):
    """The width and height, in CSS px, of the range thumb's drawn disc inside box (the
    slider's [left, top, right, bottom]) of the screenshot at path: its pixels are blue."""
    from PIL import Image
    image = Image.open(path).convert("RGB")
    crop = image.crop(tuple(int(v * scale) for v in box))
    blue = [(x, y) for x in range(crop.width) for y in range(crop.height)
            if crop.getpixel((x, y))[2] - crop.getpixel((x, y))[0] > 20]
    case.assertTrue(blue, "no thumb drawn")
    xs, ys = [x for x, _ in blue], [y for _, y in blue]
    return (max(xs) - min(xs) + 1) / scale, (max(ys) - min(ys) + 1) / scale


def origins(trace, shots=None):
    """Where each value of the output stood in the input, and for every counted step the input
    positions of its operands: followed through the trace's stores on their own, apart from
    the page's replay. With a list for shots, the array's origins at every clock go into it."""
    places = {"array": list(range(len(trace["input"]))), "buffer": [None] * len(trace["input"]),
              "scratch": []}
    held, steps = {}, []

    def at(op):
        return places[op["place"]][op["at"]] if op["place"] in places else held.get(op["place"])

    for e in trace["events"]:
        if e["kind"] == "merge":
            places["scratch"] = [None] * (e["end"] - e["start"] + 1)
        elif e["kind"] == "swap":
            places["array"], places["buffer"] = places["buffer"], places["array"]
        elif e["kind"] == "comparison":
            steps.append((at(e["first"]), at(e["second"])))
        elif e["kind"] == "assignment":
            origin, target = at(e["source"]), e["target"]
            if target["place"] in places:
                places[target["place"]][target["at"]] = origin
            else:
                held[target["place"]] = origin
            steps.append((origin, origin))
        if shots is not None and e["kind"] in ("assignment", "comparison"):
            shots.append(list(places["array"]))
    if shots is not None:
        shots[:] = [list(range(len(trace["input"])))] + shots[:-1] + [list(places["array"])]
    return places["array"], steps


def letters(values):
    """Each input position's letter among the equal keys, as the page writes them."""
    rank, out = {}, []
    for v in values:
        rank[v] = rank.get(v, 0) + 1
        out.append(chr(96 + rank[v]) if values.count(v) > 1 else "")
    return out


# Each bar's fill at every clock, a bar lit by the step left out (None); the fills by number.
SHADES = """
var P = window.SortbenchPage, bars = document.querySelectorAll('#p0-bars rect');
var fills = [], out = [];
for (var t = 0; t <= P.steps; t++) {
  P.go(t, true);
  out.push(Array.from(bars, function (r) {
    if (/compared|assigned|source/.test(r.getAttribute('class'))) return null;
    var f = getComputedStyle(r).fill, k = fills.indexOf(f);
    if (k < 0) { k = fills.length; fills.push(f); }
    return k; }));
}
done({fills: fills, steps: out, labels: document.querySelectorAll('#p0-labels text').length});
"""


def luminance(fill):
    def linear(v):
        v /= 255
        return v / 12.92 if v <= 0.04045 else ((v + 0.055) / 1.055) ** 2.4
    r, g, b = (linear(float(v)) for v in fill[fill.index("(") + 1:-1].split(",")[:3])
    return 0.2126 * r + 0.7152 * g + 0.0722 * b


STABILITY = """
var P = window.SortbenchPage;
P.go(P.steps, true);
var line = document.getElementById('p0-stability');
done({stable: line.getAttribute('data-stable'), text: line.textContent,
      labels: Array.from(document.querySelectorAll('#p0-labels text')).map(function (e) { return e.textContent; }),
      ties: (function () {
        var out = [];
        for (var t = 1; t <= P.steps; t++) {
          P.go(t, true);
          var text = document.getElementById('p0-rule-text').textContent;
          if (text.indexOf('a tie') >= 0) out.push([t, text]);
        }
        return out; })()});
"""


class LectureTest(PageCase):
    def show(self, page, script, width=1280, height=800, mobile=False):
        devtools.open_page(self.browser, page.as_uri(), width, height, mobile)
        return walk(self.browser, script)

    def test_bars_bands_and_text_meet_their_contrasts(self):
        # The heap's sift-downs draw the tree's path, the quicksort's scans the pivot's line.
        for method, rule, drawn in (("hea", "sift-test", {"path"}), ("hea", "sift-move", {"path"}),
                                    ("qui", "left-scan", {"pivot", "pivot on the range"})):
            trace = run_trace(method, "ran", "16", "--seed", "7")
            steps = counted(trace)
            t = next(k for k, e in enumerate(steps, 1) if e["rule"] == rule and k > 60)
            shown = self.show(self.page("contrast", trace), CONTRASTS % t)
            with self.subTest(method=method, rule=rule):
                for name, ratio in shown["shapes"].items():
                    self.assertGreaterEqual(ratio, 3, name)
                self.assertLessEqual({"bar", "finished", "range"} | drawn, set(shown["shapes"]))
                for name, ratio in shown["texts"].items():
                    self.assertGreaterEqual(ratio, 4.5, name)

    @unittest.skipUnless(importlib.util.find_spec("PIL") or os.environ.get("CI"),
                         "needs Pillow (Debian: python3-pil)")
    def test_a_greyscale_picture_tells_the_bands_apart(self):
        from PIL import Image, ImageStat
        trace = run_trace("hea", "ran", "16", "--seed", "7")
        boxes = self.show(self.page("grey", trace), """
window.SortbenchPage.go(150, true);
document.documentElement.style.filter = 'grayscale(1)';
var done_ = document.querySelector('#p0 .done-band:not(.off)').getBoundingClientRect();
var range = document.querySelector('#p0 rect.range').getBoundingClientRect();
var bars = document.getElementById('p0-bars').getBoundingClientRect();
done({finished: [done_.left + 2, done_.top + 2, done_.right - 2, done_.top + 12],
      edge: [range.left, range.top + 20, range.left + 3, range.top + 40],
      inside: [range.left + 8, range.top + 4, range.left + 16, range.top + 12]});
""")
        shot = self.dir / "grey.png"
        devtools.screenshot(self.browser, str(shot))
        image = Image.open(shot).convert("L")
        stat = {k: ImageStat.Stat(image.crop(tuple(int(v) for v in box)))
                for k, box in boxes.items()}
        # Hatching: dark and light stripes; the range: a dark outline round a light inside.
        self.assertGreater(stat["finished"].stddev[0], 20, stat["finished"].mean)
        self.assertLess(stat["edge"].extrema[0][0], 130)
        self.assertGreater(stat["inside"].mean[0], 200)
        self.assertLess(stat["inside"].stddev[0], 5)

    def test_cursor_labels_never_cover_one_another(self):
        for method in METHODS:
            if not routines.descriptor(method)["cursors"]["reset"]:
                continue
            page = self.page(method, run_trace(method, "ran", "64", "--seed", "7"))
            for width, height, mobile in ((1280, 800, False), (390, 844, True)):
                shown = self.show(page, CURSORS, width, height, mobile)
                with self.subTest(method=method, width=width):
                    self.assertEqual(shown["bad"], [])
                    self.assertGreater(shown["seen"], 0)

    def test_scratch_text_names_the_positions_its_markers_stand_over(self):
        shown = self.show(self.page("scratch", run_trace("mer", "ran", "16", "--seed", "7")),
                          SCRATCH)
        self.assertGreater(len(shown), 10)
        for t, said, marks in shown:
            self.assertEqual(said, marks, "clock %d" % t)

    def test_a_phone_s_bar_is_one_row_that_covers_no_bar(self):
        pages = (("qui", [run_trace("qui", "ran", "16", "--seed", "7")]),
                 ("mer", [run_trace("mer", "ran", "16", "--seed", "7")]),
                 ("race", [run_trace(m, "ran", "12", "--seed", "3") for m in ("hea", "mero")]))
        for name, traces in pages:
            page = self.page("bar-" + name, *traces)
            shown = self.show(page, "var go = function (t) { window.SortbenchPage.go(t, true); }, "
                              "steps = window.SortbenchPage.steps;" + PHONE_BAR, 390, 844, True)
            with self.subTest(page=name):
                check_phone_bar(self, shown)

    @unittest.skipUnless(importlib.util.find_spec("PIL") or os.environ.get("CI"),
                         "needs Pillow (Debian: python3-pil)")
    def test_a_phone_s_clock_thumb_is_a_finger_s_size(self):
        page = self.page("thumb", run_trace("qui", "ran", "16", "--seed", "7"))
        box = self.show(page, """
window.SortbenchPage.go(40, true);
var r = document.getElementById('scrubber').getBoundingClientRect();
done([r.left, r.top - 4, r.right, r.bottom + 4]);""", 390, 844, True)
        shot = self.dir / "thumb.png"
        devtools.screenshot(self.browser, str(shot))
        width, height = thumb_extent(self, shot, box, 2)
        self.assertGreaterEqual(min(width, height), 43.5, (width, height))

    def test_bars_stand_on_a_zero_line_and_one_is_not_zero(self):
        trace = run_trace("qui", "--values", "-5,0,1,40,3")
        shown = self.show(self.page("zero", trace), """
window.SortbenchPage.go(0, true);
var svg = document.getElementById('p0-svg'), zero = document.querySelector('#p0 line.zero');
done({zero: +zero.getAttribute('y1'), bars: Array.from(document.querySelectorAll('#p0-bars rect')).map(
  function (r) { return [+r.getAttribute('data-value'), +r.getAttribute('y'), +r.getAttribute('height')]; })});
""")
        for value, y, height in shown["bars"]:
            with self.subTest(value=value):
                if value == 0:
                    self.assertEqual(height, 0)
                elif value < 0:
                    self.assertAlmostEqual(y, shown["zero"], delta=0.011)
                else:
                    self.assertAlmostEqual(y + height, shown["zero"], delta=0.011)
                    self.assertGreaterEqual(height, 6)

    def test_the_heap_tree_holds_a_lecture_s_64_elements(self):
        for n, drawn in ((64, True), (127, True), (128, False)):
            page = self.page("tree%d" % n, run_trace("hea", "ran", str(n), "--seed", "1"))
            shown = self.show(page, "done(document.querySelectorAll('#p0-tree .node').length);")
            self.assertEqual(shown, n if drawn else 0, n)

    def test_the_stability_line_agrees_with_the_output_s_input_positions(self):
        values = "3,1,2,1,3,2,1,2,3,1"
        found = {}
        for method in METHODS:
            trace = run_trace(method, "--values", values)
            final, steps = origins(trace)
            out, tag = trace["output"], letters(trace["input"])
            stable = all(final[k] < final[k + 1] for k in range(len(out) - 1)
                         if out[k] == out[k + 1])
            found[method] = stable
            shown = self.show(self.page("stable-" + method, trace), STABILITY)
            with self.subTest(method=method):
                self.assertEqual(shown["stable"], "true" if stable else "false", shown["text"])
                self.assertEqual(shown["labels"],
                                 ["%d%s" % (v, tag[o]) for v, o in zip(out, final)])
                # A merge's tie names the two keys it decides between, the one taken first
                # first.
                for t, text in shown["ties"]:
                    left, right = ("%d%s" % (trace["input"][o], tag[o]) for o in steps[t - 1])
                    first, second = (right, left) if method == "mer" else (left, right)
                    self.assertIn("%s is taken ahead of the %s run's %s" % (
                        first, "left" if method == "mer" else "right", second), text)
                if method in ("mer", "mero"):
                    self.assertTrue(shown["ties"])
        # mero takes the left run's key on a tie, mer the right run's.
        self.assertTrue(found["mero"])
        self.assertFalse(found["mer"])

    def test_equal_keys_are_told_apart_by_shade_where_bars_have_no_labels(self):
        # 64 elements, too many for labels: groups of 2, 5 and 8 equal keys, and keys that occur
        # once.
        values = [k % 8 for k in range(40)] + [20] * 8 + [30, 30] + list(range(40, 54))
        random.Random(7).shuffle(values)
        ground = luminance("rgb(250, 250, 250)")
        for method in METHODS:
            trace = run_trace(method, "--values", ",".join(map(str, values)))
            shots = []
            origins(trace, shots)
            shown = self.show(self.page("shade-" + method, trace), SHADES)
            lum = [luminance(f) for f in shown["fills"]]
            first = shown["steps"][0]
            with self.subTest(method=method):
                self.assertEqual(shown["labels"], 0)
                self.assertEqual(len(shots), len(shown["steps"]))
                # In each group the shade lightens in input order, so that even neighbours
                # differ in greyscale; a key that occurs once keeps the plain bar's fill.
                for v in set(values):
                    group = [lum[first[k]] for k, x in enumerate(values) if x == v]
                    if len(group) > 1:
                        self.assertEqual(group, sorted(set(group)), v)
                once = {first[k] for k, v in enumerate(values) if values.count(v) == 1}
                self.assertEqual(len(once), 1)
                self.assertNotIn(once.pop(), {first[k] for k, v in enumerate(values)
                                              if values.count(v) > 1})
                for y in lum:
                    self.assertGreaterEqual((ground + 0.05) / (y + 0.05), 3)
                # Each bar's shade is that of the element standing there, wherever the sort
                # has moved it.
                wrong = [(t, k) for t, (fills, where) in enumerate(zip(shown["steps"], shots))
                         for k, (fill, origin) in enumerate(zip(fills, where))
                         if fill is not None and origin is not None and fill != first[origin]]
                self.assertEqual(wrong[:5], [])

    def test_no_stability_line_without_equal_keys(self):
        shown = self.show(self.page("distinct", run_trace("qui", "--values", "4,1,3,2")), STABILITY)
        self.assertEqual((shown["stable"], shown["text"]), ("", ""))
        self.assertEqual(shown["labels"], ["1", "2", "3", "4"])


if __name__ == "__main__":
    unittest.main()
