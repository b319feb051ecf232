"""The playground page: one self-contained HTML file holding the WebAssembly build of the
traced sorting forms, a worker that runs it, the trace player for the panels and the controls."""

import base64
import os

from ..errors import Fail, os_message
from .templating import environment
from .trace_page import counting_link, inline_asset

TEMPLATE = "playground.html.j2"
# The scripts the template inlines, read as they are: they are not templates.
SCRIPTS = {"player": "trace_player.js", "player_css": "trace_player.css",
           "worker": "playground_worker.js",
           "script": "playground.js"}
# Where the build put the module; the launcher names it for the build tree and the install.
MODULE_VARIABLE = "SORTBENCH_PLAYGROUND_MODULE"
MODULE_HINT = ("build it with the project's CMake, which makes sortbench-trace.wasm when clang "
               "can compile for wasm32-wasi (Debian: apt-get install wasi-libc lld-14 "
               "libclang-rt-14-dev-wasm32 libc++-14-dev-wasm32), or name it with --module")


def default_module():
    return os.environ.get(MODULE_VARIABLE) or None


def read_module(path):
    if not path:
        raise Fail("no WebAssembly module of the sorting routines is known: " + MODULE_HINT)
    try:
        with open(path, "rb") as f:
            data = f.read()
    except OSError as e:
        raise Fail("cannot read the WebAssembly module %s: %s (%s)" % (
            path, os_message(e), MODULE_HINT))
    if data[:4] != b"\0asm":
        raise Fail("%s is not a WebAssembly module" % path)
    return data


def write_playground(path, module_path):
    module = base64.b64encode(read_module(module_path)).decode("ascii")
    scripts = {key: inline_asset(name) for key, name in SCRIPTS.items()}
    html = environment().get_template(TEMPLATE).render(
        module=module, counting=counting_link(path), **scripts)
    try:
        with open(path, "w", encoding="utf-8") as f:
            f.write(html)
    except OSError as e:
        raise Fail("cannot write %s: %s" % (path, os_message(e)))
