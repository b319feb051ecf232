"""The command line: reads the arguments, runs the parts asked for, maps failures to statuses."""

import argparse
import os
import stat
import sys

from .errors import Fail, os_message
from .render import registry

PROG = "sortbench-report"

# Exit statuses besides 0.
NO_RESULTS = 1
USAGE = 2
REGRESSION = 3
UNJUDGED = 4
INCONCLUSIVE = 5
# As a shell reports a command ended by SIGINT.
INTERRUPTED = 130

CORE = ("numpy", "scipy")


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
    """The flag form, which the subcommands stand beside so that older scripts keep working."""
    p = argparse.ArgumentParser(
        prog=PROG,
        description="Summarise a sortbench log: per-arrangement tables of counts and times "
                    "(medians over repeated experiments, with the times' IQR, minimum and "
                    "maximum) and each measure's growth exponent with its 95% interval and "
                    "the models among c*n, c*n*log2(n) and c*n^2 it allows; with --methods, "
                    "one method against another; or, with --compare, set runs side by side. "
                    "The same as subcommands, each with its own --help: show [LOG], compare "
                    "OLD... [--to NEW...], methods A,B [LOG], trace TRACE.json [TRACE2.json] "
                    "--html PAGE, playground --html PAGE.",
        epilog="Exit status: 0 done; 1 a log holds no result lines, or the two --methods "
               "have no experiment in common; 2 bad arguments, a file "
               "that cannot be read or written, or a missing Python module; 3 with "
               "--fail-on-regression, some time got slower or an exact count changed; 4 "
               "with --fail-on-regression, a log is incomplete (its run ended early) or "
               "the two sides have no experiment in common; 5 with --fail-on-regression, "
               "nothing got slower but the data could not have detected a change of the "
               "threshold. A log whose run ended early is also named on standard error, "
               "with every status.")
    p.add_argument("log", nargs="?", metavar="LOG",
                   help="log written by sortbench (default: log.txt)")
    p.add_argument("--compare", nargs="+", metavar="OLD",
                   help="compare two logs (--compare OLD NEW), or runs of each side "
                        "(--compare OLD... --to NEW...), instead of reporting one; with 3 "
                        "runs per side or more the run is the unit of the time test")
    p.add_argument("--to", nargs="+", metavar="NEW",
                   help="--compare: the new side's logs")
    p.add_argument("--same-seed", action="store_true",
                   help="--compare: the logs were made with the same --seed, so counts on "
                        "random and almost sorted input are compared exactly, like those on "
                        "sorted and inverted input")
    _output_options(p, registry.options(), flags=True)
    p.add_argument("--methods", metavar="A,B",
                   help="also compare method B with method A (script codes or labels, e.g. "
                        "qui,quio) on every arrangement and size both have: ratios B/A of "
                        "their counts and times, in every output")
    p.add_argument("--trace", action="append", metavar="TRACE.json",
                   help="with --html: write a page that plays this trace from sortbench-trace "
                        "instead of a report (twice: two methods on the same array side by side)")
    p.add_argument("--time-floor", metavar="SECONDS", type=_fraction, default=None,
                   help="leave sizes whose median time is below this out of the time fits, "
                        "and with --compare, such times unjudged (default 0.0001: a hundred "
                        "times the log's resolution)")
    p.add_argument("--threshold", metavar="PERCENT", type=_fraction, default=5.0,
                   help="--compare: slower or faster only when a ratio's interval lies "
                        "wholly more than PERCENT%% away from 1, same only when it lies "
                        "wholly within (default 5)")
    p.add_argument("--alpha", metavar="Q", type=_alpha, default=0.05,
                   help="--compare: level of the p-values once adjusted for the number of "
                        "rows (Benjamini-Hochberg; default 0.05)")
    p.add_argument("--fail-on-regression", action="store_true",
                   help="--compare: exit with status 3 when some time got slower or an "
                        "exact count changed, 4 when a log is incomplete or no experiment "
                        "is in common, 5 when the data could not have detected a change of "
                        "the threshold")
    _compare_view_options(p, "--compare: ")
    return p


def _compare_view_options(p, prefix=""):
    p.add_argument("--paired", action="store_true",
                   help=prefix + "the runs were made in pairs, OLD1 just before or after "
                        "NEW1 and so on: times are compared pair by pair (sortbench-ab's runs "
                        "say so themselves)")
    p.add_argument("--unpaired", action="store_true",
                   help=prefix + "take the runs as independent even where they say they were "
                        "made in pairs")
    p.add_argument("--all", action="store_true",
                   help=prefix + "show every experiment, not only those called slower, "
                        "faster or changed")


