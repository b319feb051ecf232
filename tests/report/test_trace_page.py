"""The page that plays traces: what the browser shows at a step is what replaying the events
up to that step gives, and the last step shows the log's counts."""

import json
import os
import re
import subprocess
import unittest

from helpers import TempDirCase
from test_page import chromium, find_chromium
from sortbench_report import routines


def tracer():
    path = os.environ.get("SORTBENCH_TRACE")
    return path if path and os.path.exists(path) else None


def replay(trace, steps):
    """The array, the lower row (scratch array or run buffer, None where nothing is stored)
    and the two counters at clock steps: after the first steps counted events and the
    structure events before them, or after all events from the last counted one on."""
    n = len(trace["input"])
    array, buffer, scratch, start = list(trace["input"]), [None] * n, [], 0
    a = c = 0
    for e in trace["events"]:
        if e["kind"] in ("assignment", "comparison") and a + c == steps:
            break
        if e["kind"] == "assignment":
            a += 1
            t = e["target"]
            if t["place"] == "array":
                array[t["at"]] = t["value"]
            elif t["place"] == "buffer":
                buffer[t["at"]] = t["value"]
            elif t["place"] == "scratch":
                scratch[t["at"]] = t["value"]
        elif e["kind"] == "comparison":
            c += 1
        elif e["kind"] == "merge" and trace["method"] == "mer":
            scratch, start = [None] * (e["end"] - e["start"] + 1), e["start"]
        elif e["kind"] == "swap":
            array, buffer = buffer, array
    if trace["method"] == "mero":
        lower = buffer
    else:
        lower = [None] * n
        lower[start:start + len(scratch)] = scratch
    return array, lower, a, c


def attributes(tag):
    return dict(re.findall(r'([\w-]+)="([^"]*)"', tag))


