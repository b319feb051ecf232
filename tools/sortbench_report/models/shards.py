"""The logs of sortbench --shard K/N runs, merged back into the one log of the whole run.

Each shard's log holds one entry per line it ran, in order: shard K of N ran the lines L
(the header is line 1) with L mod N = K, up to the line its shard.json names as the last
read. Merging puts every entry back at its line, which needs the shards to be of one script
and seed, each there once, and each run to its end.
"""

import json
import os

from ..errors import Fail, os_message, shown

SIDECAR = "shard.json"


def sidecar_path(log_path):
    return os.path.join(os.path.dirname(log_path) or ".", SIDECAR)


def is_shard(log_path):
    return os.path.isfile(sidecar_path(log_path))


def _sidecar(log_path):
    if not os.path.isfile(log_path):
        raise Fail("cannot read %s: %s" % (shown(log_path), "No such file" if not os.path.exists(
            log_path) else "not a file"))
    path = sidecar_path(log_path)
    try:
        with open(path, encoding="utf-8") as f:
            data = json.load(f)
    except FileNotFoundError:
        raise Fail("%s has no %s beside it, so it is no shard of a sortbench --shard run" % (
            shown(log_path), SIDECAR)) from None
    except OSError as e:
        raise Fail("cannot read %s: %s" % (shown(path), os_message(e))) from None
    except ValueError:
        raise Fail("%s is damaged: it is not the JSON sortbench --shard writes" % shown(path)) \
            from None
    keys = ("shard", "of", "seed", "script", "finished")
    if not isinstance(data, dict) or any(k not in data for k in keys):
        raise Fail("%s is damaged: it lacks %s" % (shown(path), ", ".join(
            k for k in keys if not isinstance(data, dict) or k not in data)))
    return data


def _entries(text):
    """The log's entries: lines, with a rejection's quoted newline kept inside its entry."""
    lines = text.split("\n")
    if lines and lines[-1] == "":
        lines.pop()
    if not lines or lines[0] != "log.txt":
        return None
    joined = []
    for entry in lines[1:]:
        if joined and entry.startswith('"; ') and joined[-1].startswith("Line Invalid: "):
            joined[-1] += "\n" + entry
        else:
            joined.append(entry)
    return joined


def merge(paths):
    """The text of the whole run's log, from the logs of all its shards; Fail names what is
    wrong (a shard missing, doubled, unfinished, or of another run)."""
    shards = {}
    first = None
    for path in paths:
        meta = _sidecar(path)
        name = shown(path)
        k = meta["shard"]
        if not meta["finished"]:
            raise Fail("shard %s (%s) did not finish: it is still running or was stopped" % (
                k, name))
        if meta.get("status") != 0:
            raise Fail("shard %s (%s) ended with status %s, so lines after its end are missing" % (
                k, name, meta.get("status")))
        if first is None:
            first = (meta, name)
        for key, what in (("script", "script"), ("seed", "seed"), ("of", "number of shards"),
                          ("last_line", "script length")):
            if meta.get(key) != first[0].get(key):
                raise Fail("%s and %s are not shards of one run: their %s differs (%s, %s)" % (
                    first[1], name, what, first[0].get(key), meta.get(key)))
        if k in shards:
            raise Fail("shard %s of %s is given twice: %s and %s" % (
                k, meta["of"], shards[k][0], name))
        shards[k] = (name, path)
    count = first[0]["of"]
    missing = [k for k in range(count) if k not in shards]
    if missing:
        raise Fail("shard%s %s of %d %s missing" % (
            "s" if len(missing) > 1 else "", ", ".join(map(str, missing)), count,
            "are" if len(missing) > 1 else "is"))
    last = first[0]["last_line"]
    placed = []
    for k, (name, path) in shards.items():
        try:
            with open(path, "rb") as f:
                text = f.read().decode("utf-8", errors="surrogateescape")
        except OSError as e:
            raise Fail("cannot read %s: %s" % (name, os_message(e))) from None
        entries = _entries(text)
        # The last line counted is the read that met the end of the script.
        lines = [line for line in range(2, last) if line % count == k]
        if entries is None or len(entries) != len(lines):
            raise Fail("%s is not the log of shard %d that its %s describes (%s entries for %d "
                       "lines)" % (name, k, SIDECAR, "no" if entries is None else len(entries),
                                   len(lines)))
        placed.extend(zip(lines, entries))
    placed.sort(key=lambda p: p[0])
    return "log.txt\n" + "".join(entry + "\n" for _, entry in placed)
