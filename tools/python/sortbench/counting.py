"""Counting a sorting routine of your own by the rule every count of sortbench follows: an
assignment is one store of an element value into the array, a scratch buffer or a held value;
a comparison is one key comparison.

The routine is a plain function routine(a) that sorts a in place with a[i], a[i] = x, len(a)
and comparisons between elements. It gets a counting array: its stores count, its elements
compare through keys that count, and the routine's frame is watched so that a held value
(temp = a[i], a pivot) counts when it is stored, without any change to the routine's code.
"""

import dis as _dis
import inspect as _inspect
import json as _json
import operator as _operator
import os as _os
import sys as _sys
import threading as _threading
from typing import NamedTuple as _NamedTuple

from . import trace as _trace_of_six  # rebound by the package to the dispatcher below

__all__ = ["Counts", "OwnTrace", "RoutineError", "count", "scratch", "trace"]

#: The pages play traces of up to this many values, as sortbench-trace allows.
TRACE_LARGEST_SIZE = 4096
#: The steps count and trace allow before they stop a routine that runs away.
COUNT_LARGEST_EVENTS = 100_000_000
TRACE_LARGEST_EVENTS = 2_000_000

_INT32 = (-(2**31), 2**31 - 1)


class Counts(_NamedTuple):
    """What count returns: the counts, the sorted values (a list) and sorted=True."""

    assignments: int
    comparisons: int
    values: list
    sorted: bool


class RoutineError(Exception):
    """The routine did not sort: it raised, left the array unsorted, changed its values, or
    ran past the events allowed. The counts made so far are kept: assignments, comparisons,
    values (the array as the routine left it) and position (the first wrong one, or None)."""

    def __init__(self, message, assignments, comparisons, values, position=None):
        super().__init__(message)
        self.assignments = assignments
        self.comparisons = comparisons
        self.values = values
        self.position = position


class _Stop(BaseException):
    """Raised inside the routine when it passes the events allowed; BaseException so that a
    routine's own `except Exception` does not swallow it."""


class _Session:
    """The counters and the events of one trace (count runs _counting_kit's lean session)."""

    def __init__(self, largest, events, code_file):
        self.assignments = 0
        self.comparisons = 0
        self.largest = largest
        self.events = events
        self.code_file = code_file

    def tick(self):
        if self.assignments + self.comparisons >= self.largest:
            raise _Stop()

    def line(self):
        """The line of the routine's source that made the current step."""
        frame = _sys._getframe(2)
        while frame is not None and frame.f_code.co_filename != self.code_file:
            frame = frame.f_back
        return None if frame is None else frame.f_lineno

    key_type = None  # set below, once _Key is defined

    def array(self, values, place):
        return _CountingArray(values, place, self)

    def hold(self, name, key, line):
        """The routine stored element key in its variable name, on line."""
        self.tick()
        self.assignments += 1
        source = key.operand()
        key.place, key.name = "temp", name
        self.events.append({"kind": "assignment", "rule": "hold", "target": key.operand(),
                            "source": source, "line": line})


_local = _threading.local()


def _session():
    session = getattr(_local, "session", None)
    if session is None:
        raise RuntimeError("sortbench.scratch is for routines run by sortbench.count or trace")
    return session


class _Key:
    """An element as the routine sees it: it compares with other elements, counting each
    comparison, and remembers where it was read from, for traces."""

    __slots__ = ("value", "place", "at", "name", "session")

    def __init__(self, value, place, at, session):
        self.value = value
        self.place = place
        self.at = at
        self.name = None
        self.session = session

    def __repr__(self):
        return repr(self.value)

    def operand(self):
        if self.place == "temp":
            out = {"place": "temp", "value": self.value}
            if self.name is not None:
                out["name"] = self.name
            return out
        return {"place": self.place, "at": self.at, "value": self.value}

    def _compare(self, other, op, test):
        if not isinstance(other, _Key):
            raise _compared_with(other)
        session = self.session
        session.tick()
        session.comparisons += 1
        outcome = test(self.value, other.value)
        session.events.append({"kind": "comparison", "rule": "compare", "first": self.operand(),
                               "op": op, "second": other.operand(), "outcome": bool(outcome),
                               "line": session.line()})
        return outcome

    def __lt__(self, other):
        return self._compare(other, "<", _operator.lt)

    def __le__(self, other):
        return self._compare(other, "<=", _operator.le)

    def __gt__(self, other):
        return self._compare(other, ">", _operator.gt)

    def __ge__(self, other):
        return self._compare(other, ">=", _operator.ge)

    def __eq__(self, other):
        return self._compare(other, "==", _operator.eq)

    def __ne__(self, other):
        return self._compare(other, "!=", _operator.ne)

    __hash__ = None


