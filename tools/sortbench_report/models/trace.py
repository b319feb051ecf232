"""Traces written by sortbench-trace, read and checked enough that a page can play them."""

import json

from ..errors import Fail, os_message, shown

KINDS = {"assignment", "comparison", "partition", "selection", "sift-down", "merge", "pass",
         "swap", "push", "pop"}


def read_trace(path):
    """The trace in path, checked enough that the page can play it."""
    try:
        with open(path, encoding="utf-8") as f:
            trace = json.load(f)
    except OSError as e:
        raise Fail("cannot read %s: %s" % (shown(path), os_message(e)))
    except ValueError as e:
        raise Fail("%s is not JSON: %s" % (shown(path), e))
    if not isinstance(trace, dict) or trace.get("format") != "sortbench-trace":
        raise Fail("%s is not a trace written by sortbench-trace" % shown(path))
    for key in ("method", "methodLabel", "arrangementLabel", "size", "input", "events",
                "output", "counts"):
        if key not in trace:
            raise Fail("%s has no %r" % (shown(path), key))
    if not trace["input"]:
        raise Fail("%s traces an empty array" % shown(path))
    for k, event in enumerate(trace["events"]):
        if not isinstance(event, dict) or event.get("kind") not in KINDS:
            raise Fail("%s: event %d has no kind the page knows" % (shown(path), k))
    return trace
