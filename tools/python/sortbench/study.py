"""Many seeded sorts as one table: sortbench.study.

A study is the script of every (method, arrangement, size) in that order, run once per seed
as sortbench --seed SEED would run it: row r of a seed's script is its line r + 2 (the header
is line 1), and its array is generate(arrangement, size, seed=line_seed(SEED, line)). So a
row's numbers do not depend on where or in which order it ran, and each seed's rows equal the
log of that script under --seed SEED.
"""

import concurrent.futures as _futures
import itertools as _itertools
import math as _math
import multiprocessing as _multiprocessing
import os as _os
import signal as _signal
import sys as _sys
import uuid as _uuid

from . import _core

#: The table's columns, in order; "seconds" follows when the study is timed.
COLUMNS = ("method", "arrangement", "size", "seed", "line", "line_seed", "assignments",
           "comparisons")

# A sort's fixed cost (the call, making the array) in the units of _cost: about a
# microsecond against a few nanoseconds per n log2 n.
_CALL_COST = 500
# A batch is sized to be at least this much work, so that handing it to a worker (pickling,
# a round trip) stays a small part of it, and at most the larger, so that an interrupt or a
# lost worker costs little and the work spreads over the workers.
_SMALLEST_BATCH = 1 << 20
_LARGEST_BATCH = 1 << 25
# Batches per worker, when the study is large enough: keeps every worker busy to the end.
_BATCHES_PER_WORKER = 8


def _cost(size):
    return size * max(1.0, _math.log2(size)) + _CALL_COST


def arrangement_code(value):
    """value if generate makes it: one of the script's four, shu or fewK (K from 1 to
    2147483647, no leading zeros); TypeError for no str, ValueError naming them all else."""
    from . import ARRANGEMENTS, _code

    if isinstance(value, str) and value not in ARRANGEMENTS and _core.find_study(value):
        return value
    try:
        return _code(value, "arrangement", ARRANGEMENTS)
    except ValueError:
        raise ValueError(f"unknown arrangement {value!r}: expected one of "
                         f"{', '.join(ARRANGEMENTS)}, shu or fewK (K from 1 to 2147483647, "
                         f"e.g. few4)") from None


def generate_any(arrangement, n, seed):
    """The array of a checked arrangement code: the script's generators or the studies'."""
    from . import ARRANGEMENTS

    if arrangement in ARRANGEMENTS:
        return _core.generate(arrangement, n, seed)
    return _core.generate_study(arrangement, n, seed)


def _sort_batch(rows, timed):
    """Runs rows (seed, line, method, arrangement, size) in a worker; returns their counts.

    Each array is made and sorted inside the module, in a block the routine may keep or
    release: no NumPy copy of it exists, so a sort holds the array and one scratch block.
    The allocator's thresholds are fixed as the program fixes them, so that the top-down
    mergesort's freed smaller scratch does not stay resident beside its largest."""
    _core.fix_allocator_thresholds()
    out = []
    for seed, line, method, arrangement, size in rows:
        assignments, comparisons, seconds = _core.sort_generated(
            method, arrangement, size, _core.line_seed(seed, line))
        out.append((assignments, comparisons, seconds if timed else None))
    return out


def _ignore_interrupts():
    # The terminal's Ctrl-C reaches the whole process group: the workers finish their batch
    # and the study, which owns the interrupt, stops handing out more.
    _signal.signal(_signal.SIGINT, _signal.SIG_IGN)


def _codes(values, known, what, check=None):
    values = [values] if isinstance(values, str) else list(values)
    if not values:
        raise ValueError(f"{what} must name at least one; choose from {', '.join(known)}")
    for value in values:
        if check is not None:
            check(value)
        elif value not in known:
            raise ValueError(f"unknown {what[:-1]} {value!r}; choose from {', '.join(known)}")
    return values


def _numbers(values, what, low, high):
    from . import _LARGEST_SEED, _whole_number

    if isinstance(values, int) and what == "seeds":
        values = range(_whole_number(values, "seeds", 0, _LARGEST_SEED + 1))
    elif isinstance(values, int):
        values = [values]
    numbers = [_whole_number(v, what[:-1], low, high) for v in values]
    if not numbers:
        raise ValueError(f"{what} must hold at least one")
    if len(set(numbers)) != len(numbers):
        raise ValueError(f"{what} must not repeat a value")
    return numbers


def plan(methods, arrangements, sizes, seeds):
    """The study's rows, without their counts: (seed, line, method, arrangement, size)."""
    from . import ARRANGEMENTS, METHODS, _LARGEST_SEED, _LARGEST_SIZE

    methods = _codes(methods, METHODS, "methods")
    arrangements = _codes(arrangements, ARRANGEMENTS, "arrangements", arrangement_code)
    sizes = _numbers(sizes, "sizes", 1, _LARGEST_SIZE)
    seeds = _numbers(seeds, "seeds", 0, _LARGEST_SEED)
    script = list(_itertools.product(methods, arrangements, sizes))
    return [(seed, k + 2, m, a, n) for seed in seeds for k, (m, a, n) in enumerate(script)]