def _compared_with(other):
    return TypeError(f"an element is compared with {type(other).__name__} {other!r}: a "
                     "routine compares elements with elements")


def _stored_not_element(x, place, k):
    return TypeError(f"{type(x).__name__} {x!r} is stored in {place}[{k}]: a routine stores "
                     "the elements it read")


_Session.key_type = _Key


class _CountingArray:
    """The array (or a scratch buffer) a routine sorts: every store into it counts."""

    __slots__ = ("_values", "_place", "_session")

    def __init__(self, values, place, session):
        self._values = values
        self._place = place
        self._session = session

    def __len__(self):
        return len(self._values)

    def __repr__(self):
        return f"<{self._place} of {len(self._values)} elements>"

    def _index(self, i):
        n = len(self._values)
        k = i.__index__() if not isinstance(i, int) else i
        if k < 0:
            k += n
        if not 0 <= k < n:
            raise IndexError(f"{self._place} index {i} out of range for {n} elements")
        return k

    def _key(self, k):
        value = self._values[k]
        if value is _UNSET:
            raise ValueError(f"scratch[{k}] is read before anything was stored there")
        return _Key(value, self._place, k, self._session)

    def __getitem__(self, i):
        if isinstance(i, slice):
            return [self._key(k) for k in range(*i.indices(len(self._values)))]
        return self._key(self._index(i))

    def _store(self, k, x):
        if not isinstance(x, _Key):
            raise _stored_not_element(x, self._place, k)
        session = self._session
        session.tick()
        session.assignments += 1
        session.events.append({"kind": "assignment", "rule": "store",
                               "target": {"place": self._place, "at": k, "value": x.value},
                               "source": x.operand(), "line": session.line()})
        self._values[k] = x.value

    def __setitem__(self, i, x):
        if isinstance(i, slice):
            targets = range(*i.indices(len(self._values)))
            x = list(x)
            if len(x) != len(targets):
                raise ValueError(f"{len(x)} elements are stored in a slice of {len(targets)}")
            for k, v in zip(targets, x):
                self._store(k, v)
            return
        self._store(self._index(i), x)

    def __iter__(self):
        return (self._key(k) for k in range(len(self._values)))


class _Unset:
    def __repr__(self):
        return "<unset>"


_UNSET = _Unset()


def scratch(n):
    """A counting buffer of n elements for a routine run by count or trace (a merge's run
    buffer): stores into it count as assignments, as stores into the array do. Reading an
    element before one was stored there is a ValueError."""
    n = int(n)
    if n < 0:
        raise ValueError(f"a scratch buffer of {n} elements")
    return _session().array([_UNSET] * n, "scratch")


