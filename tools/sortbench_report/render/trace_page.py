"""The page that plays traces written by sortbench-trace: one self-contained HTML file whose
inline script replays the events on the bars, with the two counters."""

import json
import os
import pathlib

from ..errors import Fail, os_message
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


def inline_asset(name):
    """A script or style sheet beside the templates, as it is, to be inlined in a page. They
    are not templates: their braces are the language's own."""
    with open(os.path.join(os.path.dirname(__file__), "templates", name), encoding="utf-8") as f:
        text = f.read()
    # Inlined, "</script" or "</style" would end the element early.
    if "</" in text:
        raise Fail("%s cannot be inlined in a page: it holds \"</\"" % name)
    return text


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
        title=title, traces=traces, data=_script_json(traces), counting=counting_link(path),
        player=inline_asset("trace_player.js"), player_css=inline_asset("trace_player.css"))
    try:
        with open(path, "w", encoding="utf-8") as f:
            f.write(html)
    except OSError as e:
        raise Fail("cannot write %s: %s" % (path, os_message(e)))
