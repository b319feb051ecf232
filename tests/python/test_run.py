"""run and read_log: the program's log entries, without the program."""

import os

import pytest

import sortbench
from conftest import REPO, mask_times, run_program
from sortbench_report import logformat

# Every kind of entry: results, each rejection, and the header.
MIXED = ("SortingInput.dat\n10;sor;npr;qui\n\n20;ran\n20;ran;;qui\n20;ran;xx;qui\n30;als;npr\n"
         "30;als;npr;bubble\n30;rnd;npr;qui\nten;inv;npr;mer\n0;inv;npr;mer\n25;inv;npr;mero\n")


@pytest.mark.parametrize("script", [(REPO / "examples" / "basic" / "in.txt").read_text(), MIXED],
                         ids=["examples-basic", "every-entry"])
def test_run_equals_the_programs_log(sortbench_program, tmp_path, script):
    status, log, _ = run_program(sortbench_program, tmp_path, script, 77)
    entries = sortbench.run(script, seed=77)
    assert entries.status == status == 0
    assert mask_times(entries.text) == mask_times(log)
    assert "".join(mask_times(e.text) + "\n" for e in entries) == mask_times(log)[len("log.txt\n"):]
    for entry, read in zip(entries, sortbench.read_log(log)):
        assert type(entry) is type(read) and entry.line == read.line


def test_entries_carry_their_line_and_fields():
    entries = sortbench.run(MIXED, seed=1)
    assert [e.line for e in entries] == list(range(2, 13))
    assert entries[2].text == 'Line Invalid: 4; error: "ran\n"; Expected type of array in second argument!'
    first = entries[0]
    assert isinstance(first, sortbench.Result)
    assert (first.method, first.arrangement, first.size, first.assignments,
            first.comparisons) == ("qui", "sor", 10, 24, 67)
    assert first.seconds >= 0
    assert isinstance(entries[1], sortbench.Message)
    assert entries[1].text.startswith("Line Invalid: 3;")
    last = entries[-1]
    assert (last.method, last.arrangement, last.size) == ("mero", "inv", 25)


@pytest.mark.parametrize("script,status,texts", [
    ("SortingInput.dat", 0, []),
    ("", 1, ["File Invalid"]),
    ("sortinginput.dat\n10;sor;npr;qui\n", 1, ["File Invalid"]),
])
def test_run_ends_as_the_program_does(script, status, texts):
    entries = sortbench.run(script.encode())
    assert entries.status == status
    assert [e.text for e in entries] == texts


def test_run_reads_a_path(tmp_path):
    path = tmp_path / "in.txt"
    path.write_text(MIXED)
    assert mask_times(sortbench.run(path, seed=5).text) == mask_times(
        sortbench.run(MIXED, seed=5).text)
    assert mask_times(sortbench.run(str(path), seed=5).text) == mask_times(
        sortbench.run(MIXED, seed=5).text)
    with pytest.raises(FileNotFoundError):
        sortbench.run(str(tmp_path / "missing.txt"))


def test_log_text_feeds_the_report_package():
    from sortbench_report.models import log, summary

    entries = sortbench.run("SortingInput.dat\n" + "100;ran;npr;qui\n" * 3 + "100;ran;npr;hea\n",
                            seed=2)
    read = log.parse_text(entries.text)
    assert [(r.size, r.assignments, r.comparisons) for r in read.results] == [
        (e.size, e.assignments, e.comparisons) for e in entries]
    groups = summary.summarise(read.results)
    assert [(g.method, g.arrangement) for g in groups] == [("Quicksort", "Random"),
                                                            ("Heapsort", "Random")]


LINE = logformat.format_line("Quicksort", "Random", 1000, 11250, 10890, 0.000125)