def _counting_kit(largest):
    """The session, element and array types of one count (no trace): the same counts as
    _Session, _Key and _CountingArray, kept in this function's variables, with each step one
    short method and no event kept, because count runs a routine's every step through them."""
    steps = 0  # assignments and comparisons
    comparisons = 0
    new = object.__new__

    class Key:
        __slots__ = ("value",)

        def __repr__(self):
            return repr(self.value)

        def __lt__(self, other):
            nonlocal steps, comparisons
            if other.__class__ is not Key:
                raise _compared_with(other)
            if steps >= largest:
                raise _Stop()
            steps += 1
            comparisons += 1
            return self.value < other.value

        def __le__(self, other):
            nonlocal steps, comparisons
            if other.__class__ is not Key:
                raise _compared_with(other)
            if steps >= largest:
                raise _Stop()
            steps += 1
            comparisons += 1
            return self.value <= other.value

        def __gt__(self, other):
            nonlocal steps, comparisons
            if other.__class__ is not Key:
                raise _compared_with(other)
            if steps >= largest:
                raise _Stop()
            steps += 1
            comparisons += 1
            return self.value > other.value

        def __ge__(self, other):
            nonlocal steps, comparisons
            if other.__class__ is not Key:
                raise _compared_with(other)
            if steps >= largest:
                raise _Stop()
            steps += 1
            comparisons += 1
            return self.value >= other.value

        def __eq__(self, other):
            nonlocal steps, comparisons
            if other.__class__ is not Key:
                raise _compared_with(other)
            if steps >= largest:
                raise _Stop()
            steps += 1
            comparisons += 1
            return self.value == other.value

        def __ne__(self, other):
            nonlocal steps, comparisons
            if other.__class__ is not Key:
                raise _compared_with(other)
            if steps >= largest:
                raise _Stop()
            steps += 1
            comparisons += 1
            return self.value != other.value

        __hash__ = None

    class Array(_CountingArray):
        __slots__ = ()

        def _key(self, k):
            value = self._values[k]
            if value is _UNSET:
                raise ValueError(f"scratch[{k}] is read before anything was stored there")
            key = new(Key)
            key.value = value
            return key

        def __getitem__(self, i):
            values = self._values
            if i.__class__ is int and -1 < i < len(values):
                value = values[i]
                if value is not _UNSET:
                    key = new(Key)
                    key.value = value
                    return key
            return _CountingArray.__getitem__(self, i)

        def _store(self, k, x):
            nonlocal steps
            if x.__class__ is not Key:
                raise _stored_not_element(x, self._place, k)
            if steps >= largest:
                raise _Stop()
            steps += 1
            self._values[k] = x.value

        def __setitem__(self, i, x):
            nonlocal steps
            values = self._values
            if i.__class__ is int and -1 < i < len(values) and x.__class__ is Key:
                if steps >= largest:
                    raise _Stop()
                steps += 1
                values[i] = x.value
                return
            _CountingArray.__setitem__(self, i, x)

    class Session:
        events = None
        key_type = Key

        def __init__(self, code_file):
            self.code_file = code_file

        @property
        def assignments(self):
            return steps - comparisons

        @property
        def comparisons(self):
            return comparisons

        def array(self, values, place):
            return Array(values, place, self)

        def hold(self, name, key, line):
            nonlocal steps
            if steps >= largest:
                raise _Stop()
            steps += 1

    return Session


# Opcodes whose result a following store puts in a variable and that never make an element
# (an element has no arithmetic): a line like `j -= 1` need not be looked at by the watcher.
_NOT_ELEMENT = frozenset(("BINARY_OP", "LOAD_CONST", "COMPARE_OP", "IS_OP", "CONTAINS_OP",
                          "UNARY_NOT", "UNARY_NEGATIVE", "BUILD_TUPLE", "BUILD_LIST",
                          "BUILD_MAP", "BUILD_SET", "BUILD_STRING", "FORMAT_VALUE"))


def _stored_names(code):
    """line -> (line, the local names that line stores that may name an element), for the frame
    watcher: only lines with such a store are looked at after they ran."""
    out = {}
    before = None
    for ins in _dis.get_instructions(code):
        if ins.opname in ("STORE_FAST", "STORE_DEREF", "STORE_NAME"):
            line = ins.positions.lineno if ins.positions else None
            if line is not None and not (before is not None and before.opname in _NOT_ELEMENT
                                         and not ins.is_jump_target):
                out.setdefault(line, set()).add(ins.argval)
        before = ins
    return {line: (line, tuple(sorted(names))) for line, names in out.items()}