def script(methods, arrangements, sizes):
    """The in.txt whose run under sortbench --seed SEED gives the study's rows for SEED.

    Only for the script's four arrangements: shu and fewK are not a script's (ValueError)."""
    from . import ARRANGEMENTS

    rows = plan(methods, arrangements, sizes, [0])
    others = sorted({a for _, _, _, a, _ in rows if a not in ARRANGEMENTS})
    if others:
        raise ValueError(f"a script cannot ask for {', '.join(others)}: its arrangements are "
                         f"{', '.join(ARRANGEMENTS)}")
    return "SortingInput.dat\n" + "".join(f"{n};{a};npr;{m}\n" for _, _, m, a, n in rows)


def _batches(rows, workers):
    total = sum(_cost(row[4]) for _, row in rows)
    budget = min(_LARGEST_BATCH, max(_SMALLEST_BATCH, total / (workers * _BATCHES_PER_WORKER)))
    batch, spent = [], 0.0
    for item in rows:
        batch.append(item)
        spent += _cost(item[1][4])
        if spent >= budget:
            yield batch
            batch, spent = [], 0.0
    if batch:
        yield batch


def _default_workers():
    try:
        return len(_os.sched_getaffinity(0))
    except (AttributeError, OSError):
        return _os.cpu_count() or 1


def _progress_bar(progress, total, done):
    if progress is False:
        return None
    if progress is None:
        in_kernel = "ipykernel" in _sys.modules
        if not in_kernel and not (_sys.stderr is not None and _sys.stderr.isatty()):
            return None
    try:
        from tqdm.auto import tqdm
    except ImportError:
        if progress:
            raise ImportError("progress=True needs tqdm (Debian's python3-tqdm)") from None
        return None
    return tqdm(total=total, initial=done, unit="sort", desc="study", smoothing=0.05)


def _resumed(resume, rows, timed):
    """{(seed, line): counts} of the saved table's rows, checked against the study's plan."""
    import pandas as pd

    if resume is None:
        return {}
    if not isinstance(resume, pd.DataFrame):
        path = _os.fspath(resume)
        resume = pd.read_pickle(path) if path.endswith((".pkl", ".pickle")) else pd.read_csv(path)
    needed = list(COLUMNS) + (["seconds"] if timed else [])
    missing = [c for c in needed if c not in resume.columns]
    if missing:
        raise ValueError(f"the saved table lacks the columns {', '.join(missing)}")
    planned = {(seed, line): (m, a, n) for seed, line, m, a, n in rows}
    done = {}
    for record in resume[needed].itertuples(index=False):
        key = (int(record.seed), int(record.line))
        what = (str(record.method), str(record.arrangement), int(record.size))
        if planned.get(key) != what:
            raise ValueError(
                f"the saved table is of another study: its row for seed {key[0]}, line {key[1]} "
                f"is {' '.join(map(str, what))}")
        if key in done:
            raise ValueError(f"the saved table holds seed {key[0]}, line {key[1]} twice")
        done[key] = (int(record.assignments), int(record.comparisons),
                     float(record.seconds) if timed else None)
    return done


def _table(rows, counts, timed, complete):
    import pandas as pd

    records = []
    for seed, line, m, a, n in rows:
        got = counts.get((seed, line))
        if got is None:
            continue
        record = [m, a, n, seed, line, _core.line_seed(seed, line), got[0], got[1]]
        if timed:
            record.append(got[2])
        records.append(record)
    columns = list(COLUMNS) + (["seconds"] if timed else [])
    table = pd.DataFrame.from_records(records, columns=columns)
    for column in ("size", "seed", "line", "line_seed", "assignments", "comparisons"):
        table[column] = table[column].astype("int64")
    table.attrs["complete"] = complete
    table.attrs["missing"] = len(rows) - len(table)
    return table


def _run_here(todo, timed, counts, bar):
    for key, row in todo:
        counts[key] = _sort_batch([row], timed)[0]
        if bar is not None:
            bar.update(1)


def _collect(batch, results, counts, bar):
    for (key, _), got in zip(batch, results):
        counts[key] = got
    if bar is not None:
        bar.update(len(batch))


def _harvest(futures, counts, bar):
    """Takes the rows of every batch that finished and is not taken yet."""
    for future, batch in futures.items():
        if (future.done() and not future.cancelled() and future.exception() is None
                and batch[0][0] not in counts):
            _collect(batch, future.result(), counts, bar)


