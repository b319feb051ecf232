"""Traces written by sortbench-trace: reading one and checking its shape, so that a damaged or
hand-edited trace is refused with a message instead of half shown."""

import json

from .. import labels, routines
from ..errors import Fail, os_message, shown

METHODS = tuple(m.code for m in labels.METHOD_TABLE)
HELD = ("pivot", "temp", "sift")
BLOCKS = ("array", "scratch", "buffer")
OPERATORS = ("<", ">", ">=")
# Each rule is the name of assignments or of comparisons, as the routines' descriptors say.
ASSIGNMENT_RULES = {r for r, about in routines.rules().items() if about["kind"] == "assignment"}
COMPARISON_RULES = {r for r, about in routines.rules().items() if about["kind"] == "comparison"}
# The structure events and their keys, each a position unless named here.
STRUCTURE = {"partition": ("left", "right", "pivot"), "selection": ("left", "right"),
             "push": ("left", "right"), "pop": ("left", "right"),
             "sift-down": ("start", "last"), "merge": ("start", "mid", "end"),
             "pass": ("width",), "swap": (), "make-heap": ("first", "last"), "extract": ("m",)}
KINDS = {"assignment", "comparison"} | set(STRUCTURE)
# The rules each routine's steps follow.
METHOD_RULES = {m.code: set(m.rules) for m in labels.METHOD_TABLE}
INT32 = (-2 ** 31, 2 ** 31 - 1)
# The most elements sortbench-trace traces (kLargestTrace in src/TraceCli.h), and so the most a
# page is made to play.
LARGEST = 4096


# A user's routine (sortbench.trace, sortbench::WriteTraceJson) follows the general rule alone:
# a store into the array or a scratch buffer, a held value stored, a key comparison.
OWN_RULES = {"store", "hold", "compare"}
OWN_MADE = ({"assignment", "comparison"}, {"array", "scratch", "temp"})
OWN_OPERATORS = ("<", "<=", ">", ">=", "==", "!=")
# Bounds of the code block a Python trace carries, beyond which it is no routine's source.
CODE_LINES = 2000
CODE_LINE_LENGTH = 500


def _made(method):
    """The kinds of event and the operands' places a trace of method holds, from its
    descriptor: a page draws no other."""
    about = routines.descriptor(method)
    kinds = {"assignment", "comparison"} | set(about.get("structure", ()))
    places = {"array"} | {h["place"] for h in about["held"]}
    if "row" in about:
        places.add(about["row"]["place"])
    return kinds, places


class Damaged(Exception):
    """What is wrong with a trace, said in a few words."""


def _integer(value, what, low=None, high=None):
    # bool is an int in Python, but true is no number in a trace.
    if isinstance(value, bool) or not isinstance(value, int):
        raise Damaged("%s is %s, not an integer" % (what, _shown(value)))
    if (low is not None and value < low) or (high is not None and value > high):
        raise Damaged("%s is %d, outside %d..%d" % (what, value, low, high))
    return value


def _string(value, what):
    if not isinstance(value, str):
        raise Damaged("%s is %s, not a string" % (what, _shown(value)))
    return value


def _shown(value):
    text = json.dumps(value)
    return text if len(text) <= 20 else text[:17] + "..."


def _values(value, what):
    if not isinstance(value, list):
        raise Damaged("%s is %s, not a list of integers" % (what, _shown(value)))
    for k, v in enumerate(value):
        _integer(v, "%s[%d]" % (what, k), *INT32)
    return value


def _operand(op, what, n, scratch, places):
    if not isinstance(op, dict):
        raise Damaged("%s is %s, not an operand" % (what, _shown(op)))
    place = op.get("place")
    if place not in places:
        raise Damaged("%s has the place %s, not one of %s" % (
            what, _shown(place), ", ".join(p for p in BLOCKS + HELD if p in places)))
    _integer(op.get("value"), what + ".value", *INT32)
    if place in BLOCKS:
        size = scratch if place == "scratch" else n
        if size is None:
            raise Damaged("%s lies in the scratch array before any merge" % what)
        at = _integer(op.get("at"), what + ".at")
        if not 0 <= at < size:
            raise Damaged("%s.at is %d, outside the %s of %d elements" % (what, at, place, size))


