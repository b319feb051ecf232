#!/usr/bin/python3
"""Frame times of the pages at 4096 elements in headless Chromium: the playground with four
panels and a trace page with two traces. For each, the first frame (from the navigation to the
panels painted, the tracing in the playground's worker included) and, while playing, the
time between frames (their median, 90th centile and worst):

    taskset -c N /usr/bin/python3 bench/page_frames.py BUILD_DIR [--repeats 5]
        [--speed 1000] [--seconds 3] [--methods qui,quio,hea,mer] [--against TOOLS]

Pinned to one CPU (the script refuses to run otherwise: the browser's processes would spread
over the machine's and the figures would not reproduce); the pages are visited in turn in every
repeat. Prints each figure's median over the repeats with its range, and the load average
before and after. With --against, the same pages made by another copy of the report package
(a tools/ folder, e.g. from git archive of an older commit) are measured in the same repeats,
interleaved, for a comparison under the same load."""

import argparse
import json
import os
import pathlib
import statistics
import subprocess
import sys
import tempfile

ROOT = pathlib.Path(__file__).resolve().parents[1]
sys.path.insert(0, str(ROOT / "tests" / "report"))
import devtools  # noqa: E402
from test_page import find_chromium  # noqa: E402

SIZE, SEED = 4096, 2

# Resolves once the page's panels are painted: ms since the navigation began.
FIRST_FRAME = """(async () => {
  for (let waited = 0; waited < 60000; waited += 10) {
    if (%s) break;
    await new Promise(r => setTimeout(r, 10));
  }
  await new Promise(r => requestAnimationFrame(() => requestAnimationFrame(r)));
  return performance.now();
})()"""
PLAYGROUND_READY = ("window.playground && /elements traced/.test("
                    "document.getElementById('status').textContent)")
TRACE_READY = "window.SortbenchPage && window.SortbenchPage.steps > 0"

# Plays from the start at the speed for the seconds and gives the times between frames.
PLAYING = """(async () => {
  const speed = document.getElementById("speed");
  if (!Array.from(speed.options).some(o => o.value === "%(speed)s")) {
    throw new Error("no speed %(speed)s/s on this page");
  }
  speed.value = "%(speed)s";
  const marks = [];
  let on = true;
  function tick(t) { marks.push(t); if (on) requestAnimationFrame(tick); }
  requestAnimationFrame(tick);
  document.getElementById("play").click();
  await new Promise(r => setTimeout(r, %(ms)d));
  on = false;
  document.getElementById("play").click();
  const gaps = [];
  for (let k = 1; k < marks.length; k++) gaps.push(marks[k] - marks[k - 1]);
  return {gaps: gaps, clock: Number(document.getElementById("step").textContent)};
})()"""


def page_with(b, url):
    """url in a new tab of a desktop's size; the tab's id, to close it after."""
    target = devtools.send(b, "Target.createTarget", session=False, url="about:blank")["targetId"]
    b["session"] = devtools.send(b, "Target.attachToTarget", session=False, targetId=target,
                                 flatten=True)["sessionId"]
    devtools.send(b, "Emulation.setDeviceMetricsOverride", width=1280, height=900,
                  deviceScaleFactor=1, mobile=False)
    devtools.send(b, "Page.enable")
    b["events"] = []
    devtools.send(b, "Page.navigate", url=url)
    devtools.wait_event(b, "Page.loadEventFired")
    return target


def hottest(profile, most=12):
    """The functions of a DevTools CPU profile with the most time of their own, in ms."""
    nodes = {n["id"]: n for n in profile["nodes"]}
    own = {}
    for node, gap in zip(profile["samples"], profile["timeDeltas"][1:] + [0]):
        frame = nodes[node]["callFrame"]
        name = "%s:%d" % (frame["functionName"] or "(anonymous)", frame["lineNumber"] + 1) \
            if frame["url"] else frame["functionName"]
        own[name] = own.get(name, 0) + gap / 1000
    return sorted(own.items(), key=lambda item: -item[1])[:most]


