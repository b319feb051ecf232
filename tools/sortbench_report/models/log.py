"""Reading a sortbench log: result lines become Result records, everything else is counted,
and a log whose run was cut short says where and why.

The log is read line by line and its results kept in flat arrays, a few bytes per line, so
that a log of millions of lines takes memory in proportion to its experiments and their
repeats, not in Python objects per line."""

import math
import re
from array import array
from dataclasses import dataclass
from typing import NamedTuple

from .. import labels, logformat
from ..errors import Fail, os_message, shown

# The report takes padding as any whitespace or none ("Almost Sorted;;"), and wide counts
# just push the line out. The trailing ';' is required so a line cut short by a killed run is
# not mistaken for a complete result.
RESULT_RE = logformat.tolerant_pattern(labels.METHODS, labels.ARRANGEMENTS)
TIME_FORMAT = logformat.TIME_FORMAT

# Sizes and counts sortbench writes are 64-bit at most. A line beyond that is no line of the
# program's; it also holds numbers the report's outputs (JSON, figures) cannot hold, so it is
# skipped like any other damaged line.
LARGEST_COUNT = 2 ** 63 - 1
# Longer digit strings are out of range without converting them (Python refuses to convert
# strings of thousands of digits).
_DIGITS = len(str(LARGEST_COUNT))

# Messages sortbench writes to the log just before it stops; whatever was to follow them is
# missing.
ENDING_RE = re.compile(r"^\s*(internal error - vector not sorted - position -?\d+|"
                       r"Not enough memory to sort|File Invalid|File can't be read)\s*$")
CUT = "cut in mid-line"

# The longest result line sortbench writes is about 150 bytes (labels, three 19-digit counts, a
# time); this leaves room for padding changed by hand. A longer line is damaged whatever it
# holds, and is read past in pieces of this size, so that a file without newlines (/dev/zero,
# say) cannot make the reader hold more than one piece.
LONGEST_LINE = 4096
# What a line too long to be read whole stands as: it matches neither a result nor a message.
LONG_LINE = "\0(line too long)"
# The pieces the rest of such a line is read in: bounded, and large enough to be quick.
_SKIPPED_PIECE = 1 << 20


class Result(NamedTuple):
    method: str
    arrangement: str
    size: int
    assignments: int
    comparisons: int
    seconds: float
    seconds_text: str  # as written, so the CSV keeps the log's digits


class Results:
    """The result lines of one or more logs in log order, one column per field: a sequence of
    Result records that holds no record until one is asked for."""

    __slots__ = ("kinds", "sizes", "assignments", "comparisons", "seconds", "texts", "own")

    def __init__(self):
        self.kinds = array("I")          # method * 16 + arrangement, as labels orders them
        self.sizes = array("q")
        self.assignments = array("q")
        self.comparisons = array("q")
        self.seconds = array("d")
        self.texts = {}                  # index -> the time as written, where TIME_FORMAT differs
        self.own = []                    # users' routines' labels, numbered after the six

    def _method_number(self, method):
        if method in labels.METHOD_CODES:
            return labels.METHODS.index(method)
        if method not in self.own:
            self.own.append(method)
        return len(labels.METHODS) + self.own.index(method)

    def _method(self, number):
        six = len(labels.METHODS)
        return labels.METHODS[number] if number < six else self.own[number - six]

    def append(self, method, arrangement, size, a, c, seconds, text):
        k = len(self.sizes)
        self.kinds.append(self._method_number(method) * 16
                          + labels.arrangement_order(arrangement))
        self.sizes.append(size)
        self.assignments.append(a)
        self.comparisons.append(c)
        self.seconds.append(seconds)
        if text != TIME_FORMAT % seconds:
            self.texts[k] = text

    def extend(self, other):
        base = len(self.sizes)
        if other.own:
            numbers = [self._method_number(m) for m in labels.METHODS + tuple(other.own)]
            self.kinds.extend(numbers[kind >> 4] * 16 + (kind & 15) for kind in other.kinds)
        else:
            self.kinds.extend(other.kinds)
        for name in ("sizes", "assignments", "comparisons", "seconds"):
            getattr(self, name).extend(getattr(other, name))
        self.texts.update({base + k: t for k, t in other.texts.items()})

    def record(self, k):
        kind, seconds = self.kinds[k], self.seconds[k]
        return Result(self._method(kind >> 4), labels.ARRANGEMENTS[kind & 15], self.sizes[k],
                      self.assignments[k], self.comparisons[k], seconds,
                      self.texts.get(k) or TIME_FORMAT % seconds)

    def by_experiment(self):
        """(method, arrangement, size) -> the indices of its lines, in log order."""
        out = {}
        kinds, sizes = self.kinds, self.sizes
        for k in range(len(sizes)):
            key = (kinds[k], sizes[k])
            lines = out.get(key)
            if lines is None:
                lines = out[key] = array("q")
            lines.append(k)
        return {(self._method(kind >> 4), labels.ARRANGEMENTS[kind & 15], size): lines
                for (kind, size), lines in out.items()}

    def __len__(self):
        return len(self.sizes)

    def __getitem__(self, k):
        if isinstance(k, slice):
            return [self.record(i) for i in range(*k.indices(len(self)))]
        if k < 0:
            k += len(self)
        if not 0 <= k < len(self):
            raise IndexError("result index out of range")
        return self.record(k)

    def __iter__(self):
        return (self.record(k) for k in range(len(self)))

    def __eq__(self, other):
        return list(self) == list(other)

    def __repr__(self):
        return "Results(%d lines)" % len(self)


