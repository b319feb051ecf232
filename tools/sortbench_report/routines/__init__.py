"""Each routine's descriptor for its trace and its page, one JSON file per routine beside this
module (qui.json, ...), with the parts routines share in shared.json and the rules' kinds and
words in rules.json.

A descriptor, once its shared parts are filled in, holds:

  code      the lines of the code panel, [indent, text, rule]: rule names the counted steps
            the line makes, or is null; every rule of the routine lies on exactly one line
  note      a line under the code for names a reader meets without context, or absent
  held      the held values shown beside the bars: [{place, name, compared}], in order
  row       the auxiliary row under the array, {place: "scratch" or "buffer", name, label,
            caption}, or absent
  stack     the stack of pending ranges, {name}, or absent
  structure the uncounted events the routine's trace holds, by kind; its operands lie in the
            array, the held values' places and the row's place only
  tree      true when the array is drawn as a heap too
  pivotLine true when the pivot is drawn across the range it partitions
  phrases   the words for a step, by rule (see the player's words module for their form)
  context   the words for what the routine is working on, in order
  cursors   the code's position names: set anew at structure events ("reset", by kind) and
            moved by counted steps ("step", by rule)
  guide     the guided tour's stops, rules that find them in any trace of the routine, with
            their words and questions (see the player's guide module for their form)

A part in "use" adds a shared part's fields; {"use": name} in the code or the context stands
for that part's lines or context there. A new routine needs its JSON file and its row in
methods.json, nothing else on the page side."""

import json
import os

from .. import labels

HERE = os.path.dirname(os.path.abspath(__file__))
_cache = {}


def _read(name):
    if name not in _cache:
        with open(os.path.join(HERE, name), encoding="utf-8") as f:
            _cache[name] = json.load(f)
    return _cache[name]


def method_codes():
    """The methods' codes in the program's order, from the methods' table."""
    return tuple(m.code for m in labels.METHOD_TABLE)


def rules():
    """Each rule's kind ("assignment" or "comparison") and its words."""
    return _read("rules.json")


def _inline(items, shared, field):
    out = []
    for item in items:
        if isinstance(item, dict) and set(item) == {"use"}:
            out.extend(shared[item["use"]].get(field, []))
        else:
            out.append(item)
    return out


def descriptor(code):
    """The descriptor of the routine code, its shared parts filled in."""
    own = _read(code + ".json")
    shared = _read("shared.json")
    out = {"code": [], "phrases": {}, "context": [], "held": [], "tree": False,
           "pivotLine": False, "cursors": {"reset": {}, "step": {}}}
    for name in own.get("use", []):
        part = shared[name]
        for key in ("held", "tree", "pivotLine", "stack", "row", "note", "guide"):
            if key in part:
                out[key] = part[key]
        out["phrases"].update(part.get("phrases", {}))
        _add_cursors(out["cursors"], part.get("cursors", {}))
    for key, value in own.items():
        if key in ("use", "cursors"):
            continue
        if key == "phrases":
            out["phrases"].update(value)
        elif key in ("code", "context"):
            out[key] = _inline(value, shared, key)
        else:
            out[key] = value
    _add_cursors(out["cursors"], own.get("cursors", {}))
    return out


def _add_cursors(into, part):
    into["reset"].update(part.get("reset", {}))
    for rule, moves in part.get("step", {}).items():
        into["step"].setdefault(rule, []).extend(moves)


def descriptors():
    """Every method's descriptor, by code, in the program's order."""
    return {code: descriptor(code) for code in method_codes()}
