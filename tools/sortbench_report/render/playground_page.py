"""The playground page: one self-contained HTML file holding the WebAssembly build of the
traced sorting forms, a worker that runs it, the trace player's panels and the controls."""

import base64
import os

from ..errors import Fail, os_message
from .templating import environment
from .trace_code import page_data
from .trace_page import TEMPLATES, player_sources, script_json

TEMPLATE = "playground.html.j2"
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


def _script(name):
    """A script beside the templates, as it is: it is not a template, its braces are its own."""
    with open(os.path.join(TEMPLATES, name), encoding="utf-8") as f:
        text = f.read()
    if "</script" in text.lower():
        raise Fail("%s cannot be inlined in a page: it holds \"</script\"" % name)
    return text


def write_playground(path, module_path):
    module = base64.b64encode(read_module(module_path)).decode("ascii")
    script, style = player_sources()
    html = environment().get_template(TEMPLATE).render(
        module=module, teaching=script_json(page_data()), player_js=script, player_css=style,
        worker=_script("playground_worker.js"), script=_script("playground.js"))
    try:
        with open(path, "w", encoding="utf-8") as f:
            f.write(html)
    except OSError as e:
        raise Fail("cannot write %s: %s" % (path, os_message(e)))
