#!/usr/bin/env python3
"""Writes the generated seeds: every file of fuzz/routines_corpus/ and the long-line scripts
(long_*) of fuzz/corpus/. The other script seeds are written by hand. Run from anywhere;
the output is the same on every run.

Routines seeds follow the input layout at the top of fuzz_routines.cpp."""
import json
import os
import struct

HERE = os.path.dirname(os.path.abspath(__file__))
# The method byte indexes the program's method table, in its order.
with open(os.path.join(HERE, "..", "tools", "sortbench_report", "methods.json")) as table:
    METHODS = [m["code"] for m in json.load(table)["methods"]]
BOUNDARY = [1, 3, 5, 7, 8, 16, 20, 32, 40, 42, 64, 100, 128, 256, 512, 1024, 2048, 4096]
INT_MIN, INT_MAX = -(2**31), 2**31 - 1

# Patterns of fuzz_routines.cpp.
EQUAL, ASCENDING, DESCENDING, PIPE, VALLEY, TWO_VALUES, EIGHT_VALUES, ANY = range(8)
PERMUTATION, RUNS, SAWTOOTH, EXTREMES, ALMOST, PAIRS, SMALLEST_LAST, KILLER = range(8, 16)


def method_byte(code, capacity=None):
    index = METHODS.index(code)
    return index if capacity is None else index + len(METHODS) * (capacity + 1)


def boundary_byte(size):
    """The size byte for a boundary size, as one of the table's sizes moved by -1 to +2."""
    for moved in (0, -1, 1, 2):
        if size - moved in BOUNDARY:
            return 0x80 | ((moved + 1) << 5) | BOUNDARY.index(size - moved)
    raise ValueError(size)


def value(v):
    """Body bytes that write v."""
    if -112 <= v <= 127:
        return bytes([v + 0x70])
    extremes = [INT_MIN, INT_MAX, INT_MIN + 1, INT_MAX - 1]
    if v in extremes:
        return bytes([0xF0 + extremes.index(v)])
    return b"\xf4" + struct.pack("<i", v)


def goto(position):
    return b"\xf6" + struct.pack("<H", position)


def routines_seed(code, size_byte, pattern, seed=0, body=b"", capacity=None):
    return bytes([method_byte(code, capacity), size_byte, pattern | (seed << 4)]) + body


def natural(code, values):
    return routines_seed(code, 0, EQUAL, body=b"".join(value(v) for v in values))


