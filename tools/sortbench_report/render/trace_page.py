"""The page that plays traces written by sortbench-trace: one self-contained HTML file whose
inline script replays the events on the bars, with the two counters."""

import json
import os
import pathlib

from ..errors import Fail, os_message, shown
from ..outputs import replacing
from .templating import environment

TEMPLATE = "trace.html.j2"


def counting_link(page):
    """Where the page links the rules to: docs/counting.md in the sources, or the installed
    copy beside the README, relative to the page so that pages kept with the sources keep their
    links; a bare relative name when neither is found."""
    here = pathlib.Path(__file__).resolve().parent
    for candidate in (here.parents[2] / "docs" / "counting.md",
                      here.parents[2] / "doc" / "sortbench" / "counting.md"):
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
    env = environment()
    title = " vs ".join(t["methodLabel"] for t in traces)
    html = env.get_template(TEMPLATE).render(
        title=title, traces=traces, data=_script_json(traces), counting=counting_link(path))
    try:
        with replacing(path, "w", encoding="utf-8") as f:
            f.write(html)
    except OSError as e:
        raise Fail("cannot write %s: %s" % (shown(path), os_message(e)))