class TracePageTest(TempDirCase):
    def trace(self, *args):
        proc = subprocess.run([tracer(), *args], cwd=self.dir, capture_output=True, text=True,
                              timeout=60)
        self.assertEqual(proc.returncode, 0, proc.stderr)
        return proc.stdout

    def test_refusals(self):
        self.write("a.json", json.dumps({"format": "sortbench-trace", "method": "qui",
                                         "methodLabel": "Quicksort", "input": [2, 1],
                                         "arrangementLabel": "Typed in", "size": 2,
                                         "events": [], "output": [1, 2],
                                         "counts": {"assignments": 0, "comparisons": 0}}))
        self.write("b.json", json.dumps({"format": "sortbench-trace", "method": "mer",
                                         "methodLabel": "Mergesort", "input": [1, 2],
                                         "arrangementLabel": "Typed in", "size": 2,
                                         "events": [], "output": [1, 2],
                                         "counts": {"assignments": 0, "comparisons": 0}}))
        # The page's heading names the arrangement and the size: without them, a message.
        sizeless = json.loads((self.dir / "a.json").read_text())
        del sizeless["size"]
        self.write("sizeless.json", json.dumps(sizeless))
        self.write("log.json", json.dumps({"runs": []}))
        self.write("broken.json", "{")
        cases = [
            (("--trace", "a.json", "--trace", "b.json", "--html", "p.html"), "different arrays"),
            (("--trace", "log.json", "--html", "p.html"), "not a trace"),
            (("--trace", "sizeless.json", "--html", "p.html"), "has no 'size'"),
            (("--trace", "broken.json", "--html", "p.html"), "not JSON"),
            (("--trace", "missing.json", "--html", "p.html"), "cannot read"),
            (("--trace", "a.json"), "--html"),
            (("--trace", "a.json", "--trace", "a.json", "--trace", "a.json", "--html", "p.html"),
             "one or two"),
        ]
        for args, message in cases:
            with self.subTest(args=args):
                status, _, err = self.run_main(*args)
                self.assertEqual(status, 2)
                self.assertIn(message, err)
                self.assertFalse((self.dir / "p.html").exists())

    @unittest.skipUnless(tracer(), "SORTBENCH_TRACE names no sortbench-trace program")
    def test_page_is_one_file_with_nothing_to_fetch(self):
        self.write("t.json", self.trace("mer", "--values", "3,1,2,0"))
        status, _, err = self.run_main("--trace", "t.json", "--html", "p.html")
        self.assertEqual(status, 0, err)
        html = (self.dir / "p.html").read_text(encoding="utf-8")
        self.assertNotRegex(html, r'<script[^>]+src=|<link |<img |<iframe|@import|url\((?!#)|href=')
        self.assertIn('"events":[', html)

    @unittest.skipUnless(tracer() and (find_chromium() or os.environ.get("CI")),
                         "needs sortbench-trace and Chromium")
    def test_browser_shows_the_replayed_state(self):
        browser = find_chromium()
        self.assertIsNotNone(browser, "CI must have Chromium: .ci/run installs it")
        # The same inverted array (repeated values included) for every method, two of unlike
        # shapes to a page, and the log's counts for it from the program itself.
        size = "30"
        methods = routines.method_codes()
        half = (len(methods) + 1) // 2
        pairs = [tuple(methods[k::half]) for k in range(half)]
        traces = {}
        for method in methods:
            self.write(method + ".json", self.trace(method, "inv", size))
            traces[method] = json.loads((self.dir / (method + ".json")).read_text())
        self.write("in.txt", "SortingInput.dat\n" + "".join(
            "%s;inv;npr;%s\n" % (size, m) for m in methods))
        run = subprocess.run([os.environ["SORTBENCH_BINARY"]], cwd=self.dir, capture_output=True,
                             timeout=60)
        self.assertEqual(run.returncode, 0)
        logged = dict(zip(methods, (tuple(map(int, m)) for m in re.findall(
            r"Assignments: +(\d+); Comparisons: +(\d+);", (self.dir / "log.txt").read_text()))))
        for pair in pairs:
            page = "-".join(pair) + ".html"
            status, _, err = self.run_main(*[a for m in pair for a in ("--trace", m + ".json")],
                                           "--html", page)
            self.assertEqual(status, 0, err)
            longest = max(traces[m]["counts"]["assignments"] + traces[m]["counts"]["comparisons"]
                          for m in pair)
            steps = (0, 1, 37, longest // 2, longest - 5, longest) if pair == pairs[0] \
                else (longest // 3, longest)
            for step in steps:
                url = (self.dir / page).as_uri() + "#step=%d" % step
                proc = chromium(browser, "--virtual-time-budget=3000", "--dump-dom", url)
                self.assertEqual(proc.returncode, 0, proc.stderr[-2000:])
                for k, method in enumerate(pair):
                    with self.subTest(step=step, method=method):
                        self.check_panel(proc.stdout, k, method, traces[method], step,
                                         logged[method])

    def check_panel(self, dom, k, method, trace, step, logged):
        array, lower, a, c = replay(trace, step)
        shown = re.search(r'id="p%d-assignments">(\d+)<' % k, dom)
        self.assertIsNotNone(shown, dom[:3000])
        self.assertEqual(int(shown.group(1)), a)
        self.assertEqual(int(re.search(r'id="p%d-comparisons">(\d+)<' % k, dom).group(1)), c)
        svg = attributes(re.search(r'<svg id="p%d-svg"[^>]*>' % k, dom).group(0))
        low, high = int(svg["data-low"]), int(svg["data-high"])
        full, least = float(svg["data-height"]), float(svg["data-min"])
        bars = [attributes(t) for t in re.findall(
            r"<rect [^>]*>", re.search(r'<g id="p%d-bars">(.*?)</g>' % k, dom, re.S).group(1))]
        self.assertEqual([int(b["data-value"]) for b in bars], array)
        for b, v in zip(bars, array):
            # Measured from the zero line; a value other than 0 is never a sliver.
            expected = 0 if v == 0 else max(abs(v) / (high - low) * full, least)
            self.assertAlmostEqual(float(b["height"]), expected, delta=0.011)
        if step >= trace["counts"]["assignments"] + trace["counts"]["comparisons"]:
            self.assertEqual((a, c), logged)
        # A lower row only for the routines with a scratch array or run buffer.
        lower_row = re.search(r'<g id="p%d-aux">(.*?)</g>' % k, dom, re.S)
        if "row" not in routines.descriptor(method):
            self.assertIsNone(lower_row)
            return
        aux = [attributes(t) for t in re.findall(r"<rect [^>]*>", lower_row.group(1))]
        self.assertEqual([int(b["data-value"]) if b["data-value"] else None for b in aux],
                         lower)


if __name__ == "__main__":
    unittest.main()
