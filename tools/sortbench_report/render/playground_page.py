"""The playground page: one self-contained HTML file holding the WebAssembly build of the
traced sorting forms, a worker that runs it, the trace player's panels and the controls."""

import base64
import os

from ..errors import Fail, os_message, shown
from ..models.trace import STRUCTURE
from ..outputs import replacing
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


# The module is about 70 kB; a file far larger is not it, and would be read, encoded and
# embedded whole before the page could say so.
LARGEST_MODULE = 64 << 20
MAGIC = b"\0asm"


def read_module(path):
    if not path:
        raise Fail("no WebAssembly module of the sorting routines is known: " + MODULE_HINT)
    try:
        with open(path, "rb") as f:
            # The header first: a device or a large file that is no module is refused
            # before anything more of it is read.
            data = f.read(len(MAGIC))
            if data != MAGIC:
                raise Fail("%s is not a WebAssembly module" % shown(path))
            data += f.read(LARGEST_MODULE + 1 - len(MAGIC))
    except OSError as e:
        raise Fail("cannot read the WebAssembly module %s: %s; %s" % (
            shown(path), os_message(e), MODULE_HINT))
    if len(data) > LARGEST_MODULE:
        raise Fail("%s is larger than %d MB: not the playground's WebAssembly module" % (
            shown(path), LARGEST_MODULE >> 20))
    return data


def write_playground(path, module_path):
    module = base64.b64encode(read_module(module_path)).decode("ascii")
    script, style = player_sources()
    html = environment().get_template(TEMPLATE).render(
        module=module, teaching=script_json(dict(page_data(), shown=SHOWN, spans=STRUCTURE)),
        player_js=script, player_css=style, worker=source("playground_worker.js"), script=joined(PLAYGROUND))
    # Whole or not at all, as every other output.
    with replacing(path, "w", encoding="utf-8") as f:
        f.write(html)
