"""The labels sortbench writes, in the order reports list them. Everything else reads them here.

The methods come from methods.json beside this file, the table the program's build writes from
its own list of routines, so that a routine added there reaches every reader."""

import json
import os
from typing import NamedTuple

from . import logformat

METHOD_TABLE_PATH = os.path.join(os.path.dirname(os.path.abspath(__file__)), "methods.json")


class Method(NamedTuple):
    code: str        # the script's code, e.g. "quio"
    label: str       # the log's label, without its ';'
    title: str       # the console echo's title
    name: str        # what the routine is, in a few words
    routine: str     # the counted routine's function name
    storage: bool    # whether it asks for storage of its own
    rules: tuple     # the trace rules its steps follow


def read_method_table(path=METHOD_TABLE_PATH):
    """The methods of a methods.json, in the program's order."""
    with open(path, encoding="utf-8") as f:
        rows = json.load(f)["methods"]
    return tuple(Method(*(tuple(row[f]) if f == "rules" else row[f] for f in Method._fields))
                 for row in rows)


METHOD_TABLE = read_method_table()
METHOD_BY_CODE = {m.code: m for m in METHOD_TABLE}
# Method label -> script code; the second form of each algorithm carries the suffix O.
METHOD_CODES = {m.label: m.code for m in METHOD_TABLE}
METHODS = tuple(METHOD_CODES)

ARRANGEMENT_CODES = {
    "Sorted": "sor",
    "Random": "ran",
    "Almost Sorted": "als",
    "Inverted": "inv",
}
ARRANGEMENTS = tuple(ARRANGEMENT_CODES)

# The random arrangements are seeded by the clock's second, so their counts vary between
# runs; on these two the counts are a function of the size alone.
EXACT_ARRANGEMENTS = ("Sorted", "Inverted")
# Exact as well when both runs drew their arrays from the same seed.
SEEDED_ARRANGEMENTS = ("Random", "Almost Sorted")

COUNTS = ("assignments", "comparisons")
MEASURES = COUNTS + (logformat.TIME_UNIT,)

TIME_RESOLUTION = logformat.TIME_RESOLUTION
# Times below a hundred times the resolution are too coarse to fit.
DEFAULT_TIME_FLOOR = 1e-4


# A routine of the user's own (sortbench::WriteResultLine, sortbench.count) is logged under its
# name and this mark, so that a line of the six with a damaged label is not taken for one.
OWN_MARK = " (own)"
OWN_LABEL_LONGEST = 80


def own_label(text):
    """text as the label of a user's routine, mark included, if it is one; else None."""
    label = text.strip()
    if (label.endswith(OWN_MARK) and len(label) > len(OWN_MARK)
            and len(label) <= OWN_LABEL_LONGEST and label.isprintable()
            and ";" not in label and label not in METHOD_CODES):
        return label
    return None


def is_own(method):
    """Whether a method label is a user's routine rather than one of the six."""
    return method not in METHOD_CODES


def method_order(method):
    """The six in the program's order, then users' routines by label."""
    if method in METHOD_CODES:
        return (METHODS.index(method), "")
    return (len(METHODS), method)


def arrangement_order(arrangement):
    return ARRANGEMENTS.index(arrangement)