def _read(path):
    from .models.log import read_log
    from .render.phrases import ended_text
    log = read_log(path)
    if not log.results:
        raise Fail("no result lines in %s" % log.path, NO_RESULTS)
    if not log.complete:
        sys.stderr.write("%s: warning: %s: %s; the run did not finish, so what was to follow "
                         "is missing\n" % (PROG, log.path, ended_text(log)))
    return log


def _log_paths(log):
    """The LOG argument as a list: show takes the shards of one run (a list, empty without
    one), the other forms one log (None without one)."""
    return [log] if isinstance(log, str) else list(log or ["log.txt"])


def _read_logs(paths):
    """One log, or the shards of one run merged into the whole run's log."""
    from .models import shards
    paths = _log_paths(paths)
    if len(paths) == 1 and not shards.is_shard(paths[0]):
        return _read(paths[0])
    from .models.log import parse_text
    log = parse_text(shards.merge(paths), "%s and the other shards" % paths[0])
    if not log.results:
        raise Fail("no result lines in the shards of %s" % paths[0], NO_RESULTS)
    return log


def _outputs(args, kind, what):
    """The outputs asked for, in the order they are written, once the modules the report and
    each of them need are there and the file names that can be checked are."""
    from . import deps
    outputs = registry.chosen(args, kind, sys.stdout)
    deps.require(CORE, what)
    asked = {f.name for f, _ in outputs}
    for f in registry.FORMATS:
        if f.needs and f.name in asked:
            deps.require(f.needs, f.option)
    for f, target in outputs:
        if f.checked:
            f.renderer().check(target)
    return outputs


def _write(outputs, kind, report):
    for f, target in outputs:
        f.write(kind, target, report)


def _run_one(args, floor):
    kind = registry.METHODS if args.methods else registry.RUN
    outputs = _outputs(args, kind, "the report")
    from .models import fits as fitting, methods, summary

    if args.methods:
        names = methods.parse_pair(args.methods)
    log = _read_logs(args.log)
    groups = summary.summarise(log.results)
    fits = fitting.fit_all(groups, floor)
    pair = (methods.compare_methods(groups, *names, floor, log.results) if args.methods
            else None)
    _write(outputs, kind, registry.Run(log, groups, fits, floor, pair))
    return 0


def _run_compare(args, floor):
    outputs = _outputs(args, registry.COMPARE, "--compare")
    from .models import comparison
    from .render import text

    if args.to:
        old_paths, new_paths = args.compare, args.to
    else:
        old_paths, new_paths = args.compare[:1], args.compare[1:]
    old = [_read(p) for p in old_paths]
    new = [_read(p) for p in new_paths]
    if args.paired and len(old) != len(new):
        raise Fail("--paired: the sides have %d and %d logs; pairs need as many of each" % (
            len(old), len(new)), USAGE)
    metas = tuple([_read_meta(p) for p in paths] for paths in (old_paths, new_paths))
    paired = True if args.paired else False if args.unpaired else None
    cmp = comparison.compare(old, new, args.threshold / 100.0, args.alpha, floor,
                             args.same_seed, paired, metas)
    if not cmp.rows:
        sys.stderr.write("%s: warning: no experiment is in both sides\n" % PROG)
    for w in cmp.warnings:
        sys.stderr.write("%s: warning: %s\n" % (PROG, w))
    _write(outputs, registry.COMPARE, registry.Comparison(cmp, floor, args.all))
    if not args.fail_on_regression:
        return 0
    if cmp.incomplete or not cmp.rows:
        sys.stderr.write("%s: --fail-on-regression: %s, so the comparison vouches for "
                         "nothing\n" % (PROG, "a log is incomplete" if cmp.incomplete
                                         else "no experiment is in both sides"))
        return UNJUDGED
    status = cmp.gate()
    if status == INCONCLUSIVE:
        sys.stderr.write("%s: --fail-on-regression: inconclusive: %s\n" % (
            PROG, text.blind_text(cmp)))
    return status


def _read_meta(path):
    from .models.meta import read_meta
    data, problem = read_meta(path)
    if problem:
        sys.stderr.write("%s: warning: %s\n" % (PROG, problem))
    return data