def _global_trace(session):
    """The trace function that counts the held values a routine stores: after each line of the
    routine's own code (any function of its file), a local variable that now names an element
    it did not name before was stored one. Arguments holding elements count when the function
    is entered.

    Every frame's start passes through global_trace, so it answers other files' frames (the
    counting types' methods among them) with one comparison; a frame of the routine's file
    looks at its variables only after a line that may have stored an element in one."""
    code_file = session.code_file
    hold = session.hold
    key_type = session.key_type
    known = {}

    def global_trace(frame, event, arg):
        code = frame.f_code
        if code.co_filename != code_file:
            return None
        stores = known.get(code)
        if stores is None:
            stores = known[code] = (_stored_names(code).get,
                                    code.co_varnames[:code.co_argcount])
        lookup, arguments = stores
        held = {}
        last = None

        def local_trace(frame_, event_, arg_):
            nonlocal last
            if last is not None:
                local = frame.f_locals
                for name in last[1]:
                    key = local.get(name)
                    if isinstance(key, key_type) and held.get(name) is not key:
                        held[name] = key
                        hold(name, key, last[0])
            last = lookup(frame_.f_lineno) if event_ == "line" else None
            return local_trace

        def first_trace(frame_, event_, arg_):
            nonlocal last
            if arguments:
                local = frame.f_locals
                for name in arguments:
                    key = local.get(name)
                    if isinstance(key, key_type):
                        held[name] = key
                        hold(name, key, frame_.f_lineno)
            last = lookup(frame_.f_lineno) if event_ == "line" else None
            return local_trace

        return first_trace

    return global_trace


def _source(routine):
    try:
        lines, first = _inspect.getsourcelines(routine)
    except (OSError, TypeError):
        return None
    return {"routine": routine.__name__, "file": _os.path.basename(routine.__code__.co_filename),
            "firstLine": first, "lines": [line.rstrip("\n") for line in lines]}


def _run(routine, values, largest, events):
    if not callable(routine) or not hasattr(routine, "__code__"):
        raise TypeError(f"routine must be a Python function, not {type(routine).__name__}")
    values = list(values)
    if not values:
        raise ValueError("values must hold at least one element")
    if events is None:
        session = _counting_kit(largest)(routine.__code__.co_filename)
    else:
        session = _Session(largest, events, routine.__code__.co_filename)
    array = session.array(list(values), "array")
    name = routine.__name__
    watcher = _global_trace(session)
    previous, outer = _sys.gettrace(), getattr(_local, "session", None)
    _local.session = session
    failure = None
    _sys.settrace(watcher)
    try:
        routine(array)
    except _Stop:
        failure = f"{name} passed {largest} counted steps and was stopped"
    except Exception as e:  # the user's routine may raise anything; it is reported
        line = _raised_at(e, session.code_file)
        where = f" at line {line}" if line else ""
        failure = f"{name} raised {type(e).__name__}{where}: {e}"
    finally:
        _sys.settrace(previous)
        _local.session = outer
    out = array._values
    if failure is None:
        failure, position = _check(name, values, out)
    else:
        position = None
    if failure is not None:
        raise RoutineError(failure, session.assignments, session.comparisons, list(out),
                           position)
    return session, out


def _raised_at(error, code_file):
    line = None
    tb = error.__traceback__
    while tb is not None:
        if tb.tb_frame.f_code.co_filename == code_file:
            line = tb.tb_lineno
        tb = tb.tb_next
    return line


def _check(name, values, out):
    """(message, position) for an array that is not the input sorted, else (None, None)."""
    try:
        expected = sorted(values)
    except TypeError as e:
        return f"the values do not compare: {e}", None
    for k, (got, want) in enumerate(zip(out, expected)):
        if got is _UNSET or got != want:
            if any(v is _UNSET for v in out) or _multiset(out) != _multiset(expected):
                return (f"{name} changed the values: position {k} holds {got!r} where the "
                        f"sorted input holds {want!r}"), k
            return (f"{name} left the array unsorted: position {k} holds {got!r} where the "
                    f"sorted input holds {want!r}"), k
    return None, None


def _multiset(values):
    out = {}
    for v in values:
        out[repr(v)] = out.get(repr(v), 0) + 1
    return out


