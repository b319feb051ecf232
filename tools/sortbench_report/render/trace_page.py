"""The page that plays traces written by sortbench-trace: one self-contained HTML file whose
inline script replays the events on the bars beside the routine's code, with the counters."""

import json

from ..errors import Fail, os_message, shown
from ..outputs import replacing
from .templating import PLAYER, environment, joined, source
from .trace_code import page_data

TEMPLATE = "trace.html.j2"


def script_json(value):
    # Inside <script> a "<" may end the element or open a comment that swallows the rest, so
    # none is left: JSON reads "\u003c" as the same character.
    return json.dumps(value, separators=(",", ":")).replace("<", "\\u003c")


def player_sources():
    """The player's script and style sheet, for any page that embeds its panels."""
    return joined(PLAYER, "SortbenchPlayer"), source("trace_player.css")


def write_trace_page(path, traces):
    if len(traces) == 2 and traces[0]["input"] != traces[1]["input"]:
        raise Fail("the two traces sort different arrays; trace both methods on the same "
                   "array (the same --values, or the same arrangement, size and seed)")
    title = " vs ".join(t["methodLabel"] for t in traces)
    script, style = player_sources()
    html = environment().get_template(TEMPLATE).render(
        title=title, traces=traces, data=script_json(dict(page_data(), traces=traces)),
        player_js=script, player_css=style, page_js=source("trace_page.js"))
    try:
        with replacing(path, "w", encoding="utf-8") as f:
            f.write(html)
    except OSError as e:
        raise Fail("cannot write %s: %s" % (shown(path), os_message(e)))
