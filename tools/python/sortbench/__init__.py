"""Exact counts of sortbench's sorting routines, on arrays of your own.

The routines are the program's own, built from the same sources: a count here is the count
sortbench logs for the same array, and a time is taken around the routine alone, as the log's
is.

    >>> import numpy as np, sortbench
    >>> a = np.array([3, 1, 2], dtype=np.int32)
    >>> sortbench.sort("qui", a)            # sorts a in place
    SortResult(assignments=8, comparisons=17, seconds=...)
    >>> a
    array([1, 2, 3], dtype=int32)
    >>> out, counts = sortbench.sorted("mero", [3, 2, 1])
    >>> counts.assignments, counts.comparisons
    (6, 2)

Methods are the script's codes: METHOD_LIST. Arrangements are ARRANGEMENT_LIST. With --seed N,
line L of a script sorts generate(arrangement, size, seed=line_seed(N, L)), so any logged array
can be made again.

The report package, sortbench_report, is installed beside this one: its log reader, summaries,
fits and comparisons take the text of a log, e.g. sortbench_report.models.log.parse_text(
run(...).text).
"""

import dataclasses as _dataclasses
import json as _json
import operator as _operator
import os as _os
import re as _re
import textwrap as _textwrap
import time as _time

import numpy as _np

from . import _core, _logformat
from ._core import SortResult, sort
from .study import study

__all__ = [
    "ARRANGEMENTS",
    "METHODS",
    "Message",
    "Result",
    "RunLog",
    "SortResult",
    "Trace",
    "generate",
    "line_seed",
    "read_log",
    "run",
    "sort",
    "sorted",
    "study",
    "trace",
]

_METHOD_TABLE = _core.methods()
_ARRANGEMENT_TABLE = _core.arrangements()

#: The method codes, in the program's order.
METHODS = tuple(code for code, _, _ in _METHOD_TABLE)
#: The arrangement codes a script can ask for.
ARRANGEMENTS = tuple(code for code, _ in _ARRANGEMENT_TABLE)


def _plain_names():
    """code -> what the routine is, from the methods' table the build put beside this file."""
    try:
        with open(_os.path.join(_os.path.dirname(__file__), "methods.json"), encoding="utf-8") as f:
            return {m["code"]: m["name"] for m in _json.load(f)["methods"]}
    except (OSError, ValueError, KeyError, TypeError):
        return {}


def _with_method_lists(doc):
    names = _plain_names()
    methods = ", ".join(f"{code} ({names[code]})" if code in names else code for code in METHODS)
    arrangements = ", ".join(ARRANGEMENTS[:-1]) + " and " + ARRANGEMENTS[-1]
    paragraphs = doc.split("\n\n")
    for k, paragraph in enumerate(paragraphs):
        if "METHOD_LIST" in paragraph:
            text = paragraph.replace("METHOD_LIST", methods)
            text = text.replace("ARRANGEMENT_LIST", arrangements)
            paragraphs[k] = _textwrap.fill(" ".join(text.split()), 95)
    return "\n\n".join(paragraphs)


# python -OO strips the docstrings.
if __doc__:
    __doc__ = _with_method_lists(__doc__)

_LARGEST_SIZE = 2147483647
_LARGEST_SEED = 4294967295


def _whole_number(value, what, low, high):
    """value as an int in low..high: TypeError for what is not an integer, ValueError outside."""
    try:
        number = _operator.index(value)
    except TypeError:
        raise TypeError(f"{what} must be a whole number, not {type(value).__name__}") from None
    if not low <= number <= high:
        raise ValueError(f"{what} must lie between {low} and {high}, not {number}")
    return number


def _seed_or_none(seed):
    return None if seed is None else _whole_number(seed, "seed", 0, _LARGEST_SEED)


