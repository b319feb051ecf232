"""What sort does to the process: threads, memory, Ctrl-C and storage refused."""

import os
import pathlib
import resource
import subprocess
import sys
import textwrap
import threading

import numpy as np
import pytest

import sortbench


def test_two_sorts_run_at_once_beside_python():
    # Without the GIL, two sorts run together and this thread looks at both arrays meanwhile:
    # it sees both half sorted at the same moment. Holding it, a sort would let this thread
    # see its array only before or after; a few tries cover a slow or busy machine.
    size = 10**6
    for _ in range(10):
        arrays = [sortbench.generate("ran", size, seed=s) for s in (1, 2)]
        starts = [a[:64].copy() for a in arrays]
        threads = [threading.Thread(target=sortbench.sort, args=("hea", a)) for a in arrays]
        both_midway = False
        for thread in threads:
            thread.start()
        while any(thread.is_alive() for thread in threads) and not both_midway:
            both_midway = all(not np.array_equal(a[:64], s) and not np.array_equal(
                a[:64], np.arange(64)) for a, s in zip(arrays, starts))
        for thread in threads:
            thread.join()
        for array in arrays:
            np.testing.assert_array_equal(array, np.arange(size))
        if both_midway:
            return
    raise AssertionError("never saw the two sorts run at the same time")


def resident_bytes():
    return int(pathlib.Path("/proc/self/statm").read_text().split()[1]) * os.sysconf(
        "SC_PAGE_SIZE")


def test_many_calls_do_not_grow_the_process():
    options = os.environ.get("ASAN_OPTIONS", "")
    if os.environ.get("SORTBENCH_SANITIZED") == "1" and "quarantine_size_mb=0" not in options:
        # The sanitizers' allocator holds freed blocks back (256 MB of them) to catch a use
        # after free, which reads as growth: measured again in a process that holds none.
        finished = subprocess.run(
            [sys.executable, "-m", "pytest", "-q", "-p", "no:cacheprovider",
             f"{__file__}::test_many_calls_do_not_grow_the_process"],
            capture_output=True, text=True, timeout=120, cwd=os.path.dirname(__file__),
            env=dict(os.environ, ASAN_OPTIONS=options + ":quarantine_size_mb=0"))
        assert finished.returncode == 0, finished.stdout[-3000:] + finished.stderr[-3000:]
        return
    array = np.arange(16, 0, -1, dtype=np.int32)

    def calls(count):
        for k in range(count):
            array[:] = np.arange(16, 0, -1, dtype=np.int32)
            sortbench.sort(sortbench.METHODS[k % len(sortbench.METHODS)], array)
            sortbench.sort("mero", array, counted=False)
            if k % 10 == 0:
                sortbench.sorted_copy("mer", [3, 1, 2])
                sortbench.generate("ran", 100, seed=k)
                sortbench.trace("quio", [3, 1, 2]).to_json()
            if k % 100 == 0:
                sortbench.run("SortingInput.dat\n10;ran;npr;mer\nx\n", seed=k)

    calls(10**4)  # allocators and caches settle
    before = resident_bytes()
    calls(10**5)
    grown = resident_bytes() - before
    # A leak of the smallest object per call would be some megabytes.
    assert grown < 2 * 1024 * 1024, f"grew by {grown} bytes"


def run_python(code, limit=None):
    def limit_memory():
        if limit is not None:
            resource.setrlimit(resource.RLIMIT_AS, (limit, limit))

    return subprocess.run([sys.executable, "-c", textwrap.dedent(code)], capture_output=True,
                          text=True, timeout=120, preexec_fn=limit_memory)


def test_ctrl_c_during_a_sort_is_raised_once_it_returns():
    finished = run_python("""
        import os, signal, threading
        import numpy as np, sortbench
        a = sortbench.generate("ran", 2 * 10**6, seed=1)
        started = threading.Event()
        def interrupt():
            started.wait()
            threading.Event().wait(0.02)
            os.kill(os.getpid(), signal.SIGINT)
        threading.Thread(target=interrupt).start()
        try:
            started.set()
            sortbench.sort("hea", a)
            print("not interrupted")
        except KeyboardInterrupt:
            print("interrupted", bool(np.all(a[:-1] <= a[1:])))
        """)
    assert finished.stdout.split() == ["interrupted", "True"], finished.stderr


@pytest.mark.skipif(os.environ.get("SORTBENCH_SANITIZED") == "1",
                    reason="the sanitizers' allocator reserves more than any limit leaves")
def test_storage_refused_is_a_memory_error():
    # Under a limit on the address space, the mergesorts' scratch storage of 10^7 elements
    # cannot be had; the array stays as it was.
    finished = run_python("""
        import resource
        import numpy as np, sortbench
        a = sortbench.generate("ran", 10**7, seed=1)
        before = a.copy()
        size = int(open("/proc/self/statm").read().split()[0]) * resource.getpagesize()
        resource.setrlimit(resource.RLIMIT_AS, (size + 16 * 2**20, resource.RLIM_INFINITY))
        for method, counted in (("mero", True), ("mero", False), ("mer", True), ("mer", False)):
            try:
                sortbench.sort(method, a, counted=counted)
                print(method, "sorted")
            except MemoryError:
                print(method, "refused", bool(np.array_equal(a, before)))
        try:
            sortbench.generate("ran", 10**8)
        except MemoryError:
            print("generate refused")
        """)
    assert finished.stdout.splitlines() == [
        "mero refused True", "mero refused True", "mer refused True", "mer refused True",
        "generate refused"], finished.stderr


