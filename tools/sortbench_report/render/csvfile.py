"""CSV: one row per result line, as the log has it, for other tools; the same for a run and
for its methods report."""

import csv

from ..errors import Fail, os_message, shown
from ..outputs import replacing


def write_csv(path, log):
    try:
        with replacing(path, "w", newline="", encoding="utf-8") as f:
            w = csv.writer(f)
            w.writerow(["method", "arrangement", "size", "assignments", "comparisons",
                        "seconds"])
            for r in log.results:
                w.writerow([r.method, r.arrangement, r.size, r.assignments, r.comparisons,
                            r.seconds_text])
    except OSError as e:
        raise Fail("cannot write %s: %s" % (shown(path), os_message(e)), 2)


# The entry points every renderer offers (see registry); a comparison has no CSV.

def run(path, r):
    write_csv(path, r.log)


methods = run