def _int32_copy(values, what):
    """A fresh C-contiguous int32 array of values; TypeError or ValueError for what does not fit."""
    array = _np.asarray(values)
    if array.size == 0:
        raise ValueError(f"{what} must hold 1 to {_LARGEST_SIZE} values, not none")
    if array.ndim != 1:
        raise TypeError(f"{what} must be one-dimensional, not {array.ndim} dimensions")
    if array.dtype == object:
        # Python ints beyond 64 bits; anything else in it is no integer.
        try:
            numbers = [_operator.index(value) for value in array]
        except TypeError:
            raise TypeError(f"{what} must be a sequence of integers") from None
        low, high = min(numbers), max(numbers)
    elif _np.issubdtype(array.dtype, _np.integer) or array.dtype == _np.bool_:
        low, high = int(array.min()), int(array.max())
    else:
        raise TypeError(f"{what} must be a sequence of integers, not an array of {array.dtype}")
    if low < -(2**31) or high > 2**31 - 1:
        raise ValueError(
            f"{what} must be 32-bit integers (-2147483648 to 2147483647), not {low}..{high}"
        )
    return _np.array(array, dtype=_np.int32, order="C", copy=True)


def sorted(method, values, counted=True):  # noqa: A001 - named after what it mirrors
    """Sorts a copy of values with method; returns (the sorted numpy.int32 array, SortResult).

    values: any sequence or array of integers from -2147483648 to 2147483647 (a list, a
    range, an int64 array, a strided view...), 1 to 2147483647 of them; it is left as it is.
    counted and the errors as for sort; TypeError or ValueError for values that are not 32-bit
    integers.
    """
    copy = _int32_copy(values, "values")
    return copy, sort(method, copy, counted)


def generate(arrangement, n, seed=None):
    """The arrangement of n elements as sortbench makes it, as a new numpy.int32 array.

    arrangement: sor (sorted), ran (random, no repeats), als (almost sorted, no repeats) or inv
    (inverted). n: 1 to 2147483647. seed: what the random arrangements draw from (0 to
    4294967295): line L of a run with --seed N uses line_seed(N, L). None, as sortbench without
    --seed, takes the clock's current second. sor and inv ignore it.

    ValueError for an unknown arrangement or a size out of range; MemoryError when the array
    cannot be had.
    """
    n = _whole_number(n, "n", 1, _LARGEST_SIZE)
    seed = _seed_or_none(seed)
    if seed is None:
        seed = _clock_second()
    return _core.generate(arrangement, n, seed)


def _clock_second():
    return int(_time.time()) % (_LARGEST_SEED + 1)


def line_seed(seed, line):
    """The seed sortbench --seed seed hands to the generator of script line line.

    line counts as the log's messages do: the header is line 1, the first request line 2.
    """
    seed = _whole_number(seed, "seed", 0, _LARGEST_SEED)
    line = _whole_number(line, "line", 1, _LARGEST_SIZE)
    return _core.line_seed(seed, line)


_NAMES = {field: _np.array(names) for field, names in _core.names().items()}

#: The fields of Trace.events.
TRACE_FIELDS = (
    ("kind", "U16"),
    ("rule", "U16"),
    ("op", "U2"),
    ("outcome", "?"),
    ("first_place", "U8"),
    ("first_at", "i8"),
    ("first_value", "i4"),
    ("second_place", "U8"),
    ("second_at", "i8"),
    ("second_value", "i4"),
    ("span", "i8", (3,)),
)


