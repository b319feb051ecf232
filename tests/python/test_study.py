"""sortbench.study: one table whatever runs it, interrupts that keep what is done, resuming."""

import concurrent.futures
import importlib
import os
import signal
import subprocess
import sys
import textwrap

import pandas as pd
import pytest

import sortbench

study_module = importlib.import_module("sortbench.study")
_real_batch = study_module._sort_batch

METHODS = ["qui", "heao", "mero"]
ARRANGEMENTS = ["ran", "als"]
SIZES = [1, 17, 300]
SEEDS = [7, 2**32 - 1, 0]


@pytest.fixture
def small_batches(monkeypatch):
    # Small studies would fit one batch; several make the workers share it out of order.
    monkeypatch.setattr(study_module, "_SMALLEST_BATCH", 2000)
    monkeypatch.setattr(study_module, "_LARGEST_BATCH", 2000)


@pytest.fixture(scope="module")
def reference():
    return sortbench.study(METHODS, ARRANGEMENTS, SIZES, SEEDS, workers=1, progress=False)


def test_rows_are_the_programs_log_for_each_seed(reference):
    script = study_module.script(METHODS, ARRANGEMENTS, SIZES)
    assert len(reference) == len(METHODS) * len(ARRANGEMENTS) * len(SIZES) * len(SEEDS)
    for seed in SEEDS:
        rows = reference[reference.seed == seed]
        log = sortbench.run(script, seed=seed)
        assert log.status == 0
        logged = [(r.line, r.method, r.arrangement, r.size, r.assignments, r.comparisons)
                  for r in log]
        assert logged == list(rows[["line", "method", "arrangement", "size", "assignments",
                                    "comparisons"]].itertuples(index=False, name=None))
        assert list(rows.line_seed) == [sortbench.line_seed(seed, line) for line in rows.line]
    assert reference.attrs["complete"] is True


def test_local_pool_gives_the_same_table(reference, small_batches):
    table = sortbench.study(METHODS, ARRANGEMENTS, SIZES, SEEDS, workers=4, progress=False)
    pd.testing.assert_frame_equal(table, reference)
    timed = sortbench.study(METHODS, ARRANGEMENTS, SIZES, SEEDS, workers=2, timed=True,
                            progress=False)
    pd.testing.assert_frame_equal(timed.drop(columns="seconds"), reference)
    assert (timed.seconds >= 0).all()


def test_dask_cluster_gives_the_same_table(reference, small_batches):
    distributed = pytest.importorskip("distributed")
    with distributed.LocalCluster(n_workers=2, threads_per_worker=1, processes=True,
                                  dashboard_address=None) as cluster, \
            distributed.Client(cluster) as client:
        table = sortbench.study(METHODS, ARRANGEMENTS, SIZES, SEEDS, client=client,
                                progress=False)
    pd.testing.assert_frame_equal(table, reference)


@pytest.mark.parametrize("arguments, error", [
    ((["qux"], ["ran"], [10], 2), ValueError),
    ((["qui"], ["rnd"], [10], 2), ValueError),
    (([], ["ran"], [10], 2), ValueError),
    ((["qui"], ["ran"], [0], 2), ValueError),
    ((["qui"], ["ran"], [10.5], 2), TypeError),
    ((["qui"], ["ran"], [10], [1, 1]), ValueError),
    ((["qui"], ["ran"], [10], [2**32]), ValueError),
    ((["qui"], ["ran"], [10], []), ValueError),
])
def test_wrong_arguments_are_refused(arguments, error):
    with pytest.raises(error):
        sortbench.study(*arguments, progress=False)


def test_workers_and_client_together_are_refused():
    with pytest.raises(ValueError, match="not both"):
        sortbench.study(["qui"], ["ran"], [10], 1, workers=2, client=object())


# Batch functions the pool's workers run in place of the real one (found by name, as pickle
# refers to functions); the marker file makes them misbehave once only.
def interrupting_batch(rows, timed):
    marker = os.environ["STUDY_TEST_MARKER"]
    if rows[0][1] == 5 and not os.path.exists(marker):
        open(marker, "w").close()
        os.kill(os.getppid(), signal.SIGINT)
    return _real_batch(rows, timed)


