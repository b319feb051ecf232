"""The playground's grid of methods x arrangements: its final counts are the program's, every
cell runs on the page's one clock and shows the trace's array at it, and its address opens
the same grid."""

import json
import os
import subprocess
import sys
import time
import unittest

import devtools
from test_playground import PlaygroundCase, tracer
from sortbench_report.routines import method_codes

SEED = 20261225
ARRANGEMENTS = ["sor", "ran", "als", "inv", "few4"]


def python_module():
    """The sortbench module beside the build's tracer, when it was built (it is optional)
    and this interpreter can import it; else None. The sanitized build's module needs the
    sanitizers' runtimes preloaded, which these tests run without: its Python tests check it."""
    if os.environ.get("SORTBENCH_SANITIZE") == "ON":
        return None
    where = os.path.join(os.path.dirname(os.environ.get("SORTBENCH_TRACE", "")), "tools", "python")
    if os.path.isdir(os.path.join(where, "sortbench")) and where not in sys.path:
        sys.path.insert(0, where)
    try:
        import sortbench
        sortbench.generate("few4", 4, 1)
        return sortbench
    except (ImportError, AttributeError):
        return None


def replay(trace, steps):
    """The array as the grid's bars show it after `steps` counted steps, from the program's
    JSON: each position's last stored value, in the array or in the run buffer."""
    view, done = list(trace["input"]), 0
    for e in trace["events"]:
        if e["kind"] in ("assignment", "comparison"):
            if done == steps:
                break
            done += 1
        if e["kind"] == "assignment" and e["target"]["place"] in ("array", "buffer"):
            view[e["target"]["at"]] = e["target"]["value"]
    return view


class GridTest(PlaygroundCase):
    def open(self, fragment, width=1280, height=900):
        """The grid at fragment, once every cell is traced and drawn."""
        devtools.open_page(self.browser, "file://" + self.page + fragment, width, height)
        self.evaluate("playground.ready")
        for _ in range(200):
            if self.evaluate("Boolean(playground.grid().cells.length)"):
                return self.evaluate("playground.grid()")
            time.sleep(0.05)
        self.fail("the grid was not drawn: %r" % self.evaluate(
            "document.getElementById('status').textContent"))

    def program(self, method, arrangement, size):
        proc = subprocess.run([tracer(), method, arrangement, str(size), "--seed", str(SEED)],
                              capture_output=True, check=True, text=True, timeout=60)
        return json.loads(proc.stdout)

    def test_final_counts_are_the_programs(self):
        size = 32
        self.open("#grid=1&size=%d&seed=%d" % (size, SEED))
        table = self.evaluate(
            "Array.from(document.querySelectorAll('#grid-counts td')).map(td => ["
            "td.dataset.method, td.dataset.arrangement, Number(td.dataset.assignments),"
            " Number(td.dataset.comparisons), td.textContent])")
        cells = {(m, a): (asg, cmp, text) for m, a, asg, cmp, text in table}
        self.assertEqual(sorted(cells), sorted((m, a) for m in method_codes()
                                               for a in ARRANGEMENTS))
        sortbench = python_module()
        for (method, arrangement), (assignments, comparisons, text) in cells.items():
            with self.subTest(method=method, arrangement=arrangement):
                trace = self.program(method, arrangement, size)
                want = trace["counts"]
                self.assertEqual((assignments, comparisons),
                                 (want["assignments"], want["comparisons"]))
                self.assertEqual(text, "%d + %d = %d" % (assignments, comparisons,
                                                         assignments + comparisons))
                if arrangement == "few4" and sortbench:
                    values = sortbench.generate("few4", size, SEED)
                    result = sortbench.sorted_copy(method, values)[1]
                    self.assertEqual((result.assignments, result.comparisons),
                                     (assignments, comparisons))
        # At the end every panel shows the program's sorted output.
        state = self.evaluate("playground.go(1e9), playground.grid()")
        for cell in state["cells"]:
            with self.subTest(end=(cell["method"], cell["arrangement"])):
                self.assertEqual(cell["view"], self.program(cell["method"], cell["arrangement"],
                                                            size)["output"])

    def test_one_clock_for_every_cell(self):
        size = 32  # long enough that stepping back starts from a kept state past the first
        state = self.open("#grid=1&size=%d&seed=%d&methods=qui,hea,mero&arrangements=ran,few4,inv"
                          % (size, SEED))
        self.assertEqual(state["total"], max(c["total"] for c in state["cells"]))
        traces = {(c["method"], c["arrangement"]): self.program(c["method"], c["arrangement"], size)
                  for c in state["cells"]}
        # Steps reached forward, from the end back, by the keys after a button was clicked:
        # every cell at the page's clock (or finished), its bars those of the program's trace.
        self.evaluate("document.getElementById('forward').click()")
        moves = [("key", "ArrowRight", 2), ("go", 57, 57), ("go", 1e9, state["total"]),
                 ("go", 300, 300), ("go", 257, 257), ("go", 31, 31), ("key", "Home", 0),
                 ("key", "End", state["total"]), ("go", 0, 0)]
        for how, arg, clock in moves:
            with self.subTest(how=how, arg=arg):
                if how == "key":
                    self.evaluate("window.dispatchEvent(new KeyboardEvent('keydown', {key: %s}))"
                                  % json.dumps(arg))
                else:
                    self.evaluate("playground.go(%s)" % json.dumps(arg))
                now = self.evaluate("playground.grid()")
                self.assertEqual(now["clock"], clock)
                for cell in now["cells"]:
                    key = (cell["method"], cell["arrangement"])
                    self.assertEqual(cell["clock"], min(clock, cell["total"]), key)
                    self.assertEqual(cell["view"], replay(traces[key], cell["clock"]), key)

    def test_address_opens_the_same_grid(self):
        self.open("#grid=1&size=24&seed=%d&methods=mero,qui&arrangements=few4,als&step=40&speed=50"
                  % SEED)
        self.assertEqual(self.evaluate("playground.grid().clock"), 40)
        shown = self.evaluate("playground.go(45), playground.grid()")
        self.evaluate("new Promise(r => setTimeout(r, 600))")
        link = self.evaluate("location.hash")
        self.assertEqual(link, "#grid=1&size=24&seed=%d&methods=mero,qui&arrangements=few4,als"
                               "&step=45&speed=50" % SEED)
        self.assertEqual(self.open(link), shown)
        self.assertEqual(self.evaluate("document.getElementById('speed').value"), "50")
        # What the address gets wrong is said, and the rest of it kept.
        state = self.open("#grid=1&size=9999&seed=%d&methods=qui,bogus" % SEED)
        self.assertEqual((state["size"], state["methods"]), (32, ["qui"]))
        message = self.evaluate("document.getElementById('grid-message').textContent")
        self.assertIn("size 9999 lies outside 2 to 512", message)
        self.assertIn("unknown method \u201cbogus\u201d", message)


if __name__ == "__main__":
    unittest.main()