def routines_seeds():
    seeds = {}
    for code in METHODS:
        seeds[f"{code}_1025_any"] = routines_seed(code, boundary_byte(1025), ANY, 3)
        seeds[f"{code}_65_equal"] = routines_seed(code, boundary_byte(65), EQUAL)
        seeds[f"{code}_42_two_values"] = routines_seed(code, boundary_byte(42), TWO_VALUES, 5)
        seeds[f"{code}_33_extremes"] = routines_seed(code, boundary_byte(33), EXTREMES, 1)
        seeds[f"{code}_extremes"] = natural(
            code, [INT_MAX, INT_MIN, 0, -1, INT_MAX, INT_MIN + 1, 1, INT_MAX - 1, INT_MIN, 5])
        seeds[f"{code}_100_runs_of_3"] = routines_seed(code, boundary_byte(100), RUNS, 1)
        seeds[f"{code}_21_descending"] = routines_seed(code, boundary_byte(21), DESCENDING)
    # Every order of the left, middle and right elements, ties included, at the recursive
    # quicksort's three elements and at the iterative one's first partition (21 elements,
    # middle 10, the rest ascending from 0 over the pattern).
    orders = [(l, m, r) for l in (1, 2, 3) for m in (1, 2, 3) for r in (1, 2, 3)]
    for l, m, r in orders:
        seeds[f"qui_pivot_{l}{m}{r}"] = natural("qui", [l, m, r])
        body = goto(0) + value(5 * l) + goto(10) + value(5 * m) + goto(20) + value(5 * r)
        seeds[f"quio_pivot_{l}{m}{r}"] = routines_seed("quio", boundary_byte(21), ASCENDING,
                                                       body=body)
    for code in ("qui", "quio"):
        for size in (256, 4096):
            seeds[f"{code}_{size}_killer"] = routines_seed(code, boundary_byte(size), KILLER)
        seeds[f"{code}_1000_pipe"] = routines_seed(code, boundary_byte(1023), PIPE)
        # A duplicate of its neighbour at the middle of a range just past the cutoff.
        seeds[f"{code}_22_duplicate_at_middle"] = routines_seed(
            code, boundary_byte(22), ASCENDING, body=goto(10) + b"\xfc")
    seeds["quio_4096_stack_from_0"] = routines_seed("quio", boundary_byte(4096), PERMUTATION, 7,
                                                    capacity=0)
    seeds["quio_1025_stack_from_1"] = routines_seed("quio", boundary_byte(1025), VALLEY,
                                                    capacity=1)
    for code in ("hea", "heao"):
        # An even count leaves the last parent a single child: larger, equal and smaller
        # than the value sifted down.
        for size in (2, 8, 16, 64, 256):
            for name, pattern in (("ascending", ASCENDING), ("equal", EQUAL),
                                  ("pairs", PAIRS), ("smallest_last", SMALLEST_LAST)):
                seeds[f"{code}_{size}_{name}"] = routines_seed(code, boundary_byte(size), pattern)
        seeds[f"{code}_1024_valley"] = routines_seed(code, boundary_byte(1024), VALLEY)
        seeds[f"{code}_6_single_child_ties"] = natural(code, [3, 3, 3, 1, 1, 3])
    for code in ("mer", "mero"):
        # Equal keys across the run ends of every merge.
        for size, seed in ((65, 2), (129, 0), (1025, 5)):
            seeds[f"{code}_{size}_runs"] = routines_seed(code, boundary_byte(size), RUNS, seed)
        seeds[f"{code}_1025_sawtooth"] = routines_seed(code, boundary_byte(1025), SAWTOOTH, 14)
        seeds[f"{code}_4095_pairs"] = routines_seed(code, boundary_byte(4095), PAIRS)
        seeds[f"{code}_513_eight_values"] = routines_seed(code, boundary_byte(513),
                                                          EIGHT_VALUES, 9)
        seeds[f"{code}_ties_at_run_ends"] = natural(code, [2, 2, 1, 2, 1, 1, 2, 2, 1])
        # Powers of two: every pass pairs all its runs.
        for size in (64, 1024):
            seeds[f"{code}_{size}_any"] = routines_seed(code, boundary_byte(size), ANY, 6)
    return seeds


# A script seed ends with its two control bytes: arrays of up to 64 elements, no progress
# line, a log that never fails.
CONTROLS = b"\x00\xff"
HEADER = b"SortingInput.dat\n"
PIECE = 8191  # the most the driver reads of a line at once


def long_line_seeds():
    """A line of three or more pieces, then each kind of log entry: the later line numbers
    must count every piece."""
    long_lines = [
        b"10;sor;npr;qui" + b" " * (3 * PIECE),
        b"x" * (3 * PIECE + 7),
        b";" * (2 * PIECE) + b"5;inv;pri;heao" + b"y" * PIECE,
    ]
    followers = {
        "no_size": b"\n",
        "no_arrangement": b"10\n",
        "bad_arrangement": b"10;xyz;npr;qui\n",
        "no_print": b"10;sor\n",
        "bad_print": b"10;sor;xyz;qui\n",
        "no_method": b"10;sor;npr\n",
        "bad_method": b"10;sor;npr;xyz\n",
        "bad_size": b"0;sor;npr;qui\n",
        "too_large": b"99999;ran;npr;mer\n",
        "result": b"7;als;pri;mero\n",
    }
    seeds = {}
    for k, (name, follower) in enumerate(followers.items()):
        line = long_lines[k % len(long_lines)]
        seeds[f"long_line_then_{name}"] = HEADER + line + b"\n" + follower + CONTROLS
    return seeds


def write(directory, seeds):
    os.makedirs(directory, exist_ok=True)
    for name, data in seeds.items():
        with open(os.path.join(directory, name), "wb") as out:
            out.write(data)


if __name__ == "__main__":
    write(os.path.join(HERE, "routines_corpus"), routines_seeds())
    write(os.path.join(HERE, "corpus"), long_line_seeds())
