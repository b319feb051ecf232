"""The study report: its theory, the top-down mergesort's mean against its exact average, and
sortbench-report study on a saved table."""

import itertools
import json
import os
import subprocess

import numpy as np
import pytest

import sortbench
from sortbench_report.models import study as model
from sortbench_report.study_report import report

REPORT = os.path.join(os.path.dirname(os.environ.get("SORTBENCH_BINARY", "")),
                      "sortbench-report")


def test_exact_mergesort_average_is_the_mean_over_every_permutation():
    # Odd sizes too: the halves differ there, which a powers-of-two formula would miss.
    for n in range(1, 8):
        total = 0
        perms = list(itertools.permutations(range(n)))
        for p in perms:
            total += sortbench.sort("mer", np.array(p, dtype=np.int32)).comparisons
        assert model.mergesort_average(n) == pytest.approx(total / len(perms), rel=1e-12), n


@pytest.fixture(scope="module")
def thousand():
    return sortbench.study(["mer", "qui"], ["shu", "ran"], [1000], 500, workers=4,
                           progress=False)


def test_mergesort_mean_on_the_shuffle_meets_the_exact_average(thousand):
    r = report(thousand)
    cell = r.cell("mer", "shu", 1000)
    spread = cell.counts["comparisons"]
    exact = model.mergesort_average(1000)
    assert spread.count == 500
    assert spread.low <= exact <= spread.high
    assert "lies within" in cell.verdict
    # ran's arrays are not uniform: their mean sits well below, and the report says by how much.
    biased = r.cell("mer", "ran", 1000)
    assert biased.counts["comparisons"].high < exact
    move = biased.counts["comparisons"].mean - exact
    assert f"{move:+.1f}" in biased.verdict and "non-uniformity" in biased.verdict
    assert [t.name for t in r.cell("qui", "shu", 1000).comparisons] == ["log2(n!)",
                                                                         "(12/7) n ln n"]
    text = r.text()
    assert "shu, 1000 elements" in text and "exact average 8707.2" in text


def test_command_line_report_and_its_refusals(thousand, tmp_path):
    if not os.path.exists(REPORT):
        pytest.skip("no sortbench-report beside SORTBENCH_BINARY")
    table = tmp_path / "table.csv"
    thousand.to_csv(table, index=False)
    out = subprocess.run([REPORT, "study", str(table), "--json", str(tmp_path / "r.json"),
                          "--markdown", str(tmp_path / "r.md"), "--plot",
                          str(tmp_path / "r.png")], capture_output=True, text=True)
    assert (out.returncode, out.stderr) == (0, "")
    assert out.stdout == report(thousand, str(table)).text()
    data = json.loads((tmp_path / "r.json").read_text())
    cells = {(c["method"], c["arrangement"]): c for c in data["cells"]}
    low, high = cells[("mer", "shu")]["comparisons"]["interval"]
    assert low <= model.mergesort_average(1000) <= high
    assert "| mer | comparisons | 500 |" in (tmp_path / "r.md").read_text()
    assert (tmp_path / "r.png").read_bytes()[:4] == b"\x89PNG"

    bad = tmp_path / "bad.csv"
    bad.write_text("method,size\nqui,10\n")
    empty = tmp_path / "empty.csv"
    thousand.head(0).to_csv(empty, index=False)
    cases = [
        ([str(bad)], 2, "lacks the columns arrangement, seed, assignments, comparisons"),
        ([str(empty)], 1, "has no rows"),
        ([str(table), "--plot", str(tmp_path / "r.gif")], 2, "must end in .png or .svg"),
        ([str(tmp_path / "none.csv")], 2, "none.csv"),
    ]
    for arguments, status, message in cases:
        got = subprocess.run([REPORT, "study"] + arguments, capture_output=True, text=True)
        assert got.returncode == status, (arguments, got.stderr)
        assert got.stderr.count("\n") == 1 and message in got.stderr, got.stderr
        assert "Traceback" not in got.stderr
