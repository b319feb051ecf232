"""trace: its events, and its JSON against sortbench-trace's, byte for byte."""

import subprocess

import numpy as np
import pytest

import sortbench

VALUES = [5, -3, 5, 0, 2147483647, -2147483648, 5, 1, 1, 9, 0, 4, 4, 7, 3, 8, 2, 6, 5, 1, 0, 2]


def traced_by_program(program, *arguments):
    finished = subprocess.run([program, *arguments], capture_output=True, timeout=60)
    assert finished.returncode == 0, finished.stderr
    return finished.stdout.decode()


@pytest.mark.parametrize("method", sortbench.METHODS)
def test_json_equals_the_tracers(trace_program, method):
    typed = sortbench.trace(method, VALUES)
    assert typed.to_json() == traced_by_program(
        trace_program, method, "--values", ",".join(map(str, VALUES)))
    for arrangement in sortbench.ARRANGEMENTS:
        drawn = sortbench.trace(method, arrangement, 33, seed=41)
        assert drawn.to_json() == traced_by_program(
            trace_program, method, arrangement, "33", "--seed", "41"), arrangement


def test_events_hold_the_steps_counted():
    values = [3, 1, 2]
    traced = sortbench.trace("qui", values)
    _, counts = sortbench.sorted_copy("qui", values)
    kinds = traced.events["kind"]
    assert (kinds == "assignment").sum() == traced.assignments == counts.assignments
    assert (kinds == "comparison").sum() == traced.comparisons == counts.comparisons
    assert kinds[0] == "partition" and tuple(traced.events["span"][0]) == (0, 2, 2)
    compared = traced.events[kinds == "comparison"]
    assert set(compared["op"]) <= {"<", ">", ">="}
    assert np.all(compared["outcome"] == np.where(
        compared["op"] == "<", compared["first_value"] < compared["second_value"],
        np.where(compared["op"] == ">", compared["first_value"] > compared["second_value"],
                 compared["first_value"] >= compared["second_value"])))
    np.testing.assert_array_equal(traced.input, values)
    np.testing.assert_array_equal(traced.output, [1, 2, 3])
