#!/usr/bin/env python3
"""How long the playground takes to trace a 4096-element array: headless Chromium pinned to one
CPU opens the page and, REPS rounds in turn, has its worker make a random array and trace it with
quio and with hea, as the page does when the set-up changes (the time from the request to the
trace parsed for the panels); then, as often, the whole change of set-up, from the address to both
panels shown. Prints the median and range of each, in milliseconds, and the first call apart (V8
compiles the module's code on the way).

  bench/playground_trace.py PAGE.html [--cpu 12] [--reps 9] [--chromium chromium]

PAGE.html: from sortbench-report playground --html PAGE.html.
"""
import argparse
import os
import statistics
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "tests", "report"))

# The whole change of set-up, as a user makes it: the address names a new array and the two
# methods; the page reports when its panels show the traces.
SHOWN = """(async () => {
  document.getElementById("status").textContent = "";
  location.hash = "#arrangement=ran&size=4096&seed=%d&methods=quio,hea";
  for (let waited = 0; waited < 30000; waited += 20) {
    await new Promise(r => setTimeout(r, 20));
    const status = document.getElementById("status").textContent;
    const m = /^4096 elements traced in (\\d+) ms$/.exec(status);
    if (m) return Number(m[1]);
  }
  throw new Error("no panels after 30 s: " + document.getElementById("status").textContent +
                  " at " + location.hash);
})()"""

TIMED = """(async () => {
  const start = performance.now();
  const trace = await playground.trace({arrangement: "ran", size: 4096, seed: %d}, "%s");
  if (trace.error) throw new Error(trace.error);
  return [performance.now() - start, trace.events.length];
})()"""


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("page")
    parser.add_argument("--cpu", default="12")
    parser.add_argument("--reps", type=int, default=9)
    parser.add_argument("--chromium", default="chromium")
    args = parser.parse_args()
    # The browser and its processes inherit the CPU.
    os.sched_setaffinity(0, {int(args.cpu)})
    import devtools
    browser = devtools.launch(args.chromium)
    try:
        devtools.open_page(browser, "file://" + os.path.abspath(args.page), 1280, 900)
        devtools.evaluate(browser, "playground.ready")
        times = {"quio": [], "hea": []}
        events = {}
        first = None
        for rep in range(args.reps + 1):
            for method in times:
                took, events[method] = devtools.evaluate(browser, TIMED % (rep, method))
                if first is None:
                    first = (method, took)
                elif rep > 0:
                    times[method].append(took)
        shown = [devtools.evaluate(browser, SHOWN % (1000 + rep)) for rep in range(args.reps)]
        print("4096 random elements, %d rounds, CPU %s" % (args.reps, args.cpu))
        print("first call (%s, the module's code still compiling): %.0f ms" % first)
        for method, values in times.items():
            print("%-5s %6d events: median %.0f ms (%.0f to %.0f)" % (
                method, events[method], statistics.median(values), min(values), max(values)))
        print("both, from the address changed to the panels shown: median %.0f ms (%.0f to %.0f)"
              % (statistics.median(shown), min(shown), max(shown)))
    finally:
        devtools.close(browser)


if __name__ == "__main__":
    main()
