"""The Jinja2 environment of the HTML pages, reading the templates beside this module, and the
pages' scripts joined from their modules so that a page stays one file that fetches nothing."""

import os

import jinja2

from ..errors import Fail

TEMPLATES = os.path.join(os.path.dirname(__file__), "templates")

# Each script's modules, in the order they run; names are relative to the templates.
PLAYER = ["player/" + name for name in ("base.js", "words.js", "replay.js", "describe.js",
                                         "layout.js", "draw.js", "own.js", "panel.js", "guide.js")]
PLAYGROUND = ["playground/" + name for name in (
    "base.js", "worker.js", "input.js", "address.js", "panels.js", "playback.js", "tour.js",
    "sound.js", "takeaway.js", "grid.js", "controls.js", "start.js", "load.js")]


def environment():
    return jinja2.Environment(
        loader=jinja2.FileSystemLoader(TEMPLATES),
        autoescape=True, trim_blocks=True, lstrip_blocks=True,
        undefined=jinja2.StrictUndefined)


def source(name):
    """A script or style sheet beside the templates, as it is: not a template, its braces are
    its own. None can hold "</script", which would end the element it is inlined in."""
    with open(os.path.join(TEMPLATES, name), encoding="utf-8") as f:
        text = f.read()
    if "</script" in text.lower():
        raise Fail("%s cannot be inlined in a page: it holds \"</script\"" % name)
    return text


def joined(modules, name=None):
    """The modules as one strict script inside one function, so that their names stay theirs;
    with a name, the object of that name the last module defines is what the script defines."""
    body = "\n".join(_indented(source(m)) for m in modules)
    if name:
        return "var %s = (function () {\n  \"use strict\";\n%s\n  return %s;\n})();\n" % (
            name, body, name)
    return "\"use strict\";\n(function () {\n%s})();\n" % body


def _indented(text):
    return "".join("  " + line if line.strip() else line for line in text.splitlines(True))