def dying_batch(rows, timed):
    marker = os.environ["STUDY_TEST_MARKER"]
    if rows[0][1] == 5 and not os.path.exists(marker):
        open(marker, "w").close()
        os._exit(9)
    return _real_batch(rows, timed)


class InterruptAfter:
    def __init__(self, sorts):
        self.left = sorts

    def __call__(self, rows, timed):
        if self.left == 0:
            raise KeyboardInterrupt
        self.left -= 1
        return _real_batch(rows, timed)


def test_interrupt_in_process_returns_the_rows_done_and_resume_finishes(
        reference, monkeypatch, tmp_path, capsys):
    monkeypatch.setattr(study_module, "_sort_batch", InterruptAfter(5))
    partial = sortbench.study(METHODS, ARRANGEMENTS, SIZES, SEEDS, workers=1, progress=False)
    assert partial.attrs["complete"] is False
    pd.testing.assert_frame_equal(partial, reference.iloc[:5])
    assert "5 of 54 rows done" in capsys.readouterr().err

    saved = tmp_path / "partial.csv"
    partial.to_csv(saved, index=False)
    ran = []
    monkeypatch.setattr(study_module, "_sort_batch",
                        lambda rows, timed: ran.extend(rows) or _real_batch(rows, timed))
    table = sortbench.study(METHODS, ARRANGEMENTS, SIZES, SEEDS, workers=1, progress=False,
                            resume=saved)
    pd.testing.assert_frame_equal(table, reference)
    assert table.attrs["complete"] is True
    assert len(ran) == len(reference) - 5  # nothing done twice


def test_interrupt_of_a_pool_keeps_whole_batches(reference, monkeypatch, tmp_path,
                                                 small_batches):
    monkeypatch.setenv("STUDY_TEST_MARKER", str(tmp_path / "interrupted"))
    monkeypatch.setattr(study_module, "_sort_batch", interrupting_batch)
    partial = sortbench.study(METHODS, ARRANGEMENTS, SIZES, SEEDS, workers=2, progress=False)
    assert partial.attrs["complete"] is False
    assert 0 < len(partial) < len(reference)
    merged = reference.merge(partial, how="inner")
    assert len(merged) == len(partial)  # every row returned is right
    table = sortbench.study(METHODS, ARRANGEMENTS, SIZES, SEEDS, workers=2, progress=False,
                            resume=partial)
    pd.testing.assert_frame_equal(table, reference)


def test_an_interrupt_while_batches_are_handed_out_keeps_those_that_ran(
        reference, monkeypatch, small_batches):
    # Ctrl-C once three batches are handed out and the first has run: its rows are kept.
    real_submit = concurrent.futures.ProcessPoolExecutor.submit
    handed = []

    def submit(pool, *args, **kwargs):
        if len(handed) == 3:
            handed[0].result()
            raise KeyboardInterrupt
        handed.append(real_submit(pool, *args, **kwargs))
        return handed[-1]

    monkeypatch.setattr(concurrent.futures.ProcessPoolExecutor, "submit", submit)
    partial = sortbench.study(METHODS, ARRANGEMENTS, SIZES, SEEDS, workers=2, progress=False)
    assert partial.attrs["complete"] is False
    assert 0 < len(partial) < len(reference)
    assert len(reference.merge(partial, how="inner")) == len(partial)


def test_a_dead_worker_loses_and_doubles_no_row(reference, monkeypatch, tmp_path,
                                                small_batches):
    monkeypatch.setenv("STUDY_TEST_MARKER", str(tmp_path / "died"))
    monkeypatch.setattr(study_module, "_sort_batch", dying_batch)
    table = sortbench.study(METHODS, ARRANGEMENTS, SIZES, SEEDS, workers=3, progress=False)
    assert (tmp_path / "died").exists()
    pd.testing.assert_frame_equal(table, reference)


