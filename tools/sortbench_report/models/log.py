"""Reading a sortbench log: result lines become Result records, everything else is counted,
and a log whose run was cut short says where and why."""

import math
import re
from dataclasses import dataclass
from typing import NamedTuple

from .. import labels
from ..errors import Fail, os_message

# The log writes "%-13s %-14s; %10lld elements; ..." with labels that end in ';', so padding
# may be absent ("Almost Sorted;;") and wide counts just push the line out. The trailing ';'
# is required so a line cut short by a killed run is not mistaken for a complete result.
RESULT_RE = re.compile(
    r"^\s*(?P<method>" + "|".join(labels.METHODS) + r");\s*"
    r"(?P<arr>" + "|".join(labels.ARRANGEMENTS) + r");\s*;\s*"
    r"(?P<n>\d+) elements;\s*"
    r"Assignments:\s*(?P<a>\d+);\s*"
    r"Comparisons:\s*(?P<c>\d+);\s*"
    r"Elapsed time:\s*(?P<t>\d+(?:\.\d*)?(?:[eE][-+]?\d+)?);\s*$")


# Messages sortbench writes to the log just before it stops; whatever was to follow them is
# missing.
ENDING_RE = re.compile(r"^\s*(internal error - vector not sorted - position -?\d+|"
                       r"Not enough memory to sort|File Invalid|File can't be read)\s*$")
CUT = "cut in mid-line"


class Result(NamedTuple):  # a tuple: logs hold 10^5 of them and more
    method: str
    arrangement: str
    size: int
    assignments: int
    comparisons: int
    seconds: float
    seconds_text: str  # as written, so the CSV keeps the log's digits


@dataclass
class Log:
    path: str
    results: list
    skipped: int
    ended_by: str = None    # the message that stopped the run, or CUT; None: the run finished
    ended_line: int = None  # its line number in the file, from 1

    @property
    def complete(self):
        return self.ended_by is None


def parse_text(text, path="log.txt"):
    results = []
    skipped = 0
    ended_by = ended_line = None
    match = RESULT_RE.match
    # Split on '\n' only: str.splitlines would also break on form feeds and other control
    # bytes that can turn up in a damaged log.
    lines = text.split("\n")
    for i, line in enumerate(lines):
        line = line.rstrip("\r")
        if not line.strip():
            continue
        if i == 0 and line.strip() == "log.txt":
            continue
        m = match(line)
        if m is None or not math.isfinite(float(m.group("t"))):
            skipped += 1
            if ended_by is None and ENDING_RE.match(line):
                ended_by, ended_line = ENDING_RE.match(line).group(1), i + 1
            continue
        method, arr, n, a, c, t = m.groups()
        results.append(Result(method, arr, int(n), int(a), int(c), float(t), t))
    # Every line sortbench writes ends in a newline, so text after the last one is what a
    # failed write left behind.
    if ended_by is None and lines[-1].strip():
        ended_by, ended_line = CUT, len(lines)
    return Log(path, results, skipped, ended_by, ended_line)


def read_log(path):
    try:
        with open(path, "rb") as f:
            data = f.read()
    except OSError as e:
        raise Fail("cannot read %s: %s" % (path, os_message(e)), 2)
    return parse_text(data.decode("utf-8", errors="replace"), path)