@pytest.mark.parametrize("line,report,module", [
    (LINE, True, True),
    (logformat.format_line("HeapsortO", "Almost Sorted", 5, 12345678901, 2, 0.5), True, True),
    (LINE.replace("  0.000125;", "1.25e-4;"), True, True),
    # The report's reader takes any whitespace, or none, where the program pads.
    (" ".join(LINE.split()).replace("; ", ";") + "\n", True, False),
    ("  " + LINE, True, False),
    (LINE.replace("\n", "  \n"), True, False),
    # The module's takes what no run writes but a sign could mean: a negative count.
    (LINE.replace("11250", "-1250"), False, True),
    (LINE.replace("Random;", "Shuffled;"), False, False),
    (LINE.replace("Quicksort;", "Bogosort; "), False, False),
    (LINE.replace("0.000125;", "0.000125"), False, False),
], ids=["written", "wide", "exponent", "no-padding", "indented", "trailing-space", "negative",
        "unknown-arrangement", "unknown-method", "no-final-semicolon"])
def test_both_readers_take_the_lines_they_always_took(line, report, module):
    from sortbench_report.models import log

    assert len(log.parse_text("log.txt\n" + line).results) == report
    entries = sortbench.read_log("log.txt\n" + line)
    assert isinstance(entries[0], sortbench.Result) == module


def test_run_echoes_through_sys_stdout():
    import contextlib
    import io

    captured = io.StringIO()
    with contextlib.redirect_stdout(captured):
        sortbench.run("SortingInput.dat\n5;inv;pri;hea\n", seed=1)
    assert captured.getvalue().startswith("Heapsort:\n") and "0 - 1 - 2 - 3 - 4" in captured.getvalue()


def test_ctrl_c_stops_a_run_between_lines_and_keeps_what_ran(tmp_path):
    import signal
    import sys

    class InterruptAtEcho:
        # Ctrl-C arrives while line 2's echo is written: the run stops before line 3.
        def write(self, text):
            if text.startswith("Quicksort"):
                os.kill(os.getpid(), signal.SIGINT)

        def flush(self):
            pass

    saved, sys.stdout = sys.stdout, InterruptAtEcho()
    try:
        with pytest.raises(KeyboardInterrupt) as stopped:
            sortbench.run("SortingInput.dat\n10;ran;pri;qui\n10;ran;npr;hea\n10;ran;npr;mer\n",
                          seed=3)
    finally:
        sys.stdout = saved
    assert [e.method for e in stopped.value.log] == ["qui"]


def test_over_long_lines_are_damaged_entries_read_in_pieces(tmp_path):
    import subprocess
    import sys

    path = tmp_path / "log.txt"
    with open(path, "wb") as file:
        file.write(b"log.txt\n" + LINE.encode())
        file.truncate(file.tell() + 64 * 2**20)  # 64 MB of NULs without a newline, sparse
        file.seek(0, 2)
        file.write(b"\n" + LINE.encode())
    entries = sortbench.read_log(path)
    assert [type(e).__name__ for e in entries] == ["Result", "Message", "Result"]
    assert entries[1].text.startswith(f"damaged line of {64 * 2**20} bytes")
    # Under a limit far below the file's size, the read still ends.
    code = ("import resource, sys, sortbench\n"
            "size = int(open('/proc/self/statm').read().split()[0]) * resource.getpagesize()\n"
            "resource.setrlimit(resource.RLIMIT_AS, (size + 32 * 2**20, resource.RLIM_INFINITY))\n"
            "print(len(sortbench.read_log(sys.argv[1])))\n")
    if os.environ.get("SORTBENCH_SANITIZED") != "1":
        finished = subprocess.run([sys.executable, "-c", code, str(path)], capture_output=True,
                                  text=True, timeout=60)
        assert finished.stdout.strip() == "3", finished.stderr


def test_summarise_takes_the_modules_records():
    from sortbench_report.models import summary

    entries = sortbench.run("SortingInput.dat\n100;ran;npr;qui\n100;ran;npr;qui\nx\n", seed=2)
    groups = summary.summarise(entries)
    assert [(g.method, g.arrangement, g.sizes) for g in groups] == [("Quicksort", "Random", [100])]
    assert entries[0].method_label == "Quicksort" and entries[0].arrangement_label == "Random"