def test_a_dead_dask_worker_loses_and_doubles_no_row(reference, monkeypatch, tmp_path,
                                                     small_batches):
    # One of two worker processes exits in the middle of a batch: the nanny starts another,
    # the scheduler runs the lost batch again, and the table is the one-worker table.
    distributed = pytest.importorskip("distributed")
    monkeypatch.setenv("STUDY_TEST_MARKER", str(tmp_path / "died"))
    monkeypatch.setattr(study_module, "_sort_batch", dying_batch)
    with distributed.LocalCluster(n_workers=2, threads_per_worker=1, processes=True,
                                  dashboard_address=None) as cluster, \
            distributed.Client(cluster) as client:
        table = sortbench.study(METHODS, ARRANGEMENTS, SIZES, SEEDS, client=client,
                                progress=False)
    assert (tmp_path / "died").exists()
    pd.testing.assert_frame_equal(table, reference)
    assert table.attrs["complete"] is True


@pytest.mark.skipif(os.environ.get("SORTBENCH_SANITIZED") == "1",
                    reason="the sanitizers' allocator reserves more than any limit leaves")
def test_a_study_sorts_within_the_array_and_one_scratch_block():
    # Room for two arrays of 2^23 elements and 16 MiB besides, not for three: the study's
    # sorts fit (mero's run buffer and mer's scratch beside the array), a sort that copies
    # the array first, as sort on a generated array does for mero, does not.
    finished = subprocess.run([sys.executable, "-c", textwrap.dedent("""
        import resource
        import pandas, sortbench
        n = 2**23
        size = int(open("/proc/self/statm").read().split()[0]) * resource.getpagesize()
        resource.setrlimit(resource.RLIMIT_AS,
                           (size + 2 * 4 * n + 16 * 2**20, resource.RLIM_INFINITY))
        table = sortbench.study(["mero", "mer", "qui"], ["ran"], [n], [3], workers=1,
                                progress=False)
        print(len(table), table.attrs["complete"])
        try:
            sortbench.sort("mero", sortbench.generate("ran", n, seed=3))
            print("copy sorted")
        except MemoryError:
            print("copy refused")
        """)], capture_output=True, text=True, timeout=240)
    assert finished.stdout.split() == ["3", "True", "copy", "refused"], finished.stderr[-3000:]


def test_resume_refuses_a_table_of_another_study(reference):
    other = reference.copy()
    other.loc[3, "method"] = "qui" if other.loc[3, "method"] != "qui" else "mero"
    with pytest.raises(ValueError, match="another study"):
        sortbench.study(METHODS, ARRANGEMENTS, SIZES, SEEDS, workers=1, resume=other)
    with pytest.raises(ValueError, match="twice"):
        sortbench.study(METHODS, ARRANGEMENTS, SIZES, SEEDS, workers=1,
                        resume=pd.concat([reference.iloc[:2], reference.iloc[:1]]))
    with pytest.raises(ValueError, match="seconds"):
        sortbench.study(METHODS, ARRANGEMENTS, SIZES, SEEDS, workers=1, timed=True,
                        resume=reference)


def test_progress_bar_counts_the_sorts(capsys):
    pytest.importorskip("tqdm")
    sortbench.study(["qui"], ["ran"], [10, 20], 3, workers=1, progress=True)
    assert "6/6" in capsys.readouterr().err


def test_the_study_notebook_runs(tmp_path, monkeypatch):
    nbformat = pytest.importorskip("nbformat")
    nbclient = pytest.importorskip("nbclient")
    pytest.importorskip("ipykernel")
    import json
    import pathlib
    import sys

    # A kernel of this interpreter: the python3 first on PATH may lack NumPy and the module.
    kernel = tmp_path / "kernels" / "python3"
    kernel.mkdir(parents=True)
    (kernel / "kernel.json").write_text(json.dumps({
        "argv": [sys.executable, "-m", "ipykernel_launcher", "-f", "{connection_file}"],
        "display_name": "Python 3", "language": "python"}))
    monkeypatch.setenv("JUPYTER_PATH", str(tmp_path))
    monkeypatch.setenv("MPLBACKEND", "module://matplotlib_inline.backend_inline")
    path = pathlib.Path(__file__).resolve().parents[2] / "examples" / "notebooks" / "study.ipynb"
    notebook = nbformat.read(path, as_version=4)
    nbclient.NotebookClient(notebook, timeout=120, kernel_name="python3",
                            resources={"metadata": {"path": str(tmp_path)}}).execute()
    outputs = [o for cell in notebook.cells if cell.cell_type == "code" for o in cell.outputs]
    assert not [o for o in outputs if o.output_type == "error"]
    assert any("image/png" in o.get("data", {}) for o in outputs)
