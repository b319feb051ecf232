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