def measure(b, url, ready, speed, seconds, profile=False):
    target = page_with(b, url)
    try:
        if profile:
            devtools.send(b, "Profiler.enable")
            devtools.send(b, "Profiler.setSamplingInterval", interval=200)
            devtools.send(b, "Profiler.start")
        first = devtools.evaluate(b, FIRST_FRAME % ready)
        if profile:
            loading = devtools.send(b, "Profiler.stop")["profile"]
            devtools.send(b, "Profiler.start")
        played = devtools.evaluate(b, PLAYING % {"speed": speed, "ms": seconds * 1000})
        if profile:
            playing = devtools.send(b, "Profiler.stop")["profile"]
            for what, data in (("to the first frame", loading), ("playing", playing)):
                print("%s, %s: most time of their own (ms)" % (url.split("/")[-1][:60], what))
                for name, ms in hottest(data):
                    print("  %8.1f  %s" % (ms, name))
    finally:
        devtools.send(b, "Target.closeTarget", session=False, targetId=target)
    gaps = sorted(played["gaps"])
    return {"first": first, "median": statistics.median(gaps),
            "p90": gaps[int(0.9 * (len(gaps) - 1))], "worst": gaps[-1], "clock": played["clock"]}


def load():
    return " ".join(f"{v:.2f}" for v in os.getloadavg())


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("build")
    parser.add_argument("--repeats", type=int, default=5)
    parser.add_argument("--speed", default="1000")
    parser.add_argument("--seconds", type=int, default=3)
    parser.add_argument("--methods", default="qui,quio,hea,mer")
    parser.add_argument("--against", metavar="TOOLS",
                        help="a tools/ folder whose sortbench_report makes the pages to compare")
    parser.add_argument("--profile", action="store_true",
                        help="once, before the repeats: where each page's script spends its time")
    args = parser.parse_args()
    cpus = os.sched_getaffinity(0)
    if len(cpus) != 1:
        sys.exit("page_frames.py: run it pinned to one CPU, e.g. taskset -c 3 %s"
                 % " ".join(sys.argv))
    build = pathlib.Path(args.build)
    methods = args.methods.split(",")
    with tempfile.TemporaryDirectory() as work:
        work = pathlib.Path(work)
        traces = []
        for method in methods[:2]:
            traces.append(work / (method + ".json"))
            with open(traces[-1], "w") as f:
                subprocess.run([build / "sortbench-trace", method, "ran", str(SIZE), "--seed",
                                str(SEED)], stdout=f, check=True)
        pages = {}
        makers = [("", [build / "sortbench-report"], {})]
        if args.against:
            # The same launcher's module and interpreter, another copy of the package.
            env = dict(os.environ, PYTHONPATH=os.path.abspath(args.against),
                       SORTBENCH_PLAYGROUND_MODULE=str((build / "sortbench-trace.wasm").resolve()))
            run = "import sys; from sortbench_report.cli import main; sys.exit(main())"
            makers.append((" (against)", [sys.executable, "-c", run], env))
        for tag, report, env in makers:
            playground, page = work / ("p%d.html" % len(pages)), work / ("t%d.html" % len(pages))
            subprocess.run(report + ["playground", "--html", playground], check=True,
                           env=env or None)
            subprocess.run(report + ["trace", *traces, "--html", page], check=True,
                           env=env or None)
            pages["playground, %d panels%s" % (len(methods), tag)] = (
                playground.as_uri() + "#arrangement=ran&size=%d&seed=%d&methods=%s" % (
                    SIZE, SEED, ",".join(methods)), PLAYGROUND_READY)
            pages["trace page, %s%s" % (" + ".join(methods[:2]), tag)] = (page.as_uri(),
                                                                        TRACE_READY)
        before = load()
        results = {name: [] for name in pages}
        b = devtools.launch(find_chromium())
        try:
            if args.profile:
                for url, ready in pages.values():
                    measure(b, url, ready, args.speed, args.seconds, profile=True)
            for _ in range(args.repeats):
                for name, (url, ready) in pages.items():
                    results[name].append(measure(b, url, ready, args.speed, args.seconds))
        finally:
            devtools.close(b)
        after = load()
    print("CPU %d; load average before %s, after %s; %d repeats; %s elements; playing at %s/s"
          " for %d s" % (next(iter(cpus)), before, after, args.repeats, SIZE, args.speed,
                         args.seconds))
    print("page | first frame ms | median frame ms | 90th centile ms | worst ms  "
          "(median over repeats [min-max])")
    for name, runs in results.items():
        cells = []
        for key in ("first", "median", "p90", "worst"):
            values = [r[key] for r in runs]
            cells.append("%.0f [%.0f-%.0f]" % (statistics.median(values), min(values), max(values))
                         if key == "first" else
                         "%.1f [%.1f-%.1f]" % (statistics.median(values), min(values), max(values)))
        print("%s | %s" % (name, " | ".join(cells)))
    print(json.dumps(results))


if __name__ == "__main__":
    main()