def _run_pool(todo, timed, workers, counts, bar):
    batches = list(_batches(todo, workers))
    # fork: a script without a __main__ guard works, and a worker starts in a millisecond.
    context = _multiprocessing.get_context("fork")
    retries = 3
    while batches:
        pool = _futures.ProcessPoolExecutor(workers, mp_context=context,
                                            initializer=_ignore_interrupts)
        futures = {}
        try:
            # One by one into futures: an interrupt while the later ones are handed out keeps
            # the batches that already ran.
            for b in batches:
                futures[pool.submit(_sort_batch, [row for _, row in b], timed)] = b
            for future in _futures.as_completed(futures):
                _collect(futures[future], future.result(), counts, bar)
            batches = []
        except _futures.process.BrokenProcessPool:
            # A worker died (killed, out of memory): the batches not finished run again on a
            # fresh pool, so that no row is lost or doubled.
            _harvest(futures, counts, bar)
            batches = [b for b in batches if b[0][0] not in counts]
            retries -= 1
            if retries < 0:
                raise RuntimeError("the study's workers died four times; giving up") from None
        except KeyboardInterrupt:
            # Running batches finish (their workers ignore the interrupt) and are kept.
            pool.shutdown(wait=True, cancel_futures=True)
            _harvest(futures, counts, bar)
            raise
        finally:
            pool.shutdown(wait=True, cancel_futures=True)


def _run_dask(todo, timed, client, counts, bar):
    from distributed import as_completed

    batches = list(_batches(todo, max(1, len(client.scheduler_info().get("workers", {})))))
    token = _uuid.uuid4().hex
    # pure=False with keys of our own: the scheduler reruns a lost worker's batch under the
    # same key, and each key's result is taken once.
    futures = client.map(_sort_batch, [[row for _, row in b] for b in batches],
                         timed=timed, pure=False,
                         key=[f"sortbench-study-{token}-{k}" for k in range(len(batches))])
    owner = {f.key: b for f, b in zip(futures, batches)}
    try:
        for future, result in as_completed(futures, with_results=True):
            _collect(owner[future.key], result, counts, bar)
    except KeyboardInterrupt:
        client.cancel([f for f in futures if not f.done()])
        for future in futures:
            if future.status == "finished" and owner[future.key][0][0] not in counts:
                _collect(owner[future.key], future.result(), counts, bar)
        raise


def study(methods, arrangements, sizes, seeds, *, timed=False, workers=None, client=None,
          progress=None, resume=None):
    """Sorts every (method, arrangement, size) once per seed; returns a pandas DataFrame.

    methods, arrangements: codes (or one code); arrangements may be the script's four or the
    studies' shu (uniform random permutations) and fewK (K distinct values shuffled); sizes: 1 to 2147483647; seeds: seeds of
    --seed (0 to 4294967295), or a count k for seeds 0..k-1. For each seed the rows are the
    lines of script(methods, arrangements, sizes), run as sortbench --seed SEED runs them:
    line L sorts generate(arrangement, size, seed=line_seed(SEED, L)).

    The table has one row per sort, seed by seed in line order: method, arrangement, size,
    seed, line, line_seed, assignments, comparisons, and seconds when timed. It is the same
    whatever the workers, their order or the engine (times aside).

    workers: processes of a local pool (default: every CPU this process may use; 1 runs in
    this process). client: a dask.distributed Client, to run on its cluster instead.
    progress: None shows a bar on a terminal or in a notebook, True always, False never.
    resume: a table an earlier call returned (a DataFrame, or the path of its CSV or pickle):
    its rows are kept and only the others run.

    Ctrl-C stops the study between sorts (between batches of a pool): the rows finished so
    far are returned, with table.attrs["complete"] False; pass that table as resume to
    finish it.
    """
    rows = plan(methods, arrangements, sizes, seeds)
    if workers is not None:
        from . import _whole_number

        workers = _whole_number(workers, "workers", 1, 4096)
    if client is not None and workers is not None:
        raise ValueError("give workers or client, not both")
    counts = _resumed(resume, rows, timed)
    todo = [((seed, line), (seed, line, m, a, n)) for seed, line, m, a, n in rows
            if (seed, line) not in counts]
    bar = _progress_bar(progress, len(rows), len(counts)) if todo else None
    complete = True
    try:
        if not todo:
            pass
        elif client is not None:
            _run_dask(todo, timed, client, counts, bar)
        else:
            workers = min(workers or _default_workers(), len(todo))
            if workers == 1:
                _run_here(todo, timed, counts, bar)
            else:
                _run_pool(todo, timed, workers, counts, bar)
    except KeyboardInterrupt:
        complete = False
    finally:
        if bar is not None:
            bar.close()
    table = _table(rows, counts, timed, complete and len(counts) == len(rows))
    if not complete:
        _sys.stderr.write(
            f"sortbench.study: interrupted with {len(table)} of {len(rows)} rows done; "
            "study(..., resume=table) finishes it\n")
    return table


# The package exports the function under the module's name, which hides the module: the
# script a study runs stays reachable as sortbench.study.script.
study.script = script
study.plan = plan
