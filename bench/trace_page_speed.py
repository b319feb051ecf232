#!/usr/bin/python3
"""How long the trace page's script takes for one step forward and one step back at 4096
elements, per method, in headless Chromium (the script's time, without painting):

    taskset -c N /usr/bin/python3 bench/trace_page_speed.py BUILD_DIR [REPEATS]

Each repeat opens the page afresh, goes to the middle of the sort and times 500 steps forward,
then 500 back, one by one. Prints the median per step over the repeats and their range."""

import os
import pathlib
import shutil
import statistics
import subprocess
import sys
import tempfile

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parents[1] / "tests" / "report"))
sys.path.insert(0, str(pathlib.Path(__file__).resolve().parents[1] / "tools"))
import devtools  # noqa: E402
from sortbench_report.labels import METHOD_CODES  # noqa: E402

STEPS = 500
TIMING = """
(function () {
  var P = window.SortbenchPage, mid = Math.floor(P.steps / 2), k;
  P.go(mid, true);
  var t0 = performance.now();
  for (k = 1; k <= %d; k++) P.go(mid + k, true);
  var t1 = performance.now();
  for (k = %d - 1; k >= 0; k--) P.go(mid + k, true);
  var t2 = performance.now();
  return [P.steps, (t1 - t0) / %d, (t2 - t1) / %d];
})()
""" % (STEPS, STEPS, STEPS, STEPS)


def main(build, repeats):
    browser = shutil.which("chromium") or shutil.which("chromium-browser")
    with tempfile.TemporaryDirectory() as work:
        pages = {}
        for method in METHOD_CODES.values():
            trace = os.path.join(work, method + ".json")
            with open(trace, "w") as f:
                subprocess.run([os.path.join(build, "sortbench-trace"), method, "ran", "4096",
                                "--seed", "2"], stdout=f, check=True)
            pages[method] = os.path.join(work, method + ".html")
            subprocess.run([os.path.join(build, "sortbench-report"), "trace", trace, "--html",
                            pages[method]], check=True)
        times = {m: ([], []) for m in pages}
        steps = {}
        b = devtools.launch(browser)
        try:
            # Interleaved: every repeat visits every method once.
            for _ in range(repeats):
                for method, page in pages.items():
                    devtools.open_page(b, pathlib.Path(page).as_uri(), 1280, 900)
                    steps[method], forward, back = devtools.evaluate(b, TIMING)
                    times[method][0].append(forward)
                    times[method][1].append(back)
        finally:
            devtools.close(b)
    print("method steps forward_ms (min-max) back_ms (min-max), %d repeats" % repeats)
    for method, (forward, back) in times.items():
        print("%s %d %.3f (%.3f-%.3f) %.3f (%.3f-%.3f)" % (
            method, steps[method], statistics.median(forward), min(forward), max(forward),
            statistics.median(back), min(back), max(back)))


if __name__ == "__main__":
    if len(sys.argv) not in (2, 3):
        sys.exit("usage: trace_page_speed.py BUILD_DIR [REPEATS]")
    main(sys.argv[1], int(sys.argv[2]) if len(sys.argv) == 3 else 7)
