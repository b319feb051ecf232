#!/usr/bin/env python3
"""Plants each fault of tests/mutation_check.py that lies inside a sorting routine (src/SortBodies.h
and the range copy in src/Array.h), one at a time, in a copy of the sources, builds the routines
fuzz target from it and fuzzes from the seed corpus for at most 60 s. Reports, per fault, whether
the target stopped on it, after how many seconds and executions, and whether a seed already did
it (before libFuzzer's first pass over the corpus ended). With --target script, the same for the
faults in the driver (src/main.cpp, src/SortHarness.h) and the script target. Run on demand:

    fuzz/catch_faults.py --cpus 3,4,5          # one fault at a time on each CPU
    fuzz/catch_faults.py --only cutoff-19,merge-tie --seconds 60
    fuzz/catch_faults.py --no-seeds            # from an empty corpus
    fuzz/catch_faults.py --target script

Copies and logs go to build-catch/ under the work tree (git-ignored). Exits with status 1 when
a fault is not caught.
"""

import argparse
import importlib.util
import os
import queue
import re
import shutil
import subprocess
import sys
import threading
import time
from pathlib import Path

REPO = Path(__file__).resolve().parent.parent
TARGETS = {
    "routines": (("src/SortBodies.h", "src/Array.h"), "routines_corpus", ["-max_len=8192"]),
    "script": (("src/main.cpp", "src/SortHarness.h"), "corpus",
               ["-max_len=32768", f"-dict={REPO / 'fuzz' / 'script.dict'}"]),
}


def load_faults(files):
    found = importlib.util.spec_from_file_location("mutation_check",
                                                   REPO / "tests" / "mutation_check.py")
    module = importlib.util.module_from_spec(found)
    found.loader.exec_module(module)
    return [f for f in module.FAULTS if f[2] in files], module.locate


def copy_tree(tree):
    """The sources the fuzz project builds from: src/, fuzz/, the source list in cmake/ and the
    reference in tests/."""
    for part in ("src", "fuzz", "cmake"):
        shutil.copytree(REPO / part, tree / part, dirs_exist_ok=True)
    (tree / "tests").mkdir(parents=True, exist_ok=True)
    for name in ("reference_sort.h", "reference_sort.cpp"):
        shutil.copy2(REPO / "tests" / name, tree / "tests" / name)


def try_fault(fault, locate, slot, work, seconds, seeds, target):
    name, _, path, text, replacement = fault
    tree = work / f"tree-{slot}"
    build = work / f"build-{slot}"
    copy_tree(tree)
    file = tree / path
    original = file.read_text()
    start, found = locate(original, text)
    file.write_text(original[:start] + replacement + original[start + len(found):])
    log_path = work / f"{name}.log"
    with open(log_path, "w") as log:
        if not (build / "CMakeCache.txt").exists():
            subprocess.run(["cmake", "-S", str(tree / "fuzz"), "-B", str(build),
                            "-DCMAKE_CXX_COMPILER=clang++"], stdout=log, stderr=subprocess.STDOUT,
                           check=True)
        built = subprocess.run(["cmake", "--build", str(build), "--target", f"fuzz_{target}"],
                               stdout=log, stderr=subprocess.STDOUT)
    file.write_text(original)
    if built.returncode != 0:
        return name, "does not build", 0, 0, False
    corpus = work / f"corpus-{slot}"
    findings = work / f"findings-{name}"
    for directory in (corpus, findings):
        shutil.rmtree(directory, ignore_errors=True)
    if seeds:
        shutil.copytree(REPO / "fuzz" / TARGETS[target][1], corpus)
    else:
        corpus.mkdir()
    findings.mkdir()
    began = time.monotonic()
    with open(log_path, "a") as log:
        status = subprocess.run(
            [str(build / f"fuzz_{target}"), *TARGETS[target][2], "-timeout=10",
             "-rss_limit_mb=2048", "-entropic_scale_per_exec_time=1", "-print_final_stats=1",
             f"-max_total_time={seconds}", f"-artifact_prefix={findings}/", str(corpus)],
            stdout=log, stderr=subprocess.STDOUT).returncode
    elapsed = time.monotonic() - began
    text = log_path.read_text(errors="replace")
    caught = status != 0 and any(findings.iterdir())
    runs = re.findall(r"^stat::number_of_executed_units: *(\d+)", text, re.M)
    executions = int(runs[-1]) if runs else 0
    by_seed = caught and "INITED" not in text
    return name, "caught" if caught else "missed", elapsed, executions, by_seed


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--only", help="comma-separated names of the faults to plant")
    parser.add_argument("--cpus", default="0", help="CPUs to use, one fault at a time on each")
    parser.add_argument("--seconds", type=int, default=60)
    parser.add_argument("--target", choices=sorted(TARGETS), default="routines")
    parser.add_argument("--no-seeds", action="store_true",
                        help="start from an empty corpus, so that only the fuzzing can find them")
    options = parser.parse_args()

    faults, locate = load_faults(TARGETS[options.target][0])
    if options.only:
        names = set(options.only.split(","))
        faults = [f for f in faults if f[0] in names]
    cpus = [int(c) for c in options.cpus.split(",")]
    work = REPO / "build-catch" / options.target
    work.mkdir(parents=True, exist_ok=True)
    os.nice(5)

    pending = queue.Queue()
    for fault in faults:
        pending.put(fault)
    results = []
    lock = threading.Lock()

    def worker(slot, cpu):
        os.sched_setaffinity(0, {cpu})  # this thread, and what it starts
        while True:
            try:
                fault = pending.get_nowait()
            except queue.Empty:
                return
            result = try_fault(fault, locate, slot, work, options.seconds, not options.no_seeds,
                               options.target)
            with lock:
                results.append(result)
                name, verdict, elapsed, executions, by_seed = result
                print(f"{verdict:14} {name:26} {elapsed:6.1f} s {executions:9d} runs"
                      f"{'  (a seed)' if by_seed else ''}", flush=True)

    threads = [threading.Thread(target=worker, args=(slot, cpu)) for slot, cpu in enumerate(cpus)]
    for thread in threads:
        thread.start()
    for thread in threads:
        thread.join()
    caught = [r for r in results if r[1] == "caught"]
    print(f"{len(caught)} of {len(results)} faults caught, "
          f"{sum(1 for r in caught if r[4])} of them by a seed, "
          f"the slowest after {max((r[2] for r in caught), default=0):.1f} s")
    return 0 if len(caught) == len(results) else 1


if __name__ == "__main__":
    sys.exit(main())
