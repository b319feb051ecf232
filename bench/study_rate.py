#!/usr/bin/env python3
"""How sortbench.study scales over local workers, and what the engine costs per sort.

Rate: a study of about SORTS sorts (the six methods on ran, SIZE elements) with k workers, the
process pinned to the first k of the CPUs it may use, for each k given; the k are interleaved
over ROUNDS rounds and the median rate (sorts per second) is printed with its range and the
speed-up against k = 1 (which runs in this process, no pool).

Overhead: TINY sorts of one element, run directly in this process and through a pool of two
workers (and a two-worker dask LocalCluster when distributed is installed), pinned to two
CPUs: the engine's cost per sort is the pool's time per sort times two less the direct one.

  PYTHONPATH=build/tools/python /usr/bin/python3 bench/study_rate.py [--workers 1 2 4 0]
      [--sorts 2000] [--size 100000] [--rounds 3] [--tiny 60000]

(--workers 0 means every CPU.)
"""
import argparse
import importlib
import os
import statistics
import time

import sortbench

study_module = importlib.import_module("sortbench.study")


def pinned(k):
    cpus = sorted(os.sched_getaffinity(0))
    return set(cpus[:k])


def timed_study(k, seeds, size):
    allowed = os.sched_getaffinity(0)
    os.sched_setaffinity(0, pinned(k))
    try:
        start = time.perf_counter()
        table = sortbench.study(sortbench.METHODS, ["ran"], [size], seeds, workers=k,
                                progress=False)
        return len(table) / (time.perf_counter() - start)
    finally:
        os.sched_setaffinity(0, allowed)


def overhead(tiny):
    allowed = os.sched_getaffinity(0)
    os.sched_setaffinity(0, pinned(2))
    try:
        rows = study_module.plan(["qui"], ["ran"], [1], tiny)
        start = time.perf_counter()
        study_module._sort_batch(rows, False)
        direct = (time.perf_counter() - start) / tiny
        start = time.perf_counter()
        sortbench.study(["qui"], ["ran"], [1], tiny, workers=2, progress=False)
        pool = (time.perf_counter() - start) / tiny
        out = {"direct": direct, "pool": pool}
        try:
            import distributed
        except ImportError:
            return out
        with distributed.LocalCluster(n_workers=2, threads_per_worker=1, processes=True,
                                      dashboard_address=None) as cluster, \
                distributed.Client(cluster) as client:
            sortbench.study(["qui"], ["ran"], [1], 100, client=client, progress=False)  # warm
            start = time.perf_counter()
            sortbench.study(["qui"], ["ran"], [1], tiny, client=client, progress=False)
            out["dask"] = (time.perf_counter() - start) / tiny
        return out
    finally:
        os.sched_setaffinity(0, allowed)


def main():
    p = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    p.add_argument("--workers", type=int, nargs="+", default=[1, 2, 4, 0])
    p.add_argument("--sorts", type=int, default=2000)
    p.add_argument("--size", type=int, default=100000)
    p.add_argument("--rounds", type=int, default=3)
    p.add_argument("--tiny", type=int, default=60000)
    args = p.parse_args()
    every = len(os.sched_getaffinity(0))
    ks = [k or every for k in args.workers]
    seeds = -(-args.sorts // len(sortbench.METHODS))
    rates = {k: [] for k in ks}
    for _ in range(args.rounds):
        for k in ks:
            rates[k].append(timed_study(k, seeds, args.size))
    print("load:", open("/proc/loadavg").read().split()[:3])
    base = statistics.median(rates[ks[0]]) if ks[0] == 1 else None
    for k in ks:
        r = rates[k]
        line = "k=%-3d %7.1f sorts/s (range %.1f-%.1f)" % (k, statistics.median(r), min(r),
                                                           max(r))
        if base:
            line += "  speed-up %.2f = %.2f k" % (statistics.median(r) / base,
                                                  statistics.median(r) / base / k)
        print(line)
    cost = overhead(args.tiny)
    print("one-element sort, direct: %.2f us" % (cost["direct"] * 1e6))
    print("engine overhead per sort, pool of 2: %.2f us" % (
        (2 * cost["pool"] - cost["direct"]) * 1e6))
    if "dask" in cost:
        print("engine overhead per sort, dask LocalCluster of 2: %.2f us" % (
            (2 * cost["dask"] - cost["direct"]) * 1e6))


if __name__ == "__main__":
    main()
