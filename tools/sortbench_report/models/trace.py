"""Traces written by sortbench-trace, read and checked enough that a page can play them."""

import json

from ..errors import Fail, os_message

KINDS = {"assignment", "comparison", "partition", "selection", "sift-down", "merge", "pass",
         "swap", "push", "pop"}


def read_trace(path):
    """The trace in path, checked enough that the page can play it."""
    try:
        with open(path, encoding="utf-8") as f:
            trace = json.load(f)
    except OSError as e:
        raise Fail("cannot read %s: %s" % (path, os_message(e)))
    except ValueError as e:
        raise Fail("%s is not JSON: %s" % (path, e))
    if not isinstance(trace, dict) or trace.get("format") != "sortbench-trace":
        raise Fail("%s is not a trace written by sortbench-trace" % path)
    for key in ("method", "methodLabel", "arrangementLabel", "size", "input", "events",
                "output", "counts"):
        if key not in trace:
            raise Fail("%s has no %r" % (path, key))
    if not trace["input"]:
        raise Fail("%s traces an empty array" % path)
    for k, event in enumerate(trace["events"]):
        if not isinstance(event, dict) or event.get("kind") not in KINDS:
            raise Fail("%s: event %d has no kind the page knows" % (path, k))
    return trace