def _own_event(e, k, n, state, lines):
    """An own routine's step: its rule one of the general rule's, its operands placed, its
    source line (when the trace has code) inside the code."""
    what = "event %d" % k
    if not isinstance(e, dict):
        raise Damaged("%s is %s, not an object" % (what, _shown(e)))
    kind = e.get("kind")
    if kind not in OWN_MADE[0]:
        raise Damaged("%s has the kind %s, which a routine of one's own never makes" % (
            what, _shown(kind)))
    rule = e.get("rule")
    if rule not in OWN_RULES or (rule == "compare") != (kind == "comparison"):
        raise Damaged("%s: %s has the rule %s, which the general rule has not" % (
            what, kind, _shown(rule)))
    first, second = ("target", "source") if kind == "assignment" else ("first", "second")
    for key in (first, second):
        op = e.get(key)
        _operand(op, "%s.%s" % (what, key), n, state["scratch"], OWN_MADE[1])
        if "name" in op:
            _string(op["name"], "%s.%s.name" % (what, key))
    if kind == "comparison":
        if e.get("op") not in OWN_OPERATORS:
            raise Damaged("%s.op is %s, not one of %s" % (what, _shown(e.get("op")),
                                                          " ".join(OWN_OPERATORS)))
        if not isinstance(e.get("outcome"), bool):
            raise Damaged("%s.outcome is %s, not true or false" % (
                what, _shown(e.get("outcome"))))
    if lines is not None:
        _integer(e.get("line"), what + ".line", *lines)
    elif "line" in e:
        raise Damaged("%s has a source line, but the trace has no code" % what)
    return kind


def _code(code):
    """The first and last line numbers of a trace's code block, checked."""
    if not isinstance(code, dict):
        raise Damaged("code is %s, not an object" % _shown(code))
    for key in ("routine", "file"):
        if len(_string(code.get(key), "code." + key)) > CODE_LINE_LENGTH:
            raise Damaged("code.%s is longer than %d characters" % (key, CODE_LINE_LENGTH))
    first = _integer(code.get("firstLine"), "code.firstLine", 1)
    lines = code.get("lines")
    if not isinstance(lines, list) or not lines:
        raise Damaged("code.lines is %s, not a list of lines" % _shown(lines))
    if len(lines) > CODE_LINES:
        raise Damaged("code.lines holds %d lines, more than %d" % (len(lines), CODE_LINES))
    for k, line in enumerate(lines):
        if len(_string(line, "code.lines[%d]" % k)) > CODE_LINE_LENGTH:
            raise Damaged("code.lines[%d] is longer than %d characters" % (k, CODE_LINE_LENGTH))
    return first, first + len(lines) - 1


def _event(e, k, n, method, rules, made, state):
    what = "event %d" % k
    if not isinstance(e, dict):
        raise Damaged("%s is %s, not an object" % (what, _shown(e)))
    kind = e.get("kind")
    if kind not in KINDS:
        raise Damaged("%s has the kind %s, which no trace holds" % (what, _shown(kind)))
    kinds, places = made
    if kind not in kinds:
        raise Damaged("%s has the kind %s, which %s never makes" % (what, _shown(kind), method))
    if kind in ("assignment", "comparison"):
        rule = e.get("rule")
        allowed = ASSIGNMENT_RULES if kind == "assignment" else COMPARISON_RULES
        if rule not in allowed or rule not in rules:
            raise Damaged("%s: %s has the rule %s, which %s does not follow" % (
                what, kind, _shown(rule), method))
        if kind == "assignment":
            _operand(e.get("target"), what + ".target", n, state["scratch"], places)
            _operand(e.get("source"), what + ".source", n, state["scratch"], places)
        else:
            _operand(e.get("first"), what + ".first", n, state["scratch"], places)
            _operand(e.get("second"), what + ".second", n, state["scratch"], places)
            if e.get("op") not in OPERATORS:
                raise Damaged("%s.op is %s, not one of %s" % (what, _shown(e.get("op")),
                                                              " ".join(OPERATORS)))
            if not isinstance(e.get("outcome"), bool):
                raise Damaged("%s.outcome is %s, not true or false" % (
                    what, _shown(e.get("outcome"))))
        return kind
    for key in STRUCTURE[kind]:
        where = "%s.%s" % (what, key)
        if key == "pivot":
            _integer(e.get(key), where, *INT32)
        elif key == "width":
            _integer(e.get(key), where, 1, max(n, 1))
        elif key == "last":
            _integer(e.get(key), where, -1, n - 1)  # a sift-down over an empty range
        else:
            _integer(e.get(key), where, 0, n - 1)
    if kind == "merge":
        if not e["start"] <= e["mid"] < e["end"]:
            raise Damaged("%s: the runs %d..%d and %d..%d are not two runs" % (
                what, e["start"], e["mid"], e["mid"] + 1, e["end"]))
        state["scratch"] = e["end"] - e["start"] + 1
    elif kind in ("partition", "selection", "push", "pop") and e["left"] > e["right"]:
        raise Damaged("%s: the range %d..%d is empty" % (what, e["left"], e["right"]))
    return kind


