"""The page that plays traces written by sortbench-trace: one self-contained HTML file whose
inline script replays the events on the bars, with the two counters."""

import json
import os
import pathlib

from .errors import Fail, os_message

TEMPLATE = "trace.html.j2"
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
    for key in ("method", "methodLabel", "input", "events", "output", "counts"):
        if key not in trace:
            raise Fail("%s has no %r" % (path, key))
    if not trace["input"]:
        raise Fail("%s traces an empty array" % path)
    for k, event in enumerate(trace["events"]):
        if not isinstance(event, dict) or event.get("kind") not in KINDS:
            raise Fail("%s: event %d has no kind the page knows" % (path, k))
    return trace


def counting_link(page):
    """Where the page links the rules to: docs/counting.md in the sources, or the installed
    copy beside the README, relative to the page so that pages kept with the sources keep their
    links; a bare relative name when neither is found."""
    here = pathlib.Path(__file__).resolve().parent
    for candidate in (here.parent.parent / "docs" / "counting.md",
                      here.parent.parent / "doc" / "sortbench" / "counting.md"):
        if candidate.is_file():
            return os.path.relpath(candidate, os.path.dirname(os.path.abspath(page)))
    return "counting.md"


def _script_json(value):
    # Inside <script>, "</" would end the element; JSON allows "<\/" for it.
    return json.dumps(value, separators=(",", ":")).replace("</", "<\\/")


def write_trace_page(path, traces):
    if len(traces) == 2 and traces[0]["input"] != traces[1]["input"]:
        raise Fail("the two traces sort different arrays; trace both methods on the same "
                   "array (the same --values, or the same arrangement, size and seed)")
    import jinja2
    env = jinja2.Environment(
        loader=jinja2.FileSystemLoader(os.path.join(os.path.dirname(__file__), "templates")),
        autoescape=True, trim_blocks=True, lstrip_blocks=True,
        undefined=jinja2.StrictUndefined)
    title = " vs ".join(t["methodLabel"] for t in traces)
    html = env.get_template(TEMPLATE).render(
        title=title, traces=traces, data=_script_json(traces), counting=counting_link(path))
    try:
        with open(path, "w", encoding="utf-8") as f:
            f.write(html)
    except OSError as e:
        raise Fail("cannot write %s: %s" % (path, os_message(e)))


def run_trace(args):
    """sortbench-report --trace TRACE.json [--trace TRACE2.json] --html PAGE."""
    from . import deps
    deps.require(("jinja2",), "--trace")
    write_trace_page(args.html, [read_trace(path) for path in args.trace])
    return 0