class Trace:
    """Every counted step of one sort, in order, as sortbench-trace records it.

    events: a numpy structured array, one row per event, with the fields
      kind: assignment, comparison, or the structure around them (partition, selection,
        sift-down, merge, pass, swap, push, pop);
      rule: the counting rule an assignment or comparison follows;
      op, outcome: a comparison's operator (<, >, >=) and whether first op second held;
      first_place, first_at, first_value / second_place, second_at, second_value: the
        operands, in the order compared; for an assignment, first is the target and second
        the source (place: array, scratch, buffer, or the held values pivot, temp, sift, whose
        at is 0);
      span: the structure's positions (partition: left, right, pivot value; merge: start,
        mid, end; pass: width; ...), as the JSON names them.
    input, output: the values before and after, as numpy.int32 arrays.
    assignments, comparisons: the counts, equal to the counted routine's.
    method, arrangement, seed: what the trace's JSON records.
    to_json(): the JSON sortbench-trace writes for the same sort, byte for byte, which
    sortbench-report trace turns into a page.
    """

    def __init__(self, method, arrangement, seed, input, columns, counts, output, handle):
        self.method = method
        self.arrangement = arrangement
        self.seed = seed
        self.input = input
        self.output = output
        self.assignments, self.comparisons = counts
        self._handle = handle
        events = _np.empty(len(columns["kind"]), dtype=list(TRACE_FIELDS))
        for field, names in (("kind", "kind"), ("rule", "rule"), ("op", "op")):
            events[field] = _NAMES[names][columns[field]]
        events["first_place"] = _NAMES["place"][columns["first_place"]]
        events["second_place"] = _NAMES["place"][columns["second_place"]]
        for field in ("outcome", "first_at", "first_value", "second_at", "second_value", "span"):
            events[field] = columns[field]
        self.events = events

    def __len__(self):
        return len(self.events)

    def __repr__(self):
        return (
            f"<Trace {self.method} of {len(self.input)} values: {len(self.events)} events, "
            f"{self.assignments} assignments, {self.comparisons} comparisons>"
        )

    def to_json(self):
        """The JSON sortbench-trace writes for this sort, as a str."""
        return _core.trace_json(self._handle)


def trace(method, values, n=None, seed=None):
    """Traces one sort: trace(method, values) or trace(method, arrangement, n, seed=...).

    values: a sequence of 32-bit integers, copied (it is left as it is). Or arrangement (sor,
    ran, als, inv) with n elements drawn from seed, as generate makes them; the JSON then
    records both, as sortbench-trace METHOD ARRANGEMENT SIZE --seed N does (seed None: the
    clock's second, which it records too). The page of sortbench-report plays traces of up to
    4096 values smoothly, the size sortbench-trace allows; here any size storage allows.

    Returns a Trace. ValueError for an unknown method or arrangement, MemoryError when the
    trace does not fit in memory.
    """
    if isinstance(values, str):
        if n is None:
            raise TypeError("trace(method, arrangement, n): n is missing")
        seed = _seed_or_none(seed)
        if seed is None:
            seed = _clock_second()
        input = generate(values, n, seed)
        arrangement = values
    else:
        if n is not None or seed is not None:
            raise TypeError("n and seed go with an arrangement, not with values")
        input = _int32_copy(values, "values")
        arrangement = "values"
    columns, counts, output, handle = _core.trace(method, input, arrangement, seed)
    return Trace(method, arrangement, seed, input, columns, counts, output, handle)


@_dataclasses.dataclass(frozen=True)
class Result:
    """One result line of the log.

    line: the script line it answers (the header is line 1, as messages number lines);
    method, arrangement: their codes (qui ..., sor ...); size; assignments, comparisons;
    seconds: the sort's time as logged (six decimals); text: the log line itself.
    """

    line: int  # the script line, as messages number them (header 1)
    method: str  # the method's code, e.g. "qui"
    arrangement: str  # the arrangement's code, e.g. "ran"
    size: int
    assignments: int
    comparisons: int
    seconds: float
    text: str  # the line as the log has it, without its newline


@_dataclasses.dataclass(frozen=True)
class Message:
    """Any other entry of the log: a rejected line ("Line Invalid: ..."), or why the run ended.

    line: the script line it is about (the header is line 1); text: the entry as logged.
    """

    line: int  # the script line it is about (header 1)
    text: str  # as the log has it, without the final newline (a quoted field may hold one)


