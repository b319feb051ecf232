"""Checking for the third-party modules before any of them is imported."""

import importlib
import sys

from .errors import Fail


def debian_package(module):
    # Debian's own name for a Python module's package (numpy: python3-numpy); an output
    # format's row can name a new module without a table here to keep up.
    return "python3-" + module.lower()


def missing(*modules):
    """The modules that cannot be imported, with why: a module that is installed but fails
    while it is imported (a broken or mismatched build) is as unusable as one that is absent."""
    out = []
    for m in modules:
        try:
            importlib.import_module(m)
        except Exception as e:  # noqa: BLE001 - whatever the module raises, it is unusable
            out.append((m, "%s: %s" % (type(e).__name__, e) if str(e) else type(e).__name__))
    return out


def require(modules, what):
    absent = missing(*modules)
    if absent:
        names = [m for m, _ in absent]
        raise Fail("%s needs %s, which %s cannot import (%s); install the Debian package%s %s, "
                   "or run the launcher build/sortbench-report" % (
                       what, ", ".join(names), sys.executable,
                       "; ".join(why.splitlines()[0] if why else why for _, why in absent),
                       "s" if len(names) > 1 else "",
                       " ".join(debian_package(m) for m in names)), 2)
