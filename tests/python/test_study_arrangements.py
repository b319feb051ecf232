"""The studies' arrangements, shu and fewK: made by the module, sorted by study, traced by
name, refused by a script and by study's script()."""

import json
import os
import pickle
import subprocess

import numpy as np
import pytest

import sortbench

study_module = __import__("importlib").import_module("sortbench.study")


def test_shuffle_is_a_permutation_and_few_values_follow_it():
    for n in (1, 2, 1000):
        shuffled = sortbench.generate("shu", n, seed=11)
        assert shuffled.dtype == np.int32
        assert sorted(shuffled.tolist()) == list(range(n))
        for k in (1, 3, n, 10**9):
            few = sortbench.generate(f"few{k}", n, seed=11)
            assert (few == (shuffled.astype(np.int64) * k) // n).all(), (n, k)
    few = sortbench.generate("few4", 1000, seed=3)
    assert np.bincount(few).tolist() == [250] * 4
    assert not (np.diff(few) >= 0).all()


@pytest.mark.parametrize("code", ["few", "few0", "few04", "shu1", "Shu", "few 4"])
def test_unknown_codes_name_every_arrangement(code):
    with pytest.raises(ValueError, match=r"sor, ran, als, inv, shu or fewK"):
        sortbench.generate(code, 10, seed=1)
    with pytest.raises(ValueError, match=r"shu or fewK"):
        sortbench.study(["qui"], [code], [10], 1, progress=False)


def test_a_script_still_knows_only_its_four():
    log = sortbench.run("SortingInput.dat\n10;shu;npr;qui\n10;few4;npr;qui\n10;ran;npr;qui\n",
                        seed=1)
    assert [e.text for e in log[:2]] == [
        f'Line Invalid: {line}; error: "{code}"; Expected type of array in second argument!'
        for line, code in ((2, "shu"), (3, "few4"))]
    assert log[2].arrangement == "ran"
    with pytest.raises(ValueError, match="a script cannot ask for few4, shu"):
        study_module.script(["qui"], ["ran", "shu", "few4"], [10])


def test_study_sorts_the_arrays_generate_makes():
    table = sortbench.study(["mer", "hea"], ["shu", "few2"], [50], [5, 6], workers=2,
                            progress=False)
    assert list(table.arrangement.unique()) == ["shu", "few2"]
    for row in table.itertuples():
        array = sortbench.generate(row.arrangement, row.size, seed=row.line_seed)
        result = sortbench.sort(row.method, array)
        assert (result.assignments, result.comparisons) == (row.assignments, row.comparisons)


def test_sortbench_trace_takes_them():
    trace = os.environ.get("SORTBENCH_TRACE")
    if not trace:
        pytest.skip("SORTBENCH_TRACE is not set")
    out = subprocess.run([trace, "mer", "few3", "12", "--seed", "9"], capture_output=True,
                         text=True, check=True).stdout
    record = json.loads(out)
    assert (record["arrangement"], record["arrangementLabel"], record["seed"]) == (
        "few3", "Few values", 9)
    assert record["input"] == sortbench.generate("few3", 12, seed=9).tolist()
    refused = subprocess.run([trace, "mer", "few0", "12"], capture_output=True, text=True)
    assert refused.returncode != 0
    assert refused.stderr.startswith('sortbench-trace: unknown arrangement "few0"\n')


@pytest.mark.parametrize("method, code, n", [("qui", "shu", 40), ("mero", "few3", 33),
                                             ("heao", "few1", 5)])
def test_trace_takes_them_by_name(method, code, n):
    named = sortbench.trace(method, code, n, seed=21)
    given = sortbench.trace(method, sortbench.generate(code, n, seed=21))
    assert (named.arrangement, named.seed) == (code, 21)
    for field in ("input", "output", "events"):
        np.testing.assert_array_equal(getattr(named, field), getattr(given, field))
    assert named == pickle.loads(pickle.dumps(named))
    trace = os.environ.get("SORTBENCH_TRACE")
    if trace:
        out = subprocess.run([trace, method, code, str(n), "--seed", "21"], capture_output=True,
                             text=True, check=True).stdout
        assert named.to_json() == out
