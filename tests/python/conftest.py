"""Shared by the module's tests: the programs they compare with, and running them."""

import os
import pathlib
import subprocess

import pytest
from sortbench_report import logformat

REPO = pathlib.Path(__file__).resolve().parents[2]


def _program(variable):
    path = os.environ.get(variable)
    if not path:
        pytest.skip(f"{variable} is not set (ctest sets it)")
    return path


@pytest.fixture(scope="session")
def sortbench_program():
    return _program("SORTBENCH_BINARY")


@pytest.fixture(scope="session")
def trace_program():
    return _program("SORTBENCH_TRACE")


def run_program(program, directory, script, seed):
    """Runs sortbench on script in directory; returns (status, log text, console text)."""
    (directory / "in.txt").write_bytes(script.encode() if isinstance(script, str) else script)
    finished = subprocess.run([program, "--seed", str(seed)], cwd=directory,
                              capture_output=True, timeout=240)
    return finished.returncode, (directory / "log.txt").read_text(), finished.stdout.decode()


mask_times = logformat.mask_times
