#!/usr/bin/python3
"""sortbench.sort against sortbench's own timing of the same arrays, and the cost of a call.

For every size and method, each repetition sorts one seeded random array twice: once by the
program (a one-line script, its log's time) and once by sortbench.sort (the time it returns,
and the wall-clock time of the whole Python call), in alternating order. Prints medians, the
range of the repetitions and the ratio module / program (--plain: also on arrays made without
NumPy's huge-page advice, which the program's arrays never get). Then times sortbench.sort on a
10-element array: the call as Python sees it, against the routine's own time.

Pin it to one CPU, e.g. taskset -c 3 bench/python_speed.py --program build/sortbench
(PYTHONPATH=build/tools/python); the program runs in a scratch directory it makes.
"""

import argparse
import os
import statistics
import subprocess
import sys
import tempfile
import time

import numpy as np


def parse_arguments():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--program", required=True, help="the sortbench program to compare with")
    parser.add_argument("--sizes", default="1000000,10000000", help="comma-separated sizes")
    parser.add_argument("--methods", help="comma-separated method codes (default: all)")
    parser.add_argument("--arrangement", default="ran")
    parser.add_argument("--repeats", type=int, default=7)
    parser.add_argument("--calls", type=int, default=100000, help="calls per overhead sample")
    parser.add_argument("--plain", action="store_true",
                        help="also time the module on arrays without NumPy's huge-page advice")
    return parser.parse_args()


def program_seconds(sortbench, program, directory, size, arrangement, method, seed):
    with open(os.path.join(directory, "in.txt"), "w") as script:
        script.write(f"SortingInput.dat\n{size};{arrangement};npr;{method}\n")
    subprocess.run([program, "--seed", str(seed)], cwd=directory, check=True,
                   stdout=subprocess.DEVNULL)
    return sortbench.read_log(os.path.join(directory, "log.txt"))[0].seconds


def module_seconds(sortbench, size, arrangement, method, seed, hugepages):
    # NumPy advises the kernel to back large arrays with huge pages; the program's calloc'd
    # arrays get none. Both ways, so that the routine's speed is compared on like memory.
    np.core.multiarray._set_madvise_hugepage(hugepages)
    array = sortbench.generate(arrangement, size, seed=sortbench.line_seed(seed, 2))
    start = time.perf_counter()
    result = sortbench.sort(method, array)
    wall = time.perf_counter() - start
    return result.seconds, wall


def spread(values):
    return f"{min(values):.4f}..{max(values):.4f}"


def main():
    arguments = parse_arguments()
    arguments.program = os.path.abspath(arguments.program)
    if not os.access(arguments.program, os.X_OK):
        sys.exit(f"python_speed.py: {arguments.program} is not a program to run")
    try:
        import sortbench
    except ImportError as error:
        sys.exit(f"python_speed.py: cannot import sortbench ({error}): "
                 "set PYTHONPATH=build/tools/python")

    print(f"python {sys.version.split()[0]}, numpy {np.__version__}, "
          f"CPUs allowed {sorted(os.sched_getaffinity(0))}")
    print("seconds: medians of the repetitions (range); module: sortbench.sort's own time, "
          "call: its wall-clock time seen from Python; plain: NumPy's huge-page advice off")
    print(f"{'size':>9} {'method':6} {'program':>7} {'range':>13} {'module':>7} {'range':>13} "
          f"{'call':>7} {'plain':>7} {'range':>13} {'mod/prog':>8} {'plain/prog':>10}")
    with tempfile.TemporaryDirectory() as directory:
        for size in (int(text) for text in arguments.sizes.split(",")):
            for method in (arguments.methods or ",".join(sortbench.METHODS)).split(","):
                program, module, call, plain = [], [], [], []

                def by_program(seed):
                    program.append(program_seconds(sortbench, arguments.program, directory,
                                                   size, arguments.arrangement, method, seed))

                def by_module(seed):
                    inside, wall = module_seconds(sortbench, size, arguments.arrangement,
                                                  method, seed, True)
                    module.append(inside)
                    call.append(wall)

                def by_module_plain(seed):
                    plain.append(module_seconds(sortbench, size, arguments.arrangement, method,
                                                seed, False)[0])

                steps = [by_program, by_module] + ([by_module_plain] if arguments.plain else [])
                for repeat in range(arguments.repeats):
                    # Each repetition its own array, the three in a rotating order.
                    shift = repeat % len(steps)
                    for step in steps[shift:] + steps[:shift]:
                        step(1000 + repeat)
                median = statistics.median
                if not plain:
                    plain = [float("nan")]
                print(f"{size:>9} {method:6} {median(program):>7.4f} {spread(program):>13} "
                      f"{median(module):>7.4f} {spread(module):>13} {median(call):>7.4f} "
                      f"{median(plain):>7.4f} {spread(plain):>13} "
                      f"{median(module) / median(program):>8.3f} "
                      f"{median(plain) / median(program):>10.3f}", flush=True)

    np.core.multiarray._set_madvise_hugepage(True)
    array = np.arange(10, dtype=np.int32)
    samples = []
    for _ in range(arguments.repeats):
        inside = 0.0
        start = time.perf_counter()
        for _ in range(arguments.calls):
            inside += sortbench.sort("qui", array).seconds
        total = time.perf_counter() - start
        samples.append(((total / arguments.calls), (total - inside) / arguments.calls))
    per_call = [s[0] * 1e6 for s in samples]
    overhead = [s[1] * 1e6 for s in samples]
    print(f"10 elements, qui: {statistics.median(per_call):.2f} us per call "
          f"(range {min(per_call):.2f}..{max(per_call):.2f}), of which "
          f"{statistics.median(overhead):.2f} us outside the routine's timed span "
          f"(range {min(overhead):.2f}..{max(overhead):.2f})")


if __name__ == "__main__":
    main()
