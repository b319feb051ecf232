"""What a run recorded about itself: the metadata file sortbench-ab writes beside each log,
and what it says about whether two sides can be compared."""

import json
import os

META_NAME = "run.json"
# What sortbench-ab writes as "runner": any other run.json beside a log (a report written
# there with --json, say) is not a run's metadata.
RUNNER = "sortbench-ab"
# Keys that must agree for times to be comparable: the machine.
MACHINE_KEYS = ("host", "cpu_model", "kernel")


def meta_path(log_path):
    return os.path.join(os.path.dirname(log_path), META_NAME)


def read_meta(log_path):
    """(metadata, problem): the dict sortbench-ab wrote beside the log or None, and why it
    could not be read."""
    path = meta_path(log_path)
    try:
        with open(path, "rb") as f:
            data = json.loads(f.read().decode("utf-8", errors="replace"))
    except FileNotFoundError:
        return None, None
    except OSError as e:
        return None, "cannot read %s: %s" % (path, e.strerror or e)
    except ValueError as e:
        return None, "%s is not JSON: %s" % (path, e)
    if not isinstance(data, dict) or data.get("runner") != RUNNER:
        return None, None
    return data, None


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
