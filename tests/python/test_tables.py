"""The methods' table the Python side reads (methods.json) against the program's own: the
module's registry and what sortbench-trace writes, so that neither can drift from the other."""

import json
import subprocess

import pytest

import sortbench
from conftest import REPO
from sortbench_report import labels
from sortbench_report.models import trace as trace_model

TABLE = json.loads((REPO / "tools" / "sortbench_report" / "methods.json").read_text())["methods"]
CODES = [row["code"] for row in TABLE]


def test_python_tables_equal_the_programs():
    assert [(m.code, m.label, m.title, m.name, m.routine, m.storage, list(m.rules))
            for m in labels.METHOD_TABLE] == [
        (r["code"], r["label"], r["title"], r["name"], r["routine"], r["storage"], r["rules"])
        for r in TABLE]
    assert labels.METHOD_CODES == {r["label"]: r["code"] for r in TABLE}
    assert list(trace_model.METHODS) == CODES
    assert trace_model.METHOD_RULES == {r["code"]: set(r["rules"]) for r in TABLE}
    # The module's registry is the program's: its labels carry the log's ';'.
    assert sortbench._core.methods() == [(r["code"], r["title"], r["label"] + ";") for r in TABLE]
    assert list(sortbench.METHODS) == CODES
    assert {rule for r in TABLE for rule in r["rules"]} <= set(sortbench._core.names()["rule"])


@pytest.mark.parametrize("row", TABLE, ids=CODES)
def test_traces_follow_the_listed_rules(row, trace_program):
    # Sizes on both sides of quio's selection cutoff and of a few merge passes, every
    # arrangement: together they take each rule the routine has.
    seen = set()
    for arrangement in sortbench.ARRANGEMENTS:
        for size in (1, 2, 7, 33, 100):
            done = subprocess.run([trace_program, row["code"], arrangement, str(size),
                                   "--seed", "5"], capture_output=True, timeout=60, check=True)
            traced = json.loads(done.stdout)
            assert (traced["method"], traced["methodLabel"]) == (row["code"], row["label"])
            rules = {e["rule"] for e in traced["events"] if "rule" in e}
            assert rules <= set(row["rules"]), (arrangement, size)
            seen |= rules
    assert seen == set(row["rules"])