def count(routine, values, max_events=COUNT_LARGEST_EVENTS):
    """Counts routine(a) sorting a copy of values; returns Counts(assignments, comparisons,
    values, sorted=True).

    routine: a Python function that sorts a in place with a[i], a[i] = x, len(a) and
    comparisons between elements (<, <=, >, >=, ==, !=, also through min, max and sorted).
    Each store into a or into a sortbench.scratch(n) buffer is one assignment, and so is each
    element the routine stores in a variable of its own (temp = a[i], a pivot): the routine's
    frame is watched, its code is not changed. values: any sequence of values that compare.

    RoutineError when the routine raises, leaves the array unsorted or changes its values
    (naming the first wrong position), or passes max_events counted steps; it keeps the
    counts so far.
    """
    session, out = _run(routine, values, max_events, None)
    return Counts(session.assignments, session.comparisons, list(out), True)


class OwnTrace:
    """Every counted step of a routine of your own, in order, with the line of its source
    that made it: events (a list of dicts, the fields of sortbench-trace's JSON and "line"),
    input, output, assignments, comparisons, code (the routine's source) and to_json(), the
    trace format sortbench-trace writes with the code block added."""

    def __init__(self, name, input, output, events, counts, code):
        self.method = name
        self.input = input
        self.output = output
        self.events = events
        self.assignments, self.comparisons = counts
        self.code = code

    def __len__(self):
        return len(self.events)

    def __repr__(self):
        return (f"<OwnTrace {self.method} of {len(self.input)} values: {len(self.events)} "
                f"events, {self.assignments} assignments, {self.comparisons} comparisons>")

    def to_json(self):
        dumps = _json.dumps

        def compact(value):
            return dumps(value, separators=(",", ":"))

        head = {"format": "sortbench-trace", "version": 1, "method": self.method,
                "methodLabel": self.method, "own": True, "arrangement": "values",
                "arrangementLabel": "Typed in", "seed": None, "size": len(self.input)}
        parts = [compact(head)[:-1] + ",\n", '"input":' + compact(self.input) + ",\n",
                 '"events":[\n', ",\n".join(compact(e) for e in self.events), "],\n",
                 '"output":' + compact(self.output) + ",\n",
                 '"counts":' + compact({"assignments": self.assignments,
                                        "comparisons": self.comparisons}) + ",\n",
                 '"code":' + compact(self.code) + "}\n"]
        return "".join(parts)


def _trace_values(values):
    values = list(values)
    if not 1 <= len(values) <= TRACE_LARGEST_SIZE:
        raise ValueError(f"a trace takes 1 to {TRACE_LARGEST_SIZE} values, not {len(values)}")
    for k, v in enumerate(values):
        if isinstance(v, bool) or not isinstance(v, int) or not _INT32[0] <= v <= _INT32[1]:
            raise ValueError(f"values[{k}] is {v!r}, not a 32-bit integer")
    return values


def trace(method, values, n=None, seed=None, max_events=None):
    """Traces one sort. trace(routine, values) traces a Python function of your own, counted
    as count counts it, and returns an OwnTrace; trace(method, values) and trace(method,
    arrangement, n, seed=...) trace one of the six as they always have (a Trace).

    For a routine: values, 1 to 4096 32-bit integers, or an arrangement with n and seed as
    for the six; max_events (default TRACE_LARGEST_EVENTS for a routine, the module's
    MAX_EVENTS for the six) stops a trace that runs away. RoutineError as for count.
    """
    if isinstance(method, str):
        if max_events is None:
            return _trace_of_six(method, values, n, seed)
        return _trace_of_six(method, values, n, seed, max_events)
    if max_events is None:
        max_events = TRACE_LARGEST_EVENTS
    if isinstance(values, str):
        if n is None:
            raise TypeError("trace(routine, arrangement, n): n is missing")
        from . import generate

        values = generate(values, n, seed).tolist()
    elif n is not None or seed is not None:
        raise TypeError("n and seed go with an arrangement, not with values")
    values = _trace_values(values)
    events = []
    session, out = _run(method, values, max_events, events)
    return OwnTrace(method.__name__, values, list(out), events,
                    (session.assignments, session.comparisons), _source(method))


trace.__doc__ += "\n    " + (_trace_of_six.__doc__ or "").strip().replace("\n", "\n    ")