def _run_trace(args):
    from . import deps
    deps.require(("jinja2",), "--trace")
    from .models.trace import read_trace
    from .render.trace_page import write_trace_page
    write_trace_page(args.html, [read_trace(path) for path in args.trace])
    return 0


def _run_playground(args):
    from . import deps
    deps.require(("jinja2",), "playground")
    from .render.playground_page import default_module, write_playground
    write_playground(args.html, args.module or default_module())
    return 0


# --- subcommands ----------------------------------------------------------------------------
# Each parses its own options into the namespace the flags above give, so that both forms run
# the same code and print the same bytes.

def _output_options(p, formats, flags=False):
    """The options of the formats a report offers, each with the help its row gives."""
    for f in formats:
        p.add_argument(f.option, metavar=f.metavar,
                       help=(f.flag_help or f.help) if flags else f.help)


def _page_option(p):
    # The trace and the playground write one page and nothing else.
    p.add_argument("--html", metavar="PAGE", required=True, help="the page to write")


def _floor_option(p):
    p.add_argument("--time-floor", metavar="SECONDS", type=_fraction, default=None,
                   help="leave sizes whose median time is below this out of the time fits "
                        "(and unjudged in a comparison; default 0.0001)")


def _show_parser():
    p = argparse.ArgumentParser(
        prog=PROG + " show",
        description="Summarise one sortbench log: per-arrangement tables of counts and times "
                    "and each measure's growth exponent with its 95% interval.",
        epilog="Exit status: 0 done; 1 the log holds no result lines; 2 bad arguments, a file "
               "that cannot be read or written, or a missing Python module.")
    p.add_argument("log", nargs="*", metavar="LOG",
                   help="log written by sortbench (default: log.txt), or the logs of every "
                        "shard of one sortbench --shard run, merged into one")
    _output_options(p, registry.offered(registry.RUN))
    _floor_option(p)
    return p


def _methods_parser():
    p = argparse.ArgumentParser(
        prog=PROG + " methods",
        description="The report of one log, then method B against method A on every "
                    "arrangement and size both have: ratios B/A of their counts and times.",
        epilog="Exit status: 0 done; 1 the log holds no result lines, or the two methods have "
               "no experiment in common; 2 bad arguments, a file that cannot be read or "
               "written, or a missing Python module.")
    p.add_argument("methods", metavar="A,B",
                   help="the two methods, script codes or labels (e.g. qui,quio)")
    p.add_argument("log", nargs="?", metavar="LOG",
                   help="log written by sortbench (default: log.txt)")
    _output_options(p, registry.offered(registry.METHODS))
    _floor_option(p)
    return p


def _compare_parser():
    p = argparse.ArgumentParser(
        prog=PROG + " compare",
        description="Set runs side by side: OLD NEW, or OLD... --to NEW...; with 3 runs per "
                    "side or more the run is the unit of the time test.",
        epilog="Exit status: 0 done; 1 a log holds no result lines; 2 bad arguments, a file "
               "that cannot be read or written, or a missing Python module; 3 with "
               "--fail-on-regression, some time got slower or an exact count changed; 4 with "
               "--fail-on-regression, a log is incomplete or the two sides have no "
               "experiment in common; 5 with --fail-on-regression, nothing got slower but "
               "the data could not have detected a change of the threshold.")
    p.add_argument("compare", nargs="+", metavar="OLD",
                   help="the old side's logs (or OLD NEW without --to)")
    p.add_argument("--to", nargs="+", metavar="NEW", help="the new side's logs")
    p.add_argument("--same-seed", action="store_true",
                   help="the logs were made with the same --seed, so counts on random and "
                        "almost sorted input are compared exactly")
    p.add_argument("--threshold", metavar="PERCENT", type=_fraction, default=5.0,
                   help="slower or faster only when a ratio's interval lies wholly more than "
                        "PERCENT%% away from 1, same only when it lies wholly within "
                        "(default 5)")
    p.add_argument("--alpha", metavar="Q", type=_alpha, default=0.05,
                   help="level of the p-values once adjusted for the number of rows "
                        "(Benjamini-Hochberg; default 0.05)")
    p.add_argument("--fail-on-regression", action="store_true",
                   help="exit with status 3 when some time got slower or an exact count "
                        "changed, 4 when a log is incomplete or no experiment is in common, "
                        "5 when the data could not have detected a change of the threshold")
    _compare_view_options(p)
    _output_options(p, registry.offered(registry.COMPARE))
    _floor_option(p)
    return p


