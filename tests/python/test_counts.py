"""The counts and arrays of every method, against the program's log and the documented counts."""

import numpy as np
import pytest

import sortbench
from conftest import run_program

SEED = 20261225
SIZES = (1, 2, 3, 21, 22, 100, 1000, 4097)


def test_counts_and_arrays_equal_the_programs(sortbench_program, tmp_path):
    # Every method on every arrangement, echoed where small, so the console shows the arrays.
    lines = [f"{n};{arrangement};{'pri' if n <= 22 else 'npr'};{method}"
             for n in SIZES for arrangement in sortbench.ARRANGEMENTS
             for method in sortbench.METHODS]
    status, log, console = run_program(sortbench_program, tmp_path,
                                       "SortingInput.dat\n" + "\n".join(lines) + "\n", SEED)
    assert status == 0, log
    entries = sortbench.read_log(log)
    assert len(entries) == len(lines)
    # The echo shows each pri line's array before and after the sort.
    rows = [part.split("\n", 1)[0] for part in console.split("Array:\n")[1:]]
    echoed = iter(np.array([int(v) for v in row.split(" - ") if v.strip()], dtype=np.int32)
                  for row in rows)
    for entry, request in zip(entries, lines):
        assert isinstance(entry, sortbench.Result), entry
        size, arrangement, _, method = request.split(";")
        assert (entry.size, entry.arrangement, entry.method) == (int(size), arrangement, method)
        array = sortbench.generate(entry.arrangement, entry.size,
                                   seed=sortbench.line_seed(SEED, entry.line))
        original = array.copy()
        counts = sortbench.sort(entry.method, array)
        assert (counts.assignments, counts.comparisons) == (entry.assignments,
                                                            entry.comparisons), request
        np.testing.assert_array_equal(array, np.sort(original))
        if ";pri;" in request:
            np.testing.assert_array_equal(next(echoed), original)
            np.testing.assert_array_equal(next(echoed), array)


# The counts each routine's rules give, by hand, for small inputs with and without ties.
SOR22 = [0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 14, 16, 17, 18, 19, 20, 21]
DOCUMENTED = {
    "qui": [([5], (4, 8)), ([2, 1], (4, 8)), ([1, 2], (4, 9)), ([3, 1, 2], (8, 17)),
            ([1, 2, 3], (4, 10)), ([3, 2, 1], (7, 8)), ([4, 4, 4, 4], (15, 24)),
            (list(range(10)), (24, 67)), (list(range(9, -1, -1)), (40, 68)), (SOR22, (56, 173))],
    "quio": [([5], (0, 0)), ([2, 1], (3, 1)), ([3, 1, 2], (6, 3)), (list(range(10)), (27, 45)),
             (list(range(9, -1, -1)), (27, 45)), (list(range(25)), (70, 164)),
             (list(range(24, -1, -1)), (106, 140)), (SOR22, (61, 129))],
    "hea": [([5], (7, 0)), ([2, 1], (14, 1)), ([1, 2], (15, 1)), ([3, 1, 2], (19, 3)),
            ([1, 2, 3], (21, 3)), ([3, 2, 1], (20, 3)), ([4, 4, 4, 4], (26, 6)),
            (list(range(10)), (83, 41)), (list(range(9, -1, -1)), (74, 35))],
    "mer": [([5], (0, 0)), ([2, 1], (4, 1)), ([3, 1, 2], (10, 3)), ([3, 2, 1], (10, 2)),
            ([4, 4, 4, 4], (16, 4)), (list(range(10)), (68, 19)),
            (list(range(9, -1, -1)), (68, 15))],
    "mero": [([5], (0, 0)), ([2, 1], (2, 1)), ([3, 1, 2], (6, 3)), ([3, 2, 1], (6, 2)),
             ([4, 4, 4, 4], (8, 4)), (list(range(10)), (40, 21)),
             (list(range(9, -1, -1)), (40, 15))],
}
DOCUMENTED["heao"] = DOCUMENTED["hea"]


def test_every_method_has_documented_counts():
    assert sorted(DOCUMENTED) == sorted(sortbench.METHODS)


@pytest.mark.parametrize("method,values,expected",
                         [(m, v, e) for m, cases in DOCUMENTED.items() for v, e in cases])
def test_documented_counts(method, values, expected):
    result, counts = sortbench.sorted_copy(method, values)
    assert (counts.assignments, counts.comparisons) == expected
    assert result.tolist() == sorted(values)


@pytest.mark.parametrize("method", sortbench.METHODS)
def test_forms_agree_on_arrays_with_ties(method):
    # Few distinct values, negatives and the extremes: the counted, uncounted and traced forms
    # are separate instances of one body, so they must leave the same array and the counted
    # form must count what the trace records.
    rng = np.random.default_rng(7)
    for n in (2, 20, 21, 64, 1000):
        values = rng.choice(np.array([-2**31, -1, 0, 0, 3, 2**31 - 1], dtype=np.int32), n)
        counted, counts = sortbench.sorted_copy(method, values)
        uncounted, nothing = sortbench.sorted_copy(method, values, counted=False)
        traced = sortbench.trace(method, values)
        np.testing.assert_array_equal(counted, np.sort(values))
        np.testing.assert_array_equal(uncounted, counted)
        np.testing.assert_array_equal(traced.output, counted)
        assert (counts.assignments, counts.comparisons) == (traced.assignments,
                                                            traced.comparisons)
        assert nothing.assignments is None and nothing.comparisons is None
