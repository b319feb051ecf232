#!/usr/bin/python3
"""The bundled routines of routines.py counted beside the six, against the least any can make.

Counts each routine of routines.py with sortbench.count, and each of the six with
sortbench.sort, on the same seeded random arrays (the program's ran arrangement), averages the
comparisons over the seeds and plots them divided by n log2 n, with log2(n!) / (n log2 n).
Prints the table it plots. The quadratic routines stop at --quadratic elements.

    PYTHONPATH=build/tools/python /usr/bin/python3 examples/python/own_routine.py

Options: --seeds (5), --largest (10^4), --quadratic (1000), --output (own_routine.png).
"""

import argparse
import math
import os
import sys

import matplotlib

matplotlib.use("Agg")
import matplotlib.pyplot as plt  # noqa: E402

import sortbench  # noqa: E402

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import routines  # noqa: E402

QUADRATIC = ("insertion", "binary insertion", "selection", "bubble")


def log2_factorial(n):
    return math.lgamma(n + 1) / math.log(2)


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--seeds", type=int, default=5, help="arrays averaged per size")
    parser.add_argument("--largest", type=int, default=10**4, help="largest size")
    parser.add_argument("--quadratic", type=int, default=1000,
                        help="largest size for the quadratic routines")
    parser.add_argument("--output", default="own_routine.png", help="the figure")
    arguments = parser.parse_args()

    sizes = [n for n in (10, 30, 100, 300, 1000, 3000, 10**4, 3 * 10**4, 10**5)
             if n <= arguments.largest]
    names = list(sortbench.METHODS) + list(routines.ROUTINES)
    averages = {name: {} for name in names}
    for n in sizes:
        for seed in range(arguments.seeds):
            values = sortbench.generate("ran", n, seed=seed)
            for method in sortbench.METHODS:
                counts = sortbench.sorted_copy(method, values)[1]
                averages[method].setdefault(n, []).append(counts.comparisons)
            for name, routine in routines.ROUTINES.items():
                if name in QUADRATIC and n > arguments.quadratic:
                    continue
                counts = sortbench.count(routine, values.tolist())
                averages[name].setdefault(n, []).append(counts.comparisons)

    def per_nlogn(name, n):
        return sum(averages[name][n]) / len(averages[name][n]) / (n * math.log2(n))

    print("comparisons / (n log2 n), mean over %d seeds" % arguments.seeds)
    print("%-20s" % "n" + "".join("%9d" % n for n in sizes))
    for name in names:
        print("%-20s" % name + "".join(
            "%9.3f" % per_nlogn(name, n) if n in averages[name] else "%9s" % "-"
            for n in sizes))
    print("%-20s" % "log2(n!)" + "".join("%9.3f" % (log2_factorial(n) / (n * math.log2(n)))
                                         for n in sizes))

    fig, ax = plt.subplots(figsize=(9, 5.5))
    for name in names:
        xs = [n for n in sizes if n in averages[name]]
        style = "-" if name in sortbench.METHODS else "--"
        ax.plot(xs, [per_nlogn(name, n) for n in xs], style, marker="o", label=name)
    ax.plot(sizes, [log2_factorial(n) / (n * math.log2(n)) for n in sizes], "k:",
            label="log2(n!)")
    ax.set_xscale("log")
    ax.set_yscale("log")
    ax.set_xlabel("n")
    ax.set_ylabel("comparisons / (n log2 n)")
    ax.set_title("The six (solid) and routines of your own (dashed) on random arrays")
    ax.legend(fontsize=8, ncol=2)
    fig.tight_layout()
    fig.savefig(arguments.output)
    print("wrote", arguments.output)


if __name__ == "__main__":
    main()
