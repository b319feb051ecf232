#!/usr/bin/python3
"""How many comparisons each method makes on random arrays, against the least any can make.

Sorts seeded random arrays (the program's ran arrangement) of sizes 10^2 to 10^6 with every
method, averages the comparisons over the seeds, and plots them divided by n log2 n, with
log2(n!) / (n log2 n): no sort by comparisons can do better on average than log2(n!), the
number of yes-or-no answers that tell n! orders apart. Prints the table it plots.

    PYTHONPATH=build/tools/python /usr/bin/python3 examples/python/comparisons.py

Options: --seeds (100), --largest (10^6), --output (comparisons.png). The whole run takes
a minute or two.
"""

import argparse
import math

import matplotlib

matplotlib.use("Agg")
import matplotlib.pyplot as plt  # noqa: E402

import sortbench  # noqa: E402


def log2_factorial(n):
    return math.lgamma(n + 1) / math.log(2)


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--seeds", type=int, default=100, help="arrays averaged per size")
    parser.add_argument("--largest", type=int, default=10**6, help="largest size")
    parser.add_argument("--output", default="comparisons.png", help="the figure")
    arguments = parser.parse_args()

    sizes = [10**k for k in range(2, 7) if 10**k <= arguments.largest]
    averages = {method: [] for method in sortbench.METHODS}
    for n in sizes:
        for method in sortbench.METHODS:
            total = 0
            for seed in range(arguments.seeds):
                array = sortbench.generate("ran", n, seed=seed)
                total += sortbench.sort(method, array).comparisons
            averages[method].append(total / arguments.seeds)

    print(f"comparisons / (n log2 n), mean of {arguments.seeds} random arrays per size")
    print(f"{'n':>9} " + " ".join(f"{method:>7}" for method in sortbench.METHODS)
          + f" {'log2 n!':>8}")
    for k, n in enumerate(sizes):
        scale = n * math.log2(n)
        print(f"{n:>9} " + " ".join(f"{averages[m][k] / scale:>7.3f}" for m in sortbench.METHODS)
              + f" {log2_factorial(n) / scale:>8.3f}")

    figure, axes = plt.subplots(figsize=(7, 4.5))
    # The second form of each algorithm dashed over the first: the heapsorts' counts are equal.
    for k, method in enumerate(sortbench.METHODS):
        second = method.endswith("o")
        axes.plot(sizes, [c / (n * math.log2(n)) for c, n in zip(averages[method], sizes)],
                  color=f"C{k // 2}", linestyle="--" if second else "-",
                  marker="x" if second else "o", label=method)
    axes.plot(sizes, [log2_factorial(n) / (n * math.log2(n)) for n in sizes], "k:",
              linewidth=2, label="log2(n!)")
    axes.set_xscale("log")
    axes.set_xlabel("n (random arrays)")
    axes.set_ylabel("comparisons / (n log2 n)")
    axes.set_title(f"Comparisons per n log2 n, mean of {arguments.seeds} arrays")
    axes.legend(ncol=2)
    axes.grid(True, alpha=0.3)
    figure.tight_layout()
    figure.savefig(arguments.output, dpi=120)
    print(f"figure: {arguments.output}")


if __name__ == "__main__":
    main()