class RunLog(list):
    """The log's entries in order (Result and Message records), with
    status: the exit status sortbench would end with (0, 1 or 4; None for read_log), and
    text: the whole log as sortbench writes log.txt (the report package reads it)."""

    def __init__(self, entries, status, text):
        super().__init__(entries)
        self.status = status
        self.text = text


_LINE_INVALID = _re.compile(r"Line Invalid: (-?\d+);")
# The program's labels end in ';', the log format's are without it.
_METHOD_CODES = {label.removesuffix(";"): code for code, _, label in _METHOD_TABLE}
_ARRANGEMENT_CODES = {label.removesuffix(";"): code for code, label in _ARRANGEMENT_TABLE}
_RESULT = _logformat.literal_pattern(_METHOD_CODES, _ARRANGEMENT_CODES)


def _entries(text):
    lines = text.split("\n")
    if lines and lines[-1] == "":
        lines.pop()
    if lines and lines[0] == "log.txt":
        lines.pop(0)
    # A rejected line's quoted field keeps the newline that ended it, so its entry goes on
    # on the next log line, which starts by closing the quote.
    joined = []
    for entry in lines:
        if joined and entry.startswith('"; ') and joined[-1].startswith("Line Invalid: "):
            joined[-1] += "\n" + entry
        else:
            joined.append(entry)
    # Every script line read gives one entry, its result or its rejection; the run's end gives
    # the line it stopped at a message of its own, or one after its result (unsorted).
    line = 1
    for entry in joined:
        match = _RESULT.fullmatch(entry)
        if match is not None:
            line += 1
            yield Result(
                line,
                _METHOD_CODES[match["method"]],
                _ARRANGEMENT_CODES[match["arrangement"]],
                int(match["size"]),
                int(match["assignments"]),
                int(match["comparisons"]),
                float(match[_logformat.TIME_UNIT]),
                entry,
            )
            continue
        invalid = _LINE_INVALID.match(entry)
        if invalid is not None:
            line = int(invalid[1])
        elif not entry.startswith("internal error") and entry != "File Invalid":
            line += 1
        yield Message(line, entry)


def read_log(log):
    """The entries of a log sortbench wrote, as run returns them (its status is None).

    log: the text of a log.txt, or the path of one (a pathlib.Path, or a str without a
    newline). Lines the program would not write, a damaged log's, become Message records.
    With the run's --seed N, entry r's array is generate(r.arrangement, r.size,
    seed=line_seed(N, r.line)).
    """
    if isinstance(log, _os.PathLike) or (isinstance(log, str) and "\n" not in log):
        with open(log, "rb") as file:
            log = file.read()
    if isinstance(log, bytes):
        log = log.decode("utf-8", errors="surrogateescape")
    return RunLog(_entries(log), None, log)


def run(script, seed=None):
    """Runs a script through sortbench's driver; returns a RunLog of its log's entries.

    script: the text of an in.txt (str or bytes, starting with the line SortingInput.dat), or
    the path of one (a pathlib.Path, or a str of one line that does not start with the header).
    seed: as sortbench --seed (0 to 4294967295); None draws from the clock's second, as the
    program does without it. Nothing is written to log.txt: the entries are those the program
    would write there, Result records for result lines and Message records for the rest, and
    RunLog.text is the log itself. The echo of pri lines goes to standard output, as the
    program's does. A failed sortedness check ends the run with status 4 and its message, as
    in the program.
    """
    seed = _seed_or_none(seed)
    if isinstance(script, bytes):
        data = script
    elif isinstance(script, str) and (
        script == "" or "\n" in script or script.startswith("SortingInput.dat")
    ):
        data = script.encode()
    elif isinstance(script, (str, _os.PathLike)):
        with open(script, "rb") as file:
            data = file.read()
    else:
        raise TypeError(f"script must be text, bytes or a path, not {type(script).__name__}")
    status, log = _core.run(data, seed)
    text = log.decode("utf-8", errors="surrogateescape")
    return RunLog(_entries(text), status, text)
