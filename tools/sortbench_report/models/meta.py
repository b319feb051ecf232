"""What a run recorded about itself: the metadata file sortbench-ab writes beside each log,
and what it says about whether two sides can be compared."""

import json
import math
import os
import stat

from ..errors import os_message, shown

META_NAME = "run.json"
# What sortbench-ab writes as "runner": any other run.json beside a log (a report written
# there with --json, say) is not a run's metadata.
RUNNER = "sortbench-ab"
# Keys that must agree for times to be comparable: the machine.
MACHINE_KEYS = ("host", "cpu_model", "kernel")


# sortbench-ab writes a few kilobytes; a larger file is no run's metadata, and is not read.
LARGEST_META = 1 << 20
# The keys whose kind the comparison relies on, and what each must be.
_WHOLE = {"seed": (0, 2 ** 32 - 1), "cpu": (0, 2 ** 31), "pair": (0, 2 ** 63 - 1),
          "position": (0, 2 ** 63 - 1), "exit_status": (-2 ** 31, 2 ** 31)}
_FLAGS = ("paired", "first_in_pair")
_TEXTS = ("series", "side")
_LOADS = ("load_before", "load_after")


def meta_path(log_path):
    return os.path.join(os.path.dirname(log_path), META_NAME)


def read_meta(log_path):
    """(metadata, problem): the dict sortbench-ab wrote beside the log or None, and why it
    could not be read or what of it was left out. Text in it comes with its control
    characters escaped, as file names are, since it reaches terminals and pages."""
    path = meta_path(log_path)
    try:
        if not stat.S_ISREG(os.stat(path).st_mode):
            return None, "%s is not a regular file; not read" % shown(path)
        with open(path, "rb") as f:
            raw = f.read(LARGEST_META + 1)
    except FileNotFoundError:
        return None, None
    except OSError as e:
        return None, "cannot read %s: %s" % (shown(path), os_message(e))
    if len(raw) > LARGEST_META:
        return None, "%s is larger than %d bytes: no run's metadata; not read" % (
            shown(path), LARGEST_META)
    try:
        data = json.loads(raw.decode("utf-8", errors="replace"))
    except RecursionError:
        return None, "%s is not JSON that can be read: it is nested too deeply" % shown(path)
    except ValueError as e:
        return None, "%s is not JSON: %s" % (shown(path), e)
    if not isinstance(data, dict) or data.get("runner") != RUNNER:
        return None, None
    clean, dropped = _cleaned(data)
    if dropped:
        return clean, "%s: %s left out, not of the kind sortbench-ab writes" % (
            shown(path), ", ".join(shown(k) for k in dropped))
    return clean, None


def _scalar(value):
    """value as kept (text escaped), or _DROP: a number JSON cannot write back, a mapping."""
    if isinstance(value, str):
        return shown(value)
    if value is None or isinstance(value, (bool, int)):
        return value
    if isinstance(value, float):
        return value if math.isfinite(value) else _DROP
    return _DROP


_DROP = object()


def _number(value):
    return (isinstance(value, (int, float)) and not isinstance(value, bool)
            and math.isfinite(value))


def _cleaned(data):
    """(the metadata with every value of a kind the comparison and the outputs can use, the
    keys left out)."""
    clean, dropped = {}, []
    for key, value in data.items():
        if key in _WHOLE:
            low, high = _WHOLE[key]
            ok = isinstance(value, int) and not isinstance(value, bool) and low <= value <= high
        elif key in _FLAGS:
            ok = isinstance(value, bool)
        elif key in _TEXTS:
            ok = isinstance(value, str)
            value = shown(value) if ok else value
        elif key in _LOADS:
            ok = value is None or (isinstance(value, list) and all(map(_number, value)))
        elif isinstance(value, list):
            value = [_scalar(v) for v in value]
            ok = _DROP not in value
        else:
            value = _scalar(value)
            ok = value is not _DROP
        if ok:
            clean[shown(key)] = value
        else:
            dropped.append(key)
    return clean, dropped


def _values(metas, key):
    return sorted({str(m.get(key)) for m in metas if m.get(key) is not None})


def check(old, new):
    """Warnings about the sides' metadata (old and new: lists with None where a log has
    none), the one seed every run recorded (None when not all did, False when they differ),
    and the pair order when the runs were made in pairs: (warnings, seed, pairs or None),
    pairs being the index of each side's logs in pair order."""
    warnings = []
    every = old + new
    known = [m for m in every if m is not None]
    if not known:
        return warnings, None, None
    if len(known) < len(every):
        warnings.append("%d of %d logs have no %s beside them, so they cannot be checked "
                        "against the others" % (len(every) - len(known), len(every),
                                                META_NAME))
    for key in MACHINE_KEYS:
        values = _values(known, key)
        if len(values) > 1:
            warnings.append("the runs differ in %s (%s): times from different machines are "
                            "not comparable" % (key.replace("_", " "), ", ".join(values)))
    scripts = _values(known, "script_sha256")
    if len(scripts) > 1:
        warnings.append("the runs ran different scripts (in.txt checksums differ): only the "
                        "experiments both hold are compared")
    seeds = _values(known, "seed")
    seed = None
    if len(seeds) > 1:
        warnings.append("the runs record different seeds (%s): counts on random input are "
                        "judged as samples, whatever --same-seed says" % ", ".join(seeds))
        seed = False
    elif len(seeds) == 1 and len(known) == len(every) and all("seed" in m for m in known):
        seed = int(seeds[0])
    return warnings, seed, _pairs(old, new)


def _pairs(old, new):
    """The logs' order by pair when every run says it belongs to one series of pairs with one
    old and one new run each, else None."""
    if len(old) != len(new) or any(m is None for m in old + new):
        return None
    if len({m.get("series") for m in old + new}) != 1:
        return None
    try:
        a = [int(m["pair"]) for m in old]
        b = [int(m["pair"]) for m in new]
    except (KeyError, TypeError, ValueError):
        return None
    if sorted(a) != sorted(b) or len(set(a)) != len(a):
        return None
    return ([a.index(p) for p in sorted(a)], [b.index(p) for p in sorted(a)])
