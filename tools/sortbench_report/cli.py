"""The command line: reads the arguments, runs the parts asked for, maps failures to statuses."""

import argparse
import os
import sys

from .errors import Fail

PROG = "sortbench-report"

# Exit statuses besides 0.
NO_RESULTS = 1
USAGE = 2
REGRESSION = 3

CORE = ("numpy", "scipy")
PLOTTING = ("matplotlib",)
PAGE = ("matplotlib", "jinja2")


def _fraction(text):
    try:
        v = float(text)
    except ValueError:
        raise argparse.ArgumentTypeError("not a number: %r" % text)
    if not (v >= 0 and v < float("inf")):
        raise argparse.ArgumentTypeError("must be 0 or more: %r" % text)
    return v


def _alpha(text):
    v = _fraction(text)
    if not 0 < v < 1:
        raise argparse.ArgumentTypeError("must lie between 0 and 1: %r" % text)
    return v


def parser():
    p = argparse.ArgumentParser(
        prog=PROG,
        description="Summarise a sortbench log: per-arrangement tables of counts and times "
                    "(medians over repeated experiments, with the times' minimum and "
                    "maximum) and fits of each measure to c*n*log2(n), c*n and c*n^2 on log "
                    "scales; or, with --compare, set two logs side by side.",
        epilog="Exit status: 0 done; 1 a log holds no result lines; 2 bad arguments, a file "
               "that cannot be read or written, or a missing Python module; 3 with "
               "--fail-on-regression, some time got slower or an exact count changed.")
    p.add_argument("log", nargs="?", metavar="LOG",
                   help="log written by sortbench (default: log.txt)")
    p.add_argument("--compare", nargs=2, metavar=("OLD", "NEW"),
                   help="compare two logs instead of reporting one")
    p.add_argument("--csv", metavar="FILE", help="also write one CSV row per result line")
    p.add_argument("--plot", metavar="FILE",
                   help="also draw a log-log grid (rows: arrangements, columns: "
                        "assignments, comparisons, seconds) to FILE.png or FILE.svg; "
                        "the figure is 15 x 4*ROWS inches at 100 dpi, i.e. a PNG of "
                        "1500 x 400*ROWS pixels, ROWS being the number of arrangements")
    p.add_argument("--json", metavar="FILE",
                   help="also write everything the tables show as JSON")
    p.add_argument("--html", metavar="FILE",
                   help="also write a self-contained HTML report page")
    p.add_argument("--trace", action="append", metavar="TRACE.json",
                   help="with --html: write a page that plays this trace from sortbench-trace "
                        "instead of a report (twice: two methods on the same array side by side)")
    p.add_argument("--time-floor", metavar="SECONDS", type=_fraction, default=None,
                   help="leave sizes whose median time is below this out of the time fits "
                        "(default 0.0001: a hundred times the log's resolution)")
    p.add_argument("--threshold", metavar="PERCENT", type=_fraction, default=5.0,
                   help="--compare: smallest change of a median called slower or faster "
                        "(default 5)")
    p.add_argument("--alpha", metavar="P", type=_alpha, default=0.05,
                   help="--compare: significance level of the Mann-Whitney U test "
                        "(default 0.05)")
    p.add_argument("--fail-on-regression", action="store_true",
                   help="--compare: exit with status 3 when some time got slower or an "
                        "exact count changed")
    return p


def _read(path):
    from .logparse import read_log
    log = read_log(path)
    if not log.results:
        raise Fail("no result lines in %s" % path, NO_RESULTS)
    return log


def _run_one(args, floor):
    from . import deps
    deps.require(CORE, "the report")
    if args.plot:
        deps.require(PLOTTING, "--plot")
    if args.html:
        deps.require(PAGE, "--html")
    from . import export, stats, tables

    if args.plot:
        from .plots import plot_format
        fmt = plot_format(args.plot)
    log = _read(args.log or "log.txt")
    groups = stats.summarise(log.results)
    fits = stats.fit_all(groups, floor)
    if args.csv:
        export.write_csv(args.csv, log)
    sys.stdout.write(tables.report(log, groups, fits, floor))
    sys.stdout.flush()
    if args.json:
        export.write_json(args.json, export.run_json(log, groups, fits, floor))
    if args.plot:
        from .plots import write_plot
        write_plot(args.plot, fmt, groups, floor)
    if args.html:
        from . import page
        page.write_page(args.html, page.run_context(log, groups, fits, floor))
    return 0


def _run_compare(args, floor):
    from . import deps
    deps.require(CORE, "--compare")
    if args.html:
        deps.require(PAGE, "--html")
    from . import compare, export, stats, tables

    old, new = (_read(p) for p in args.compare)
    cmp = compare.compare(old, new, args.threshold / 100.0, args.alpha)
    sys.stdout.write(tables.compare_report(cmp))
    sys.stdout.flush()
    if args.json or args.html:
        runs = []
        for log in (old, new):
            groups = stats.summarise(log.results)
            runs.append((log, groups, stats.fit_all(groups, floor)))
        if args.json:
            export.write_json(args.json, export.compare_json(
                cmp, *(export.run_json(*run, floor) for run in runs)))
        if args.html:
            from . import page
            page.write_page(args.html, page.compare_context(cmp, runs[1], floor))
    return REGRESSION if args.fail_on_regression and cmp.regressions() else 0


def main(argv=None):
    p = parser()
    args = p.parse_args(argv)
    if args.compare and args.log:
        p.error("give either LOG or --compare OLD NEW")
    if args.compare and (args.csv or args.plot):
        p.error("--csv and --plot work on one log, not with --compare")
    if args.fail_on_regression and not args.compare:
        p.error("--fail-on-regression needs --compare")
    from .labels import DEFAULT_TIME_FLOOR
    floor = DEFAULT_TIME_FLOOR if args.time_floor is None else args.time_floor
    if args.trace and (len(args.trace) > 2 or not args.html or args.log or args.compare
                       or args.csv or args.plot or args.json):
        p.error("--trace takes one or two traces, --html PAGE and nothing else")
    try:
        if args.trace:
            from .trace_page import run_trace
            return run_trace(args)
        return (_run_compare if args.compare else _run_one)(args, floor)
    except Fail as e:
        sys.stderr.write("%s: %s\n" % (PROG, e))
        return e.status
    except BrokenPipeError:
        # Output piped into e.g. head: stop quietly.
        try:
            sys.stdout = open(os.devnull, "w")
        except OSError:
            pass
        return 1