def check_trace(trace):
    """Raises Damaged unless trace has the shape sortbench-trace writes: every field of the
    right type and inside its range, every position inside its array, every step's rule one
    of its routine's."""
    if not isinstance(trace, dict) or trace.get("format") != "sortbench-trace":
        raise Damaged("not a trace written by sortbench-trace")
    for key in ("method", "methodLabel", "arrangementLabel", "size", "input", "events",
                "output", "counts"):
        if key not in trace:
            raise Damaged("it has no %r" % key)
    method = trace["method"]
    own = trace.get("own", False)
    if not isinstance(own, bool):
        raise Damaged("own is %s, not true or false" % _shown(own))
    if own:
        if len(_string(method, "method")) > labels.OWN_LABEL_LONGEST:
            raise Damaged("method is longer than %d characters" % labels.OWN_LABEL_LONGEST)
    elif method not in METHODS:
        raise Damaged("method is %s, not one of %s" % (_shown(method), ", ".join(METHODS)))
    for key in ("methodLabel", "arrangement", "arrangementLabel"):
        if key in trace:
            _string(trace[key], key)
    if "code" in trace and not own:
        raise Damaged("it holds code, which only a trace of one's own routine carries")
    lines = _code(trace["code"]) if own and trace.get("code") is not None else None
    if trace.get("seed") is not None:
        _integer(trace["seed"], "seed", 0, 2 ** 32 - 1)
    n = len(_values(trace["input"], "input"))
    if n == 0:
        raise Damaged("it traces an empty array")
    if n > LARGEST:
        raise Damaged("it traces %d elements, more than the %d sortbench-trace traces" % (
            n, LARGEST))
    if _integer(trace["size"], "size") != n:
        raise Damaged("size is %d, but the input holds %d elements" % (trace["size"], n))
    if len(_values(trace["output"], "output")) != n:
        raise Damaged("the output holds %d elements, the input %d" % (len(trace["output"]), n))
    counts = trace["counts"]
    if not isinstance(counts, dict):
        raise Damaged("counts is %s, not an object" % _shown(counts))
    for key in ("assignments", "comparisons"):
        if key not in counts:
            raise Damaged("counts has no %r" % key)
        _integer(counts[key], "counts." + key, 0)
    events = trace["events"]
    if not isinstance(events, list):
        raise Damaged("events is %s, not a list" % _shown(events))
    state = {"scratch": None}
    if own:
        # A scratch buffer has no merge event to size it: any position the input could have.
        state["scratch"] = n
        rules = made = None
    else:
        rules, made = METHOD_RULES[method], _made(method)
    tally = {"assignment": 0, "comparison": 0}
    for k, e in enumerate(events):
        kind = (_own_event(e, k, n, state, lines) if own
                else _event(e, k, n, method, rules, made, state))
        if kind in tally:
            tally[kind] += 1
    for key, kind in (("assignments", "assignment"), ("comparisons", "comparison")):
        if counts[key] != tally[kind]:
            raise Damaged("counts.%s is %d, but the events hold %d" % (
                key, counts[key], tally[kind]))


def _no_constant(name):
    raise ValueError("%s is no number a trace holds" % name)


def read_trace(path):
    """The trace in path, refused with a one-line message unless its shape is sound."""
    try:
        with open(path, encoding="utf-8") as f:
            trace = json.load(f, parse_constant=_no_constant)
    except OSError as e:
        raise Fail("cannot read %s: %s" % (shown(path), os_message(e)))
    except (ValueError, RecursionError) as e:
        raise Fail("%s is not JSON: %s" % (shown(path), e))
    try:
        check_trace(trace)
    except Damaged as e:
        message = str(e)
        if message.startswith("not a trace"):
            raise Fail("%s is %s" % (shown(path), message))
        raise Fail("%s is a damaged trace: %s" % (shown(path), message))
    return trace