def pooled(results):
    """Several logs' results as one sequence, in the order given."""
    out = Results()
    for r in results:
        out.extend(r)
    return out


@dataclass
class Log:
    path: str
    results: Results
    skipped: int
    ended_by: str = None    # the message that stopped the run, or CUT; None: the run finished
    ended_line: int = None  # its line number in the file, from 1

    @property
    def complete(self):
        return self.ended_by is None


def parse_lines(lines, path="log.txt"):
    """A Log of lines, an iterable of str, each without its '\n'; the last one is what follows
    the last newline ("" when the log ends in one). The Log names path as outputs show it."""
    results = Results()
    skipped = 0
    ended_by = ended_line = None
    match = RESULT_RE.match
    append = results.append
    line = ""
    number = 0
    for number, line in enumerate(lines, 1):
        line = line.rstrip("\r")
        if not line.strip():
            continue
        if number == 1 and line.strip() == "log.txt":
            continue
        m = match(line)
        own = None
        if m is None:
            # A user's routine: the rest of its line is read as a line of the six is.
            cut = line.find(";")
            own = labels.own_label(line[:cut]) if cut > 0 else None
            if own is not None:
                m = match(labels.METHODS[0] + line[cut:])
        if m is not None:
            method, arr, n, a, c, t = m.groups()
            method = own or method
            seconds = float(t)
            if (max(len(n), len(a), len(c)) <= _DIGITS and math.isfinite(seconds)
                    and int(n) <= LARGEST_COUNT and int(a) <= LARGEST_COUNT
                    and int(c) <= LARGEST_COUNT):
                append(method, arr, int(n), int(a), int(c), seconds, t)
                continue
        skipped += 1
        if ended_by is None:
            ending = ENDING_RE.match(line)
            if ending:
                ended_by, ended_line = ending.group(1), number
    # Every line sortbench writes ends in a newline, so text after the last one is what a
    # failed write left behind.
    if ended_by is None and line.strip():
        ended_by, ended_line = CUT, number
    return Log(shown(path), results, skipped, ended_by, ended_line)


def parse_text(text, path="log.txt"):
    # Split on '\n' only: str.splitlines would also break on form feeds and other control
    # bytes that can turn up in a damaged log.
    return parse_lines(text.split("\n"), path)


def _lines(f):
    """The lines of a binary file, decoded one by one, without their '\n'; the last is what
    follows the last newline. A line longer than LONGEST_LINE is LONG_LINE."""
    readline = f.readline
    while True:
        raw = readline(LONGEST_LINE + 1)
        if raw.endswith(b"\n"):
            yield raw[:-1].decode("utf-8", errors="replace")
        elif len(raw) <= LONGEST_LINE:
            yield raw.decode("utf-8", errors="replace")
            return
        else:
            while raw and not raw.endswith(b"\n"):
                raw = readline(_SKIPPED_PIECE)
            yield LONG_LINE
            if not raw:  # it was the text after the last newline
                return


def read_log(path):
    try:
        with open(path, "rb", buffering=1 << 16) as f:
            return parse_lines(_lines(f), path)
    except OSError as e:
        raise Fail("cannot read %s: %s" % (shown(path), os_message(e)), 2)
    except MemoryError:
        # Lines are read in bounded pieces, so it is the results kept that did not fit.
        raise Fail("not enough memory to hold the result lines of %s (about 40 bytes each)"
                   % shown(path), 2)
