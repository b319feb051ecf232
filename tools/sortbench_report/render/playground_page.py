"""The playground page: one self-contained HTML file holding the WebAssembly build of the
traced sorting forms, a worker that runs it, the trace player's panels and the controls."""

import base64
import os

from ..errors import Fail, os_message
from ..models.trace import STRUCTURE
from .templating import PLAYGROUND, environment, joined, source
from .trace_code import page_data
from .trace_page import player_sources, script_json

TEMPLATE = "playground.html.j2"
# The panels the page opens with, before the address or the user chooses.
SHOWN = ["qui", "mer"]
# Where the build put the module; the launcher names it for the build tree and the install.
MODULE_VARIABLE = "SORTBENCH_PLAYGROUND_MODULE"
MODULE_HINT = ("the project's CMake builds it as sortbench-trace.wasm when clang can compile "
               "for wasm32-wasi (Debian: apt-get install wasi-libc lld-14 "
               "libclang-rt-14-dev-wasm32 libc++-14-dev-wasm32), or name one with --module")


def default_module():
    return os.environ.get(MODULE_VARIABLE) or None


def read_module(path):
    if not path:
        raise Fail("no WebAssembly module of the sorting routines is known: " + MODULE_HINT)
    try:
        with open(path, "rb") as f:
            data = f.read()
    except OSError as e:
        raise Fail("cannot read the WebAssembly module %s: %s; %s" % (
            path, os_message(e), MODULE_HINT))
    if data[:4] != b"\0asm":
        raise Fail("%s is not a WebAssembly module" % path)
    return data


def write_playground(path, module_path):
    module = base64.b64encode(read_module(module_path)).decode("ascii")
    script, style = player_sources()
    html = environment().get_template(TEMPLATE).render(
        module=module, teaching=script_json(dict(page_data(), shown=SHOWN, spans=STRUCTURE)), player_js=script,
        player_css=style, worker=source("playground_worker.js"), script=joined(PLAYGROUND))
    try:
        with open(path, "w", encoding="utf-8") as f:
            f.write(html)
    except OSError as e:
        raise Fail("cannot write %s: %s" % (path, os_message(e)))
