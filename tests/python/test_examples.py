"""The worked examples run, on settings small enough for a test."""

import os
import subprocess
import sys

from conftest import REPO

EXAMPLES = REPO / "examples" / "python"


def run_example(name, *arguments, cwd):
    finished = subprocess.run([sys.executable, str(EXAMPLES / name), *arguments], cwd=cwd,
                              capture_output=True, text=True, timeout=120,
                              env={**os.environ, "MPLBACKEND": "Agg"})
    assert finished.returncode == 0 and "Traceback" not in finished.stderr, finished.stderr
    return finished.stdout


def test_comparisons_against_log2_factorial(tmp_path):
    out = run_example("comparisons.py", "--seeds", "3", "--largest", "1000", "--output",
                      "figure.png", cwd=tmp_path)
    assert (tmp_path / "figure.png").stat().st_size > 0
    rows = [line.split() for line in out.splitlines() if line.split()[0] in ("100", "1000")]
    assert len(rows) == 2 and all(len(row) == 8 for row in rows)
    # Mergesorts come close to the bound; none goes below it on average.
    for row in rows:
        bound = float(row[-1])
        assert all(float(value) > bound * 0.95 for value in row[1:-1])


def test_median_of_three_killer(tmp_path):
    out = run_example("killer.py", "--sizes", "400", cwd=tmp_path)
    ratios = {row[1]: float(row[4]) for row in (line.split() for line in out.splitlines())
              if row and row[0] == "400"}
    assert ratios["qui"] > 5 and ratios["quio"] > 5
    assert max(ratios[m] for m in ("hea", "heao", "mer", "mero")) < 1.5