def _trace_parser():
    p = argparse.ArgumentParser(
        prog=PROG + " trace",
        description="Write a self-contained page that plays a trace from sortbench-trace; "
                    "given two, it plays two methods on the same array side by side.",
        epilog="Exit status: 0 done; 2 bad arguments, a trace that cannot be read or "
               "played, a page that cannot be written, or a missing Python module.")
    p.add_argument("trace", nargs="+", metavar="TRACE.json", help="one or two traces")
    _page_option(p)
    return p


def _playground_parser():
    p = argparse.ArgumentParser(
        prog=PROG + " playground",
        description="Write the playground: one self-contained page, with the sorting routines "
                    "compiled to WebAssembly inside, where one types an array (or picks an "
                    "arrangement, size and seed) and watches up to six methods sort it on "
                    "one clock, with their exact counts.",
        epilog="Exit status: 0 done; 2 bad arguments, no WebAssembly module, a page that "
               "cannot be written, or a missing Python module.")
    _page_option(p)
    p.add_argument("--module", metavar="FILE",
                   help="the WebAssembly module (default: sortbench-trace.wasm as the build "
                        "made or installed it)")
    p.set_defaults(playground=True)
    return p


def _study_parser():
    p = argparse.ArgumentParser(
        prog=PROG + " study",
        description="Summarise a study's table (sortbench.study(...).to_csv(TABLE, "
                    "index=False)): per method, arrangement and size the mean of the "
                    "comparisons and assignments with its 95%% interval, the standard "
                    "deviation and quantiles, and the mean comparisons against log2(n!), the "
                    "top-down mergesort's exact average and the quicksorts' and heapsorts' "
                    "leading terms where they are known.",
        epilog="Exit status: 0 done; 1 the table has no rows; 2 bad arguments, a table "
               "that cannot be read, an output that cannot be written, or a missing Python "
               "module.")
    p.add_argument("study_table", metavar="TABLE.csv", help="the study's table as CSV")
    p.add_argument("--json", metavar="FILE", help="also write the report as JSON")
    p.add_argument("--markdown", metavar="FILE", help="also write the tables as Markdown")
    p.add_argument("--plot", metavar="FILE",
                   help="also draw the comparisons' distributions to FILE.png or FILE.svg: "
                        "one panel per size, the methods side by side, theory as lines "
                        "(on shu when the table has it)")
    return p


def _run_study(args):
    outputs = _outputs(args, registry.STUDY, "study")
    from .models import study
    report = study.summarise(study.read_table(args.study_table), args.study_table)
    _write(outputs, registry.STUDY, report)
    return 0


SUBCOMMANDS = {"show": _show_parser, "compare": _compare_parser, "methods": _methods_parser,
               "trace": _trace_parser, "playground": _playground_parser, "study": _study_parser}


def _subcommand(name, argv):
    """The namespace of the flag form for a subcommand's arguments, or exits on bad ones."""
    p = SUBCOMMANDS[name]()
    args = parser().parse_args([])  # every option at its default
    p.parse_args(argv, namespace=args)
    if name == "compare" and not args.to and len(args.compare) != 2:
        p.error("give two logs, OLD NEW, or OLD... --to NEW...")
    if name == "compare" and args.paired and args.unpaired:
        p.error("give --paired or --unpaired, not both")
    if name == "trace" and len(args.trace) > 2:
        p.error("give one or two traces")
    return args


def main(argv=None):
    # Files only, no window: unless the user chose a backend, before pyplot is first imported.
    os.environ.setdefault("MPLBACKEND", "Agg")
    try:
        return _main(argv)
    except KeyboardInterrupt:
        # Before the report started (parsing, imports): nothing was written.
        return _message("interrupted", INTERRUPTED)


