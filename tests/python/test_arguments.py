"""What sort, sorted, generate, line_seed and trace take, and what they refuse."""

import pydoc

import numpy as np
import pytest

import sortbench


def _read_only():
    array = np.arange(5, 0, -1, dtype=np.int32)
    array.flags.writeable = False
    return array


REFUSED = {
    "list": (lambda: [3, 1, 2], "not list"),
    "int64 array": (lambda: np.array([3, 1, 2]), "not int64"),
    "uint32 array": (lambda: np.array([3, 1, 2], dtype=np.uint32), "not uint32"),
    "big-endian int32": (lambda: np.array([3, 1, 2], dtype=">i4"), "numpy.int32"),
    "strided view": (lambda: np.arange(10, 0, -1, dtype=np.int32)[::2], "strided view"),
    "read-only array": (_read_only, "read-only"),
    "two dimensions": (lambda: np.zeros((2, 2), dtype=np.int32), "2 dimensions"),
}


@pytest.mark.parametrize("name", REFUSED)
def test_sort_refuses_what_it_would_have_to_copy(name):
    make, reason = REFUSED[name]
    values = make()
    before = np.array(values).copy()
    with pytest.raises(TypeError, match=reason) as refused:
        sortbench.sort("qui", values)
    assert "numpy.int32" in str(refused.value) and "sortbench.sorted_copy" in str(refused.value)
    np.testing.assert_array_equal(np.array(values), before)


@pytest.mark.parametrize("method", sortbench.METHODS)
def test_sort_sorts_the_callers_own_buffer(method):
    array = sortbench.generate("ran", 1000, seed=3)
    address = array.ctypes.data
    view = array[:]  # shares the buffer: sees the sort only if the sort used it
    sortbench.sort(method, array)
    assert array.ctypes.data == address
    np.testing.assert_array_equal(view, np.arange(1000))


@pytest.mark.parametrize("values", [[3, 1, 2], (3, 1, 2), range(3, 0, -1),
                                    np.array([3, 1, 2], dtype=np.int64),
                                    np.arange(6, 0, -1, dtype=np.int32)[1::2]])
def test_sorted_takes_any_sequence_of_32_bit_integers_and_leaves_it(values):
    before = list(values)
    result, counts = sortbench.sorted_copy("hea", values)
    assert result.dtype == np.int32 and result.tolist() == sorted(before)
    assert list(values) == before
    assert counts.comparisons > 0


@pytest.mark.parametrize("call,error,message", [
    (lambda: sortbench.sort("bubble", np.zeros(3, np.int32)), ValueError,
     ", ".join(sortbench.METHODS)),
    (lambda: sortbench.sort("qui", np.zeros(0, np.int32)), ValueError, "1 to 2147483647"),
    (lambda: sortbench.sorted_copy("qui", []), ValueError, "1 to 2147483647"),
    (lambda: sortbench.sorted_copy("qui", [2**31]), ValueError, "32-bit"),
    (lambda: sortbench.sorted_copy("qui", [1, 2**70]), ValueError, "32-bit"),
    (lambda: sortbench.sorted_copy("qui", [1, "2"]), TypeError, "integers"),
    (lambda: sortbench.sorted_copy("qui", [1.5]), TypeError, "integers"),
    (lambda: sortbench.generate("ran", 0), ValueError, "between 1 and 2147483647"),
    (lambda: sortbench.generate("ran", 2**31), ValueError, "between 1 and 2147483647"),
    (lambda: sortbench.generate("ran", 10.0), TypeError, "whole number"),
    (lambda: sortbench.generate("rnd", 10), ValueError, "sor, ran, als, inv"),
    (lambda: sortbench.generate("ran", 10, seed=-1), ValueError, "4294967295"),
    (lambda: sortbench.line_seed(2**32, 2), ValueError, "4294967295"),
    (lambda: sortbench.trace("qui", "ran"), TypeError, "n is missing"),
    (lambda: sortbench.trace("qui", [1], seed=3), TypeError, "arrangement"),
    (lambda: sortbench.run(3), TypeError, "text, bytes or a path"),
])
def test_errors_say_what_is_wrong(call, error, message):
    with pytest.raises(error, match=message):
        call()


def test_generate_gives_the_arrangements():
    np.testing.assert_array_equal(sortbench.generate("sor", 5), np.arange(5))
    np.testing.assert_array_equal(sortbench.generate("inv", 5), np.arange(4, -1, -1))
    random = sortbench.generate("ran", 1000, seed=9)
    np.testing.assert_array_equal(np.sort(random), np.arange(1000))
    np.testing.assert_array_equal(random, sortbench.generate("ran", 1000, seed=9))
    assert not np.array_equal(random, sortbench.generate("ran", 1000, seed=10))


def test_help_reads_as_a_reference():
    for name in sortbench.__all__:
        item = getattr(sortbench, name)
        if callable(item):
            assert item.__doc__ and len(item.__doc__) > 40, name
    text = pydoc.render_doc(sortbench, renderer=pydoc.plaintext)
    for name in ("sort(", "sorted_copy(", "generate(", "line_seed(", "trace(", "run(", "read_log("):
        assert name in text


@pytest.mark.parametrize("call,error,message", [
    (lambda: sortbench.sort("qui\0junk", np.zeros(3, np.int32)), ValueError, "unknown method"),
    (lambda: sortbench.sort(None, np.zeros(3, np.int32)), TypeError, "method must be a str"),
    (lambda: sortbench.sort("qui", np.zeros(3, np.int32), counted=None), TypeError,
     "counted must be True or False"),
    (lambda: sortbench.sort("qui", np.zeros(3, np.int32), counted="no"), TypeError,
     "counted must be True or False"),
    (lambda: sortbench.sort("qui", np.ma.array(np.arange(3, dtype=np.int32), mask=[1, 0, 0])),
     TypeError, "masked"),
    (lambda: sortbench.sorted_copy("qui", np.ma.array([3, 1, 2], mask=[1, 0, 0])), TypeError,
     "masked"),
    (lambda: sortbench.generate("ran\0x", 10), ValueError, "unknown arrangement"),
    (lambda: sortbench.generate(None, 10), TypeError, "arrangement must be a str"),
    (lambda: sortbench.read_log(None), TypeError, "log must be"),
])
def test_notebook_mistakes_get_a_clear_error(call, error, message):
    with pytest.raises(error, match=message) as raised:
        call()
    assert "incompatible function arguments" not in str(raised.value)


def test_star_import_leaves_the_builtin_sorted():
    scope = {}
    exec("from sortbench import *", scope)
    assert "sorted" not in scope and "sorted_copy" in scope
    assert sortbench.sorted is sortbench.sorted_copy


def test_records_are_values_a_notebook_can_keep():
    import inspect
    import pickle

    a = np.array([3, 1, 2], dtype=np.int32)
    result = sortbench.sort("qui", a)
    method, n, assignments, comparisons, seconds = result
    assert (method, n, assignments, comparisons) == ("qui", 3, 8, 17)
    assert pickle.loads(pickle.dumps(result)) == result
    assert sortbench.sort("mero", np.array([2, 1], np.int32), counted=False)[2:4] == (None, None)
    traced = sortbench.trace("mero", "ran", 50, seed=3)
    again = pickle.loads(pickle.dumps(traced))
    assert again == traced and again.to_json() == traced.to_json()
    assert traced != sortbench.trace("mero", "ran", 50, seed=4)
    for name in sortbench.__all__:
        item = getattr(sortbench, name)
        if callable(item):
            inspect.signature(item)