def test_a_sort_holds_its_memory_against_writes_and_second_sorts():
    # While hea sorts, the array is read-only and its memory is claimed: a write through it
    # and a second sort of it, or of a view of it, are refused; afterwards it is writable.
    a = sortbench.generate("ran", 3 * 10**6, seed=4)
    start = a[:64].copy()
    sorting = threading.Thread(target=sortbench.sort, args=("hea", a))
    sorting.start()
    seen = []
    while sorting.is_alive() and not seen:
        if a.flags.writeable:
            if not np.array_equal(a[:64], start) and not np.array_equal(a[:64], np.arange(64)):
                seen.append("writable midway")
        else:
            for attempt in (lambda: a.__setitem__(0, 7), lambda: sortbench.sort("mer", a),
                            lambda: sortbench.sort("qui", a[10:20])):
                try:
                    attempt()
                    seen.append("done")
                except ValueError as refused:
                    seen.append(str(refused))
    sorting.join()
    if not seen:
        pytest.skip("the sort ended before this thread looked (a very busy machine)")
    assert len(seen) == 3 and "read-only" in seen[0] and all("being sorted" in s for s in seen[1:]), seen
    assert a.flags.writeable
    np.testing.assert_array_equal(a, np.arange(3 * 10**6))


def test_writers_during_sorts_never_crash_the_interpreter():
    # One thread sorts while another writes the same memory, through the array itself (then
    # refused, so the values stay a permutation) or through a view made before the sort (which
    # the quicksorts, whose scans stop at values, must never see mid-sort).
    finished = run_python("""
        import threading
        import numpy as np, sortbench
        refused = 0
        for method in sortbench.METHODS:
            for through in ("array", "older view"):
                for seed in range(6):
                    a = sortbench.generate("ran", 100000, seed=seed)
                    view = a[:]
                    target = a if through == "array" else view
                    done = threading.Event()
                    def write():
                        global refused
                        rng = np.random.default_rng(seed)
                        while not done.is_set():
                            i, j = rng.integers(len(a), size=2)
                            try:
                                if through == "array":
                                    target[[i, j]] = target[[j, i]]
                                else:
                                    target[i:i + 1000] = rng.integers(-2**31, 2**31 - 1, 1000)
                            except ValueError:
                                refused += 1
                    writer = threading.Thread(target=write)
                    writer.start()
                    try:
                        sortbench.sort(method, a)
                    except ValueError as changed:
                        assert through == "older view" and "changed" in str(changed)
                    done.set()
                    writer.join()
                    if through == "array":
                        assert np.array_equal(np.sort(a), np.arange(100000)), method
        print("survived", refused > 0)
        """)
    assert finished.returncode == 0 and finished.stdout.split() == ["survived", "True"], (
        finished.returncode, finished.stderr[-3000:])


@pytest.mark.skipif(os.environ.get("SORTBENCH_SANITIZED") == "1",
                    reason="the sanitizers' allocator reserves more than any limit leaves")
def test_uncounted_forms_refuse_with_a_memory_error_and_leave_the_array():
    # Room for one block of 2 * 10^6 elements but not two: mero's own copy fits, its run buffer
    # does not. No form may end the process, and a refusal leaves the array as it was.
    finished = run_python("""
        import resource
        import numpy as np, sortbench
        a = sortbench.generate("ran", 2 * 10**6, seed=1)
        before = a.copy()
        size = int(open("/proc/self/statm").read().split()[0]) * resource.getpagesize()
        resource.setrlimit(resource.RLIMIT_AS, (size + 12 * 2**20, resource.RLIM_INFINITY))
        for method in sortbench.METHODS:
            for counted in (True, False):
                try:
                    sortbench.sort(method, a, counted=counted)
                    print(method, "sorted", bool(np.all(a[:-1] <= a[1:])))
                    a[:] = before
                except MemoryError as refused:
                    print(method, "refused", bool(np.array_equal(a, before)), method in str(refused))
        """)
    assert finished.returncode == 0, finished.stdout + finished.stderr
    lines = finished.stdout.splitlines()
    assert lines.count("mero refused True True") == 2, lines
    assert all(line.endswith("True") for line in lines) and len(lines) == 12, lines


def test_traces_are_bounded_before_they_start():
    with pytest.raises(ValueError, match=r"about [\d,]+ events .*max_events=1,000"):
        sortbench.trace("hea", "ran", 1000, seed=1, max_events=1000)
    with pytest.raises(ValueError, match="max_events"):
        sortbench.trace("qui", "sor", 10**6, max_events=1000)
    assert len(sortbench.trace("hea", "ran", 100, seed=1, max_events=10**5)) > 0


@pytest.mark.skipif(os.environ.get("SORTBENCH_SANITIZED") == "1",
                    reason="the sanitizers' allocator reserves more than any limit leaves")
def test_a_trace_too_large_for_memory_is_refused_at_once():
    # About 11 million events, some 3.7 GB, under a limit of 300 MB more than the process
    # holds: refused at the start, naming the estimate, not after minutes of refused growth.
    finished = run_python("""
        import resource, time
        import sortbench
        size = int(open("/proc/self/statm").read().split()[0]) * resource.getpagesize()
        resource.setrlimit(resource.RLIMIT_AS, (size + 300 * 2**20, resource.RLIM_INFINITY))
        try:
            sortbench.trace("hea", "ran", 200000, seed=1, max_events=10**8)
        except MemoryError as refused:
            print(refused)
        """)
    assert "not enough memory to trace hea on 200000 values: about" in finished.stdout, (
        finished.stdout + finished.stderr)
