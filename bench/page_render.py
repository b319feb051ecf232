#!/usr/bin/env python3
"""How long headless Chromium takes to show the report page of a log of 10^5 result lines
(24 method x arrangement pairs of 4,167 one-line sizes), pinned to one CPU: REPS rounds, each
timing a screenshot of an empty page and of the report page in turn, so a slow spell of a
shared machine moves both; prints the page's size, the tool's time and the median and range
of (report - empty), i.e. the render time without the browser's start.

  bench/page_render.py [--cpu 5] [--reps 5] [--chromium chromium]
"""
import argparse
import os
import statistics
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "tests", "report"))


def shot(args, profile, url, out):
    command = ["taskset", "-c", args.cpu, args.chromium, "--headless", "--disable-gpu",
               "--no-first-run", "--disable-background-networking", "--user-data-dir=" + profile,
               "--window-size=1400,2000", "--screenshot=" + out, url]
    if os.geteuid() == 0:
        command.insert(5, "--no-sandbox")
    start = time.perf_counter()
    subprocess.run(command, capture_output=True, check=True, timeout=300)
    return time.perf_counter() - start


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--cpu", default="5")
    parser.add_argument("--reps", type=int, default=5)
    parser.add_argument("--chromium", default="chromium")
    args = parser.parse_args()
    from test_page import large_log

    with tempfile.TemporaryDirectory() as tmp:
        log = os.path.join(tmp, "log.txt")
        with open(log, "w") as f:
            f.write(large_log())
        page = os.path.join(tmp, "page.html")
        empty = os.path.join(tmp, "empty.html")
        with open(empty, "w") as f:
            f.write("<!DOCTYPE html><html><head><title>x</title></head><body></body></html>")
        start = time.perf_counter()
        subprocess.run(["taskset", "-c", args.cpu, sys.executable,
                        os.path.join(HERE, "..", "tools", "sortbench-report"), log,
                        "--html", page, "--methods", "qui,quio"],
                       stdout=subprocess.DEVNULL, check=True)
        tool = time.perf_counter() - start
        diffs, totals = [], []
        for _ in range(args.reps):
            with tempfile.TemporaryDirectory() as profile:
                base = shot(args, profile, "file://" + empty, os.path.join(tmp, "e.png"))
                full = shot(args, profile, "file://" + page, os.path.join(tmp, "p.png"))
            diffs.append(full - base)
            totals.append(full)
        print("page %.2f MB, tool %.1f s; render (report - empty page) median %.2f s "
              "(%.2f-%.2f), with the browser's start %.2f s (%.2f-%.2f), %d rounds on CPU %s"
              % (os.path.getsize(page) / 1e6, tool, statistics.median(diffs), min(diffs),
                 max(diffs), statistics.median(totals), min(totals), max(totals), args.reps,
                 args.cpu))


if __name__ == "__main__":
    main()
