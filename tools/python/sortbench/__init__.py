"""Exact counts of sortbench's sorting routines, on arrays of your own.

The routines are the program's own, built from the same sources: a count here is the count
sortbench logs for the same array, and a time is taken around the routine alone, as the log's
is.

    >>> import numpy as np, sortbench
    >>> a = np.array([3, 1, 2], dtype=np.int32)
    >>> sortbench.sort("qui", a)            # sorts a in place
    SortResult(method='qui', n=3, assignments=8, comparisons=17, seconds=...)
    >>> a
    array([1, 2, 3], dtype=int32)
    >>> out, counts = sortbench.sorted_copy("mero", [3, 2, 1])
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
import threading as _threading
import time as _time
import typing as _typing

import numpy as _np

from . import _core, _logformat
from .study import study
from .study import arrangement_code as _arrangement_code, generate_any as _generate_any

__all__ = [
    "ARRANGEMENTS",
    "Counts",
    "METHODS",
    "Message",
    "OwnTrace",
    "Result",
    "RoutineError",
    "RunLog",
    "SortResult",
    "Trace",
    "count",
    "generate",
    "line_seed",
    "read_log",
    "run",
    "scratch",
    "sort",
    "sorted_copy",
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


def _code(value, what, codes):
    """value if it is exactly one of codes; TypeError for what is no str, ValueError else."""
    if not isinstance(value, str):
        raise TypeError(
            f"{what} must be a str, one of {', '.join(codes)}, not {type(value).__name__}")
    if value not in codes:
        raise ValueError(f"unknown {what} {value!r}: expected one of {', '.join(codes)}")
    return value


def _flag(value, what):
    if not isinstance(value, (bool, _np.bool_)):
        raise TypeError(f"{what} must be True or False, not {value!r}")
    return bool(value)


def _not_masked(values, what):
    # A masked array's mask stays where it is while its data moves: refused, not sorted wrongly.
    if isinstance(values, _np.ma.MaskedArray):
        raise TypeError(
            f"{what} is a masked array, whose mask would not move with the values: pass "
            f"its data ({what}.data) or the values left unmasked ({what}.compressed())")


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
    _not_masked(values, what)
    if values is None or isinstance(values, (str, bytes, dict)):
        raise TypeError(f"{what} must be a sequence of integers, not {type(values).__name__}")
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


class SortResult(_typing.NamedTuple):
    """What one sort counted and how long it took.

    method: the method's code; n: the elements sorted; assignments, comparisons: the counts,
    as the log gives them (None for counted=False); seconds: the routine's wall-clock time
    alone, as the log gives it. A tuple: it unpacks, compares by value and pickles.
    """

    method: str
    n: int
    assignments: _typing.Optional[int]
    comparisons: _typing.Optional[int]
    seconds: float


# The memory of each sort running, so that a second sort of the same memory is refused.
_SORTING = {}
_SORTING_LOCK = _threading.Lock()


def _claim(a):
    if not isinstance(a, _np.ndarray) or a.size == 0:
        return None
    start = a.__array_interface__["data"][0]
    span = (start, start + a.nbytes)
    with _SORTING_LOCK:
        for low, high in _SORTING.values():
            if span[0] < high and low < span[1]:
                raise ValueError(
                    "this array's memory is being sorted by another call already: wait for it "
                    "to return (a second sort at once would leave neither sorted)")
        key = object()
        _SORTING[key] = span
    return key


def sort(method, a, counted=True):
    """Sorts a in place with method and returns its SortResult.

    method: a script's method code: qui, quio (quicksorts), hea, heao (heapsorts), mer, mero
    (mergesorts). a: a one-dimensional, C-contiguous, writable numpy.int32 array of 1 to
    2147483647 elements. Anything else is refused with a TypeError, never copied:
    numpy.array(values, dtype=numpy.int32) makes one, and sortbench.sorted_copy sorts a copy
    of any sequence. Masked arrays are refused.

    counted=False runs the routine's uncounted form (the same steps without the counting, as
    the benchmarks time it); its counts are then None.

    Runs without the GIL, so other threads go on. Meanwhile a is read-only (a write through it
    raises NumPy's ValueError) and a second sort of the same memory raises ValueError. A write
    through another view made before the call is still possible: the quicksorts and mero sort
    a copy of their own, which then overwrites it; for the others such a write can leave the
    values changed, and a result that is not in order is a ValueError, never a success.

    A Ctrl-C during the sort is raised as KeyboardInterrupt once the sort has finished (the
    array is then sorted). MemoryError when the routine cannot get its storage, in either
    form; the array is then as it was, for every method. ValueError for an unknown method
    (the message lists them).
    """
    _code(method, "method", METHODS)
    counted = _flag(counted, "counted")
    _not_masked(a, "a")
    key = _claim(a)
    try:
        assignments, comparisons, seconds = _core.sort(method, a, counted)
    finally:
        if key is not None:
            with _SORTING_LOCK:
                del _SORTING[key]
    return SortResult(method, len(a), assignments, comparisons, seconds)


def sorted_copy(method, values, counted=True):
    """Sorts a copy of values with method; returns (the sorted numpy.int32 array, SortResult).

    values: any sequence or array of integers from -2147483648 to 2147483647 (a list, a
    range, an int64 array, a strided view...), 1 to 2147483647 of them; it is left as it is.
    counted and the errors as for sort; TypeError or ValueError for values that are not 32-bit
    integers.
    """
    _code(method, "method", METHODS)
    counted = _flag(counted, "counted")
    copy = _int32_copy(values, "values")
    return copy, sort(method, copy, counted)


# The first name, kept for code that uses it; out of __all__, so that a star import leaves the
# built-in sorted alone.
sorted = sorted_copy  # noqa: A001


def generate(arrangement, n, seed=None):
    """The arrangement of n elements as sortbench makes it, as a new numpy.int32 array.

    arrangement: sor (sorted), ran (random, no repeats), als (almost sorted, no repeats) or inv
    (inverted), the script's; or, for studies, shu (a uniform random permutation of 0..n-1) or
    fewK (K distinct values, floor(i*K/n), uniformly shuffled; e.g. few4). n: 1 to
    2147483647. seed: what the random arrangements draw from (0 to 4294967295): line L of a
    run with --seed N uses line_seed(N, L). None, as sortbench without --seed, takes the
    clock's current second. sor and inv ignore it.

    ValueError for an unknown arrangement or a size out of range; MemoryError when the array
    cannot be had.
    """
    _arrangement_code(arrangement)
    n = _whole_number(n, "n", 1, _LARGEST_SIZE)
    seed = _seed_or_none(seed)
    if seed is None:
        seed = _clock_second()
    return _generate_any(arrangement, n, seed)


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
    Traces compare by value and pickle (unpickling traces the same sort again).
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

    def __eq__(self, other):
        if not isinstance(other, Trace):
            return NotImplemented
        return (self.method, self.arrangement, self.seed) == (
            other.method, other.arrangement, other.seed) and all(
            _np.array_equal(getattr(self, name), getattr(other, name))
            for name in ("input", "output", "events"))

    __hash__ = None

    # The routines are deterministic: the sort of the same input is the same trace, rebuilt
    # from what the JSON records rather than carried as millions of rows.
    def __reduce__(self):
        return _retrace, (self.method, self.arrangement, self.seed, self.input, len(self.events))


def _retrace(method, arrangement, seed, input, events):
    return _trace_of(method, arrangement, seed, _np.array(input, dtype=_np.int32),
                     max(events, 1))


#: What trace records at most unless told otherwise: about 3.4 GB with what it keeps per event.
MAX_EVENTS = 10_000_000

# Per event: the routine's record, its columns on the way, and the row of Trace.events.
_EVENT_BYTES = (_core.event_bytes() + 54 + _np.dtype(list(TRACE_FIELDS)).itemsize)


def _trace_of(method, arrangement, seed, input, max_events):
    n = len(input)
    # Every sort of n >= 2 values compares at least n - 1 times: refused without sorting.
    if n - 1 > max_events:
        raise ValueError(f"a trace of {n} values records more than {n - 1} events, above "
                         f"max_events={max_events}: trace fewer values or raise max_events")
    steps = _core.counted_steps(method, input)
    if steps is None:
        raise MemoryError(f"not enough memory to trace {method} on {n} values")
    # Besides the counted steps, the structure: at most a few events per element.
    estimate = steps[0] + steps[1] + 3 * n + 64
    if steps[0] + steps[1] > max_events:
        raise ValueError(
            f"a trace of {method} on these {n} values records about {estimate:,} events "
            f"(about {estimate * _EVENT_BYTES / 1e9:.1f} GB), above max_events={max_events:,}: "
            f"trace fewer values or pass a larger max_events")
    try:
        columns, counts, output, handle = _core.trace(method, input, arrangement, seed,
                                                      estimate)
        return Trace(method, arrangement, seed, input, columns, counts, output, handle)
    except MemoryError:
        raise MemoryError(
            f"not enough memory to trace {method} on {n} values: about {estimate:,} events, "
            f"{estimate * _EVENT_BYTES / 1e9:.1f} GB") from None


def trace(method, values, n=None, seed=None, max_events=MAX_EVENTS):
    """Traces one sort: trace(method, values) or trace(method, arrangement, n, seed=...).

    values: a sequence of 32-bit integers, copied (it is left as it is). Or arrangement (sor,
    ran, als, inv, or the studies' shu and fewK) with n elements drawn from seed, as generate
    makes them; the JSON then records both, as sortbench-trace METHOD ARRANGEMENT SIZE --seed
    N does (seed None: the clock's second, which it records too). The page of sortbench-report plays traces of up to
    4096 values smoothly, the size sortbench-trace allows; here any size storage allows.

    max_events: the most events it records (MAX_EVENTS, about 3.4 GB, unless given). The sort
    is counted first, quickly, and a trace that would record more is refused with a ValueError
    naming the estimate before anything is recorded; its storage is taken at once, so that a
    MemoryError comes at the start, not after minutes.

    Returns a Trace. ValueError for an unknown method or arrangement, MemoryError when the
    trace does not fit in memory.
    """
    _code(method, "method", METHODS)
    max_events = _whole_number(max_events, "max_events", 1, 2**62)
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
    return _trace_of(method, arrangement, seed, input, max_events)


@_dataclasses.dataclass(frozen=True)
class Result:
    """One result line of the log.

    line: the script line it answers (the header is line 1, as messages number lines);
    method, arrangement: their codes (qui ..., sor ...); size; assignments, comparisons;
    seconds: the sort's time as logged (six decimals); text: the log line itself.
    own: a line of a routine of the user's own, labelled "NAME (own)"; its method is that
    label and its line None, since it answers no line of the script.
    """

    line: int  # the script line, as messages number them (header 1); None: a user's routine
    method: str  # the method's code, e.g. "qui"; a user's routine's label, e.g. "ins (own)"
    arrangement: str  # the arrangement's code, e.g. "ran"
    size: int
    assignments: int
    comparisons: int
    seconds: float
    text: str  # the line as the log has it, without its newline
    # A line a user's routine wrote (sortbench::WriteResultLine, a count of your own); left out
    # of the repr so that the six's records read as they always have.
    own: bool = _dataclasses.field(default=False, repr=False)

    @property
    def method_label(self):
        """The method as the log and the report name it, e.g. "Quicksort"."""
        return self.method if self.own else _METHOD_LABELS[self.method]

    @property
    def arrangement_label(self):
        """The arrangement as the log and the report name it, e.g. "Random"."""
        return _ARRANGEMENT_LABELS[self.arrangement]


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
_METHOD_LABELS = {code: label for label, code in _METHOD_CODES.items()}
_ARRANGEMENT_LABELS = {code: label for label, code in _ARRANGEMENT_CODES.items()}
_RESULT = _logformat.literal_pattern(_METHOD_CODES, _ARRANGEMENT_CODES)


# The mark a user's routine's label carries in the log (the report's labels.OWN_MARK), and the
# longest such label: a damaged label of the six is not taken for one.
_OWN_MARK = " (own)"
_OWN_LABEL_LONGEST = 80
_ANY_METHOD_LABEL = next(iter(_METHOD_CODES))


def _own_label(entry):
    """The label of a user's routine's result line, mark included; None for any other line."""
    cut = entry.find(";")
    label = entry[:cut].strip() if cut > 0 else ""
    if (label.endswith(_OWN_MARK) and len(_OWN_MARK) < len(label) <= _OWN_LABEL_LONGEST
            and label.isprintable() and label not in _METHOD_CODES):
        return label
    return None


def _result(entry, line):
    """The Result of a result line, or None for any other, a damaged one's included."""
    match = _RESULT.fullmatch(entry)
    own = None
    if match is None:
        # A user's routine's line is laid out as the six's are, under a label of its own.
        own = _own_label(entry)
        if own is None:
            return None
        # Padding follows the label's ';', so the rest reads as it would after one of the six.
        match = _RESULT.fullmatch(_ANY_METHOD_LABEL + entry[entry.find(";"):])
        if match is None:
            return None
    try:
        return Result(
            None if own else line,
            own or _METHOD_CODES[match["method"]],
            _ARRANGEMENT_CODES[match["arrangement"]],
            int(match["size"]),
            int(match["assignments"]),
            int(match["comparisons"]),
            float(match[_logformat.TIME_UNIT]),
            entry,
            own is not None,
        )
    except (KeyError, ValueError):
        return None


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
        result = _result(entry, line + 1)
        if result is not None:
            if not result.own:
                line += 1
            yield result
            continue
        invalid = _LINE_INVALID.match(entry)
        if invalid is not None:
            line = int(invalid[1])
        elif not entry.startswith("internal error") and entry != "File Invalid":
            line += 1
        yield Message(line, entry)


# Longer than any line sortbench writes: a rejection quotes at most a script line's 8191 bytes.
_LONGEST_LOG_LINE = 8192 + 256
# What a damaged line keeps of itself, so that its Message says what it was.
_DAMAGED_KEPT = 80


def _bounded_lines(file):
    """The log's bytes, a line at a time, each cut down when it is longer than any valid one:
    a file without newlines (/dev/zero) is read in pieces and never held whole."""
    pieces = []
    while True:
        line = file.readline(_LONGEST_LOG_LINE + 1)
        if not line:
            break
        if len(line) <= _LONGEST_LOG_LINE:
            pieces.append(line)
            continue
        head, length = line[:_DAMAGED_KEPT], len(line)
        while not line.endswith(b"\n"):
            line = file.readline(1 << 16)
            if not line:
                break
            length += len(line)
        if line.endswith(b"\n"):
            length -= 1
        # Kept as a line that no reader takes for a result, and that says what it was.
        shown = head.decode("utf-8", errors="backslashreplace").encode("unicode_escape")
        pieces.append(b"damaged line of %d bytes, longer than any sortbench writes: %s...\n"
                      % (length, shown))
    return b"".join(pieces)


def read_log(log):
    """The entries of a log sortbench wrote, as run returns them (its status is None).

    log: the text of a log.txt, or the path of one (a pathlib.Path, or a str without a
    newline). Lines the program would not write, a damaged log's, become Message records; a
    line longer than any the program writes is read in pieces and becomes one Message.
    With the run's --seed N, entry r's array is generate(r.arrangement, r.size,
    seed=line_seed(N, r.line)).
    """
    if isinstance(log, _os.PathLike) or (isinstance(log, str) and "\n" not in log):
        with open(log, "rb") as file:
            log = _bounded_lines(file)
    elif not isinstance(log, (str, bytes)):
        raise TypeError(
            f"log must be the text of a log.txt (str or bytes) or its path, not "
            f"{type(log).__name__}")
    if isinstance(log, bytes):
        log = log.decode("utf-8", errors="surrogateescape")
    return RunLog(_entries(log), None, log)


# The driver's console is the process's stdout, pointed at Python's while a script runs.
_RUN_LOCK = _threading.Lock()


def run(script, seed=None):
    """Runs a script through sortbench's driver; returns a RunLog of its log's entries.

    script: the text of an in.txt (str or bytes, starting with the line SortingInput.dat), or
    the path of one (a pathlib.Path, or a str of one line that does not start with the header),
    read a line at a time as the program reads it.
    seed: as sortbench --seed (0 to 4294967295); None draws from the clock's second, as the
    program does without it. Nothing is written to log.txt: the entries are those the program
    would write there, Result records for result lines and Message records for the rest, and
    RunLog.text is the log itself. The echo of pri lines goes to sys.stdout, as the program's
    goes to standard output (contextlib.redirect_stdout captures it). A failed sortedness
    check ends the run with status 4 and its message, as in the program.

    A Ctrl-C stops the run before its next line (the line running finishes first) and raises
    KeyboardInterrupt, whose attribute log is the RunLog of the lines that ran.
    """
    seed = _seed_or_none(seed)
    data, path = None, None
    if isinstance(script, bytes):
        data = script
    elif isinstance(script, str) and (
        script == "" or "\n" in script or script.startswith("SortingInput.dat")
    ):
        data = script.encode()
    elif isinstance(script, (str, _os.PathLike)):
        path = _os.fspath(script)
        if isinstance(path, bytes):
            path = _os.fsdecode(path)
        if "\0" in path:
            raise ValueError("the script's path holds a NUL character")
    else:
        raise TypeError(f"script must be text, bytes or a path, not {type(script).__name__}")
    with _RUN_LOCK:
        status, log, interrupted = _core.run(data, path, seed)
    text = log.decode("utf-8", errors="surrogateescape")
    entries = RunLog(_entries(text), status, text)
    if interrupted:
        stopped = KeyboardInterrupt(
            f"run stopped after {len(entries)} entries; they are in this exception's log")
        stopped.log = entries
        raise stopped
    return entries


# Last, once trace is defined: counting's trace takes a routine of your own as well as one of the six.
from .counting import Counts, OwnTrace, RoutineError, count, scratch, trace  # noqa: E402,F811
