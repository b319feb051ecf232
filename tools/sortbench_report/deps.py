"""Checking for the third-party modules before any of them is imported."""

import importlib.util
import sys

from .errors import Fail

DEBIAN_PACKAGES = {"numpy": "python3-numpy", "scipy": "python3-scipy",
                   "matplotlib": "python3-matplotlib", "jinja2": "python3-jinja2"}


def missing(*modules):
    out = []
    for m in modules:
        try:
            found = importlib.util.find_spec(m) is not None
        except (ImportError, ValueError):
            found = False
        if not found:
            out.append(m)
    return out


def require(modules, what):
    absent = missing(*modules)
    if absent:
        raise Fail("%s needs %s, which %s cannot import; install the Debian package%s %s, "
                   "or run the launcher build/sortbench-report" % (
                       what, ", ".join(absent), sys.executable,
                       "s" if len(absent) > 1 else "",
                       " ".join(DEBIAN_PACKAGES[m] for m in absent)), 2)
