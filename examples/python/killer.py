#!/usr/bin/python3
"""A median-of-three killer: an input on which the quicksorts make about n^2/4 comparisons.

Builds the input with McIlroy's adversary ("A killer adversary for quicksort", 1999): a
replica of the quicksorts' partition, written here in Python, sorts elements whose values are
not yet decided ("gas"); whenever it compares two of them, the one that may become a pivot is
frozen below all gas, so every partition splits off almost nothing. The values frozen in that
order are the input. Then sortbench counts all six routines on it and on a random array of the
same size: the quicksorts turn quadratic, the heapsorts and mergesorts do not care.

    PYTHONPATH=build/tools/python /usr/bin/python3 examples/python/killer.py

Option: --sizes (1000,2000,4000,8000). The replica runs in Python, so the largest size takes
some seconds.
"""

import argparse

import numpy as np

import sortbench


def killer(n):
    """A permutation of 0..n-1 on which the median-of-three partition always picks badly."""
    gas = n  # above every frozen value
    value = [gas] * n
    state = {"frozen": 0, "candidate": -1}

    def freeze(x):
        value[x] = state["frozen"]
        state["frozen"] += 1

    def less(x, y):
        if value[x] == gas and value[y] == gas:
            freeze(x if x == state["candidate"] else y)
        if value[x] == gas:
            state["candidate"] = x
        elif value[y] == gas:
            state["candidate"] = y
        return value[x] < value[y]

    def between(a, low, high):
        return (less(low, a) and less(a, high)) or (less(high, a) and less(a, low))

    # The partition of the recursive quicksort, on element identities: pivot L when L lies
    # strictly between R and M, else R when R does, else M; scans and exchanges as the routine.
    items = list(range(n))
    pending = [(0, n - 1)]
    while pending:
        left, right = pending.pop()
        i, j = left, right
        mid = (left + right) // 2
        lo, mi, hi = items[left], items[mid], items[right]
        pivot = lo if between(lo, hi, mi) else hi if between(hi, lo, mi) else mi
        while i <= j:
            while less(items[i], pivot):
                i += 1
            while less(pivot, items[j]):
                j -= 1
            if i <= j:
                items[i], items[j] = items[j], items[i]
                i += 1
                j -= 1
        # Left part first, as the routines do.
        if i < right:
            pending.append((i, right))
        if left < j:
            pending.append((left, j))
    for x in range(n):
        if value[x] == gas:
            freeze(x)
    return np.array(value, dtype=np.int32)


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--sizes", default="1000,2000,4000,8000")
    arguments = parser.parse_args()

    print("comparisons on the killer and on a random array (ratio), and comparisons / n^2")
    print(f"{'n':>6} {'method':6} {'killer':>10} {'random':>10} {'ratio':>7} {'/ n^2':>7}")
    for n in (int(text) for text in arguments.sizes.split(",")):
        bad = killer(n)
        assert sorted(bad.tolist()) == list(range(n))
        random = sortbench.generate("ran", n, seed=n)
        for method in sortbench.METHODS:
            _, on_killer = sortbench.sorted(method, bad)
            _, on_random = sortbench.sorted(method, random)
            k, r = on_killer.comparisons, on_random.comparisons
            print(f"{n:>6} {method:6} {k:>10} {r:>10} {k / r:>7.2f} {k / n**2:>7.3f}")


if __name__ == "__main__":
    main()