def _main(argv):
    argv = sys.argv[1:] if argv is None else list(argv)
    if argv and argv[0] in SUBCOMMANDS:
        args = _subcommand(argv[0], argv[1:])
        return _dispatch(args)
    p = parser()
    args = p.parse_args(argv)
    if args.compare and args.log:
        p.error("give either LOG or --compare OLD NEW")
    if args.compare and not args.to and len(args.compare) != 2:
        p.error("--compare takes two logs, OLD NEW, or OLD... --to NEW...")
    if args.to and not args.compare:
        p.error("--to needs --compare")
    if args.same_seed and not args.compare:
        p.error("--same-seed needs --compare")
    if (args.paired or args.unpaired or args.all) and not args.compare:
        p.error("--paired, --unpaired and --all need --compare")
    if args.paired and args.unpaired:
        p.error("give --paired or --unpaired, not both")
    one_log = [f for f in registry.options() if registry.COMPARE not in f.reports]
    if args.compare and (_asked(args, one_log) or args.methods):
        p.error("%s work on one log, not with --compare" % _listing(
            [f.option for f in one_log] + ["--methods"]))
    if args.fail_on_regression and not args.compare:
        p.error("--fail-on-regression needs --compare")
    if args.trace and (len(args.trace) > 2 or not args.html or args.log or args.compare
                       or _asked(args, [f for f in registry.options() if f.name != "html"])
                       or args.methods):
        p.error("--trace takes one or two traces, --html PAGE and nothing else")
    return _dispatch(args)


def _asked(args, formats):
    return any(getattr(args, f.name) for f in formats)


def _listing(items):
    return ", ".join(items[:-1]) + " and " + items[-1] if len(items) > 1 else items[0]


def _inputs(args):
    """Every file the command reads, as the arguments name it."""
    if getattr(args, "playground", False):
        return [args.module or ""]
    if getattr(args, "study_table", None):
        return [args.study_table]
    if args.trace:
        return list(args.trace)
    if args.compare:
        from .models.meta import meta_path
        logs = list(args.compare) + list(args.to or [])
        return logs + [meta_path(p) for p in logs]
    return _log_paths(args.log)


def _check_not_inputs(args):
    """Refuses an output that is one of the inputs: written over, the input would be lost
    (and a log read while its report replaces it gives no report of it)."""
    from .errors import shown
    read = {}
    for path in _inputs(args):
        key = _regular_file(path)
        if key is not None:
            read.setdefault(key, path)
    if not read:
        return
    outputs = [(f.option, getattr(args, f.name)) for f in registry.options()]
    for option, path in outputs:
        key = _regular_file(path) if path else None
        if key in read:
            raise Fail("%s %s is an input of this report (%s); it would be written over: "
                       "give another file" % (option, shown(path), shown(read[key])), USAGE)


def _regular_file(path):
    try:
        st = os.stat(path)
    except (OSError, ValueError):
        return None
    return (st.st_dev, st.st_ino) if stat.S_ISREG(st.st_mode) else None


def _dispatch(args):
    from .labels import DEFAULT_TIME_FLOOR
    floor = DEFAULT_TIME_FLOOR if args.time_floor is None else args.time_floor
    try:
        if sys.stdout is None:
            # Started with standard output closed: every report would be lost.
            raise Fail("cannot write standard output: it is closed", 2)
        _check_not_inputs(args)
        if getattr(args, "playground", False):
            return _run_playground(args)
        if getattr(args, "study_table", None):
            return _run_study(args)
        if args.trace:
            return _run_trace(args)
        return (_run_compare if args.compare else _run_one)(args, floor)
    except Fail as e:
        return _message(str(e), e.status)
    except BrokenPipeError:
        # Output piped into e.g. head: stop quietly.
        _drop_stdout()
        return 1
    except MemoryError:
        # Reading has its own message (models/log.py); this is the tables built from what
        # was read.
        return _message("not enough memory for this report: its tables hold every distinct "
                        "experiment and every repeat of the logs read", 2)
    except OverflowError as e:
        return _message("a number in the input is too large to compute with (%s)" % e, 2)
    except KeyboardInterrupt:
        # Outputs are written whole or not at all, so an interrupt loses none of them.
        _drop_stdout()
        return _message("interrupted; no output was left half written", INTERRUPTED)
    except OSError as e:
        if e.filename is None:
            # Writing standard output failed (a full disk, a file-size limit).
            _drop_stdout()
            return _message("cannot write standard output: %s" % os_message(e), 2)
        from .errors import shown
        return _message("cannot use %s: %s" % (shown(str(e.filename)), os_message(e)), 2)


def _message(text, status):
    """One line on standard error, the status to end with."""
    sys.stderr.write("%s: %s\n" % (PROG, text))
    sys.stderr.flush()
    return status


def _drop_stdout():
    # What is still buffered cannot be written either; without this the interpreter tries
    # again at exit and prints a traceback of its own.
    try:
        sys.stdout = open(os.devnull, "w")
    except OSError:
        pass
