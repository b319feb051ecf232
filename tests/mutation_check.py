#!/usr/bin/env python3
"""Plants single faults, one at a time, in a copy of the sources and runs ctest on each.

Every fault below changes what the program logs, prints or counts for some input; the suite
must fail on each of them. A fault the suite passes is reported as missed, and the script then
exits with status 1. Run on demand, not in CI (about half a minute per fault):

    tests/mutation_check.py                 # all faults
    tests/mutation_check.py --list          # the list, without running anything
    tests/mutation_check.py --only cutoff-21,merge-tie

The copy lives in build-mutants/ under the work tree (git-ignored) and is kept between runs,
so only what a fault touches is rebuilt. The script lowers its priority (nice 5) and, with
--cpus, pins itself and everything it starts to those CPUs.
"""

import argparse
import os
import re
import shutil
import subprocess
import sys
import time
from pathlib import Path

SORT = "src/SortBodies.h"
MAIN = "src/main.cpp"
ENTRY = "src/sortbench.cpp"
ARRAY_H = "src/Array.h"
ARRANGEMENTS_CPP = "src/Arrangements.cpp"
LOG_FORMAT = "src/LogFormat.h"
METHODS_DEF = "src/methods.def"
HARNESS_H = "src/SortHarness.h"
STOPWATCH = "src/StopWatch.cpp"
TRACE_CLI = "src/TraceCli.cpp"
TRACE_ENTRY = "src/sortbench_trace.cpp"
REPORT = "tools/sortbench_report/"

# Left out because no test can see them without a hook in the program: the not-sorted message
# and its flush (no routine leaves an array unsorted), and the flush of the echo before a sort
# (it only shows when the process dies during a sort whose array was echoed to a file or
# pipe, which takes an echo of tens of millions of numbers).
#
# (name, what it breaks, file, text, replacement). The text must occur exactly once in the
# file, unless it is followed by "#N", which picks its Nth occurrence.
FAULTS = [
    # Recursive quicksort (also the iterative one's partition).
    ("pivot-flat-count", "pivot choice: 7 instead of 8 comparisons when the left element is not the median",
     SORT, "4 * sums->partitions + 4 * sums->fullChoices", "4 * sums->partitions + 3 * sums->fullChoices"),
    ("pivot-left-ties", "pivot choice: the left element taken on a tie with the right",
     SORT, "if ((r < l && l < m) || (m < l && l < r))", "if ((r <= l && l < m) || (m < l && l < r))"),
    ("pivot-right-ties", "pivot choice: the right element taken on a tie with the left",
     SORT, "if ((l < r && r < m) || (m < r && r < l))", "if ((l <= r && r < m) || (m < r && r < l))"),
    ("pivot-middle", "pivot choice: the middle rounded up",
     SORT, "const int mid = left + (right - left) / 2;", "const int mid = left + (right - left + 1) / 2;"),
    ("pivot-not-held", "pivot: its assignment not counted",
     SORT, "return {sums->partitions + 3 * exchanges,", "return {3 * exchanges,"),
    ("exchange-two", "exchange: 2 assignments instead of 3",
     SORT, "return {sums->partitions + 3 * exchanges,", "return {sums->partitions + 2 * exchanges,"),
    ("scan-counts-exchange-steps", "scans: the cursor steps of an exchange counted once, not twice",
     SORT, "sums->spans - 2 * exchanges};", "sums->spans - exchanges};"),
    ("scan-stop-counted", "scans: the comparison that stops a scan counted once per partition",
     SORT, "static_cast<std::uint32_t>(cut.cut.i - cut.cut.j)", "static_cast<std::uint32_t>(cut.cut.i - cut.cut.j + 1)"),
    ("full-choices", "pivot choice: its second 4 comparisons never counted",
     SORT, "sums->fullChoices += cut.code & 1;", "sums->fullChoices += 0;"),
    ("cursor-overlaps", "scans: the cursors' overlap left out of the distance covered",
     SORT, "+ static_cast<std::uint32_t>(cut.cut.i - cut.cut.j);", "+ 1u;"),
    ("parts-of-two", "recursion: left parts of two elements left unsorted",
     SORT, "    if (left < result.cut.j) {\n      SortIntoT",
     "    if (left + 1 < result.cut.j) {\n      SortIntoT"),
    # Iterative quicksort.
    ("cutoff-21", "selection-sort cutoff 20 -> 21",
     SORT, "kSelectionSortCutoff = 20;", "kSelectionSortCutoff = 21;"),
    ("cutoff-19", "selection-sort cutoff 20 -> 19",
     SORT, "kSelectionSortCutoff = 20;", "kSelectionSortCutoff = 19;"),
    ("selection-comparisons", "selection sort: k(k + 1)/2 comparisons",
     SORT, "tally->comparisons += k * (k - 1) / 2;", "tally->comparisons += k * (k + 1) / 2;"),
    ("selection-exchanges", "selection sort: an exchange for the last position too",
     SORT, "tally->assignments += 3 * (k - 1);", "tally->assignments += 3 * k;"),
    ("selection-last", "selection sort: the last element never looked at",
     SORT, "for (std::int64_t k = s + 1; k <= hi; ++k) {", "for (std::int64_t k = s + 1; k < hi; ++k) {"),
    ("pending-range", "stack: the pending right part pushed one position short",
     SORT, "Range pending = {cut.i, hi};", "Range pending = {cut.i + 1, hi};"),
    # Heapsorts: hea's sift-down, heao's two inline sift-downs, their shared settling.
    ("hea-child-ties", "hea sift-down: the right child chosen on a tie",
     SORT, "if (items[c] < items[c + 1]) {#2", "if (items[c] <= items[c + 1]) {"),
    ("hea-stop-ties", "hea sift-down: an equal child moved up",
     SORT, "if (x >= items[c]) {#1", "if (x > items[c]) {"),
    ("hea-single-child", "hea sift-down: the single child charged a choice between two",
     SORT, "rest -= 1;  // no choice between two children", "rest -= 0;"),
    ("hea-stopping-pass", "hea sift-down: 1 comparison for the pass that stops it",
     SORT, "rest += stopped ? 2 : 0;#1", "rest += stopped ? 1 : 0;"),
    ("heao-build-child-ties", "heao building: the right child chosen on a tie",
     SORT, "if (items[c] < items[c + 1]) {#3", "if (items[c] <= items[c + 1]) {"),
    ("heao-sort-stop-ties", "heao sorting: an equal child moved up",
     SORT, "if (x >= items[c]) {#5", "if (x > items[c]) {"),
    ("heao-build-single-child", "heao building: the single child charged a choice between two",
     SORT, "building.rest -= 1;", "building.rest -= 0;"),
    ("heao-sort-stopping-pass", "heao sorting: no comparison for the pass that stops it",
     SORT, "sorting.rest += 2;#1", "sorting.rest += 0;"),
    ("heap-level-comparisons", "sift-down levels: 1 comparison per level instead of 2",
     SORT, "*comparisons += 2 * moves + tally->rest;", "*comparisons += moves + tally->rest;"),
    ("heap-level-assignments", "sift-down: 1 assignment per sift-down instead of 2",
     SORT, "*assignments += 2 * siftDowns + moves;", "*assignments += siftDowns + moves;"),
    ("heap-build-levels", "building: the starting levels summed one short",
     SORT, "return (k + 1) * top - (std::int64_t{2} << top) + 2;", "return (k + 1) * top - (std::int64_t{2} << top) + 1;"),
    ("hea-build-start", "hea building: starts at (count - 1) / 2 instead of count / 2",
     SORT, "const std::int64_t first = array->count / 2;", "const std::int64_t first = (array->count - 1) / 2;"),
    ("heao-build-start", "heao building: starts at (count - 1) / 2 instead of count / 2",
     SORT, "const std::int64_t first = count / 2;", "const std::int64_t first = (count - 1) / 2;"),
    ("hea-exchanges", "hea sorting: the last exchange (root with itself) not counted",
     SORT, "*assignments += 3 * count;#1", "*assignments += 3 * (count - 1);"),
    ("heao-exchanges", "heao sorting: the last exchange (root with itself) not counted",
     SORT, "*assignments += 3 * count;#2", "*assignments += 3 * (count - 1);"),
    # Top-down mergesort.
    ("merge-tie", "merge: the left run's element first on a tie",
     SORT, "if (runs[li] < runs[ri]) {", "if (runs[li] <= runs[ri]) {"),
    ("merge-run-end", "merge: the comparison that finds a run used up counted too",
     SORT, "const std::int64_t compared = k - start;", "const std::int64_t compared = k - start + 1;"),
    ("merge-write-back", "merge: the element written last not counted",
     SORT, "*assignments += copied + (k - start);", "*assignments += copied + (k - start) - 1;"),
    ("merge-copy", "range copy: one assignment short",
     ARRAY_H, "*assignments += length;", "*assignments += length - 1;"),
    ("merge-right-end", "merge: the right run's last element dropped",
     SORT, "- start + 2;", "- start + 1;"),
    ("merge-halving", "halving: a third instead of a half to the left",
     SORT, "const int mid = lo + (hi - lo) / 2;", "const int mid = lo + (hi - lo) / 3;"),
    # Bottom-up mergesort.
    ("mero-tie", "pair merge: the right run's element first on a tie",
     SORT, "to[out++] = from[li] > from[ri] ?", "to[out++] = from[li] >= from[ri] ?"),
    ("mero-comparisons-large", "pair merge: one comparison more above 100 elements",
     SORT, "*comparisons += counted;", "*comparisons += counted + (n > 100);"),
    ("mero-pass-lefts", "pair merge: the pass's pairs miscounted where the last is short",
     SORT, "const std::int64_t pairs = (n + w - 1) / (2 * w);",
     "const std::int64_t pairs = (n + w) / (2 * w);"),
    ("mero-extra-pass", "pass widths: one pass too many at powers of two",
     SORT, "for (std::int64_t w = 1; w < n; w *= 2) {", "for (std::int64_t w = 1; w <= n; w *= 2) {"),
    ("mero-width", "pass widths: runs of width 3 after the first pass",
     SORT, "for (std::int64_t w = 1; w < n; w *= 2) {", "for (std::int64_t w = 1; w < n; w = 2 * w + (w == 1)) {"),
    ("mero-lone-run", "final run without a partner: its last element not copied",
     SORT, "    while (left < n) {", "    while (left < n - 1) {"),
    ("mero-pass-assignments", "assignments: n - 1 per pass",
     SORT, "*assignments += passes * n;", "*assignments += passes * (n - 1);"),
    # Random generators.
    ("exchange-positions-slot", "random exchanges: a group of positions written one slot on",
     ARRANGEMENTS_CPP, "const std::int64_t at = made % kPositionRing;",
     "const std::int64_t at = (made + 1) % kPositionRing;"),
    # Size parser.
    ("size-saturation", "size: the saturation removed, over-long numbers wrap",
     MAIN, "if (value <= kLargestSize) {", "if (true) {"),
    ("size-largest", "size: 2147483647 rejected",
     MAIN, "value < 1 || value > kLargestSize", "value < 1 || value >= kLargestSize"),
    ("size-sign", "size: a minus sign ignored",
     MAIN, "negative = *p == '-';", "negative = false;"),
    ("size-space", "size: leading white space not skipped",
     MAIN, "while (std::isspace(*p)) {", "while (false && std::isspace(*p)) {"),
    # Line numbering.
    ("line-first", "line numbers: the header counted as line 0",
     MAIN, "run.lineNumber = 1;", "run.lineNumber = 0;"),
    ("line-pieces", "line numbers: a piece of a long line not counted as a line",
     MAIN, "    ++run->lineNumber;", "    run->lineNumber += read && std::strchr(line, '\\n') == nullptr ? 0 : 1;"),
    # Quoted text.
    ("quote-arrangement", "quoted text: the size quoted for an unlisted arrangement",
     MAIN, "request->quoted = arrangementText;", "request->quoted = request->sizeText;"),
    ("quote-method", "quoted text: the print flag quoted for an unlisted method",
     MAIN, "request->quoted = methodText;", "request->quoted = printText;"),
    ("quote-size", "quoted text: the method quoted for a bad size",
     MAIN, "request->quoted = request->sizeText;\n  if", "request->quoted = methodText;\n  if"),
    # Messages.
    ("message-no-size", "message: missing size",
     MAIN, "\"No value\\\"; Expected size of array in first", "\"No value\\\"; Expected size of the array in first"),
    ("message-no-arrangement", "message: missing arrangement",
     MAIN, "\"No value\\\"; Expected type of array", "\"No value\\\"; Expected kind of array"),
    ("message-arrangement", "message: unlisted arrangement",
     MAIN, "\"%s\\\"; Expected type of array", "\"%s\\\"; Expected kind of array"),
    ("message-no-print-flag", "message: missing print flag (its blank added)",
     MAIN, "\"No value\\\";Expected pri", "\"No value\\\"; Expected pri"),
    ("message-print-flag", "message: unlisted print flag",
     MAIN, "\"Line Invalid: %d; Expected pri(print)", "\"Line Invalid: %d; Expected pri (print)"),
    ("message-no-method", "message: missing method",
     MAIN, "\"No value\\\"; Expected symbol of ordenation", "\"No value\\\"; Expected symbol of ordering"),
    ("message-method", "message: unlisted method",
     MAIN, "\"%s\\\"; Expected symbol of ordenation", "\"%s\\\"; Expected symbol of ordering"),
    ("message-size", "message: bad size",
     MAIN, "\"%s\\\"; Expected size of array", "\"%s\\\"; Expected size of the array"),
    ("message-no-storage", "message: no storage for the array",
     MAIN, "Not enough memory for this size of array!", "Not enough memory for this array!"),
    ("message-header-log", "message: bad header, in the log",
     MAIN, "WriteLog(run->log, \"File Invalid\\n\")", "WriteLog(run->log, \"File invalid\\n\")"),
    ("message-header-console", "message: bad header, on the console",
     MAIN, "std::printf(\"File Invalid\\n\");", "std::printf(\"File invalid\\n\");"),
    ("message-read-log", "message: read error, in the log",
     MAIN, "WriteLog(run->log, \"File can't be read\\n\")", "WriteLog(run->log, \"File cannot be read\\n\")"),
    ("message-read-console", "message: read error, on the console",
     MAIN, "std::printf(\"File can't be read\\n\");", "std::printf(\"File cannot be read\\n\");"),
    ("message-write", "message: log cannot be written",
     MAIN, "\"File can't be written\\n\"", "\"File cannot be written\\n\""),
    ("message-sort-storage-console", "message: no storage for a sort, on the console",
     MAIN, "std::printf(\"Not enough memory to sort\\n\");", "std::printf(\"Not enough memory\\n\");"),
    ("message-sort-storage-log", "message: no storage for a sort, in the log",
     MAIN, "WriteLog(run->log, \"Not enough memory to sort\\n\")", "WriteLog(run->log, \"Not enough memory\\n\")"),
    ("message-open-script", "message: in.txt cannot be opened",
     ENTRY, "std::printf(\"File can't opened\\n\");\n    return", "std::printf(\"File can't be opened\\n\");\n    return"),
    ("message-open-log", "message: log.txt cannot be created",
     ENTRY, ": \"File can't opened\\n\");", ": \"File can't be opened\\n\");"),
    ("message-log-first-line", "message: the log's first line",
     MAIN, "\"log.txt\\n\"", "\"log.txt \\n\""),
    ("result-columns", "result line: method label column 12 wide",
     LOG_FORMAT, "\"%-13s %-14s;", "\"%-12s %-14s;"),
    ("result-time", "result line: five decimals of time",
     LOG_FORMAT, "%10.6lf;", "%10.5lf;"),
    ("label", "method label: QuickSortO",
     METHODS_DEF, "\"QuicksortO\",", "\"QuickSortO\","),
    ("title", "console title: Heapsort0",
     METHODS_DEF, "\"HeapsortO:\"", "\"Heapsort0:\""),
    # The elapsed time's size.
    ("time-millions", "stopwatch: nanoseconds divided by 10^6, every time 1000 times too large",
     STOPWATCH, "nanoseconds / 1e9", "nanoseconds / 1e6"),
    ("time-trillions", "stopwatch: nanoseconds divided by 10^12, the fractions lost",
     STOPWATCH, "nanoseconds / 1e9", "nanoseconds / 1e12"),
    # Options together, inherited signals.
    ("question-last", "options: the last of --help and --version answered, not the first",
     ENTRY, "      if (question == nullptr) {\n        question = argument;\n      }", "      question = argument;"),
    ("unknown-option-silent", "options: a mistyped option ignored without a word",
     ENTRY, "if (argument[0] == '-') {", "if (false) {"),
    ("inherited-ignore", "signals: an inherited SIG_IGN overridden on a terminal",
     ENTRY, "previous.sa_handler != SIG_IGN", "true"),
    # One run per directory.
    ("lock-none", "lock: none, two runs mix their lines in one log",
     ENTRY, "flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK", "false"),
    ("lock-after-truncate", "lock: the log emptied before the lock is taken",
     ENTRY, "O_WRONLY | O_CREAT | O_CLOEXEC", "O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC"),
    ("message-in-use", "message: log.txt in use",
     ENTRY, "\"log.txt is in use by another sortbench run\\n\"", "\"log.txt is in use\\n\""),
    # The trace against the rules: ties and event kinds.
    ("trace-merge-tie", "trace, mer: the left run's element named on a tie",
     SORT, "const std::int64_t taken = runs[li] < runs[ri] ? li : ri;", "const std::int64_t taken = runs[li] <= runs[ri] ? li : ri;"),
    ("trace-mero-tie", "trace, mero: the right run's element named on a tie",
     SORT, "const std::int64_t taken = from[li] > from[ri] ? ri : li;", "const std::int64_t taken = from[li] >= from[ri] ? ri : li;"),
    ("trace-sift-child-tie", "trace, heapsorts: the right child named on a tie",
     SORT, "    if (items[c] < items[c + 1]) {\n      ++c;\n    }\n  }\n  RecordComparison", "    if (items[c] <= items[c + 1]) {\n      ++c;\n    }\n  }\n  RecordComparison"),
    ("trace-pop-as-push", "trace, quio: its pops written as pushes",
     SORT, "RecordStructure(trace..., TraceKind::kPop,", "RecordStructure(trace..., TraceKind::kPush,"),
    # sortbench-trace.
    ("trace-values-limit", "sortbench-trace: 4096 values refused",
     TRACE_CLI, "if (count > kLargestTrace) {", "if (count >= kLargestTrace) {"),
    ("trace-value-digits", "sortbench-trace: a value of more than 11 characters refused",
     TRACE_CLI, "    std::int64_t value = 0;\n    if (!ParseDecimal(item, end,", "    std::int64_t value = 0;\n    if (end - item > 11 || !ParseDecimal(item, end,"),
    ("trace-seed-equals", "sortbench-trace: --seed=N refused",
     TRACE_CLI, "} else if (argc == 5 && std::strncmp(argv[4], \"--seed=\", 7) == 0) {", "} else if (false) {"),
    ("trace-help-unchecked", "sortbench-trace: a failed write of --help ends with status 0",
     TRACE_CLI, "    if (std::fflush(out) != 0 || std::ferror(out) != 0) {\n      std::fprintf(err, \"sortbench-trace: cannot write the usage", "    if (false) {\n      std::fprintf(err, \"sortbench-trace: cannot write the usage"),
    ("trace-sigxfsz", "sortbench-trace: killed by SIGXFSZ past the file-size limit",
     TRACE_ENTRY, "std::signal(SIGXFSZ, SIG_IGN);", "(void)0;"),
    ("trace-list-echoed", "sortbench-trace: the first bad value shown whole, however long",
     TRACE_CLI, "std::min(length, kShownLength)", "length"),
    # The report's numbers, reading and outputs.
    ("report-c-interval", "report: the leading constant's t on k - 1 degrees of freedom",
     REPORT + "models/fits.py", "max(k - 2, 1)))", "max(k - 1, 1)))"),
    ("report-exponent-degrees", "report: the exponent's t on k - 1 degrees of freedom",
     REPORT + "models/fits.py", "k - 2, math.sqrt(sxx))", "k - 1, math.sqrt(sxx))"),
    ("report-count-range", "report, --methods: a count ratio's range upside down",
     REPORT + "models/methods.py", "min(b_values) / max(a_values), max(b_values) / min(a_values)", "max(b_values) / min(a_values), min(b_values) / max(a_values)"),
    ("report-exact-random", "report, --methods: counts on random input called exact",
     REPORT + "models/methods.py", "exact=(arrangement in labels.EXACT_ARRANGEMENTS and", "exact=(arrangement in labels.ARRANGEMENTS and"),
    ("report-floor-one-side", "report, comparison: only the old time held against the floor",
     REPORT + "models/comparison.py", "min(row.old, row.new) < floor", "row.old < floor"),
    ("report-page-escaping", "report, page: text not escaped",
     REPORT + "render/templating.py", "autoescape=True", "autoescape=False"),
    ("report-run-summary-mean", "report, comparison: each run's times summed up by their mean, not median",
     REPORT + "models/comparison.py", "return [median([r.seconds for r in index[key][i]]) for i in range(count)]", "return [sum(r.seconds for r in index[key][i]) / len(index[key][i]) for i in range(count)]"),
    ("report-json-key", "report: a JSON key renamed (skipped_lines)",
     REPORT + "render/data.py", "\"skipped_lines\": log.skipped", "\"skipped\": log.skipped"),
    ("report-methods-time-point", "report, --methods: the time ratio of the medians beside an interval about the geometric means",
     REPORT + "models/methods.py", "r.ratio, r.low, r.high = estimate.ratio, estimate.low, estimate.high", "r.low, r.high = estimate.low, estimate.high"),
    ("report-count-limit", "report: counts past 2^63 read as results",
     REPORT + "models/log.py", "and int(a) <= LARGEST_COUNT", "and True"),
    ("report-in-place", "report: outputs written in place, a failed write leaves a cut file",
     REPORT + "outputs.py", "direct = existing is not None and not stat.S_ISREG(existing.st_mode)", "direct = True"),
    ("report-json-unthinned", "report: JSON of 10^6 sizes not thinned",
     REPORT + "render/data.py", "JSON_ROWS = 20000", "JSON_ROWS = 10 ** 9"),
    ("report-markdown-incomplete", "report: the single-log Markdown without its incomplete mark",
     REPORT + "render/markdown.py", "    if not log.complete:\n        parts.append(", "    if False:\n        parts.append("),
    ("report-escape-controls", "report: control characters in file names shown raw",
     REPORT + "errors.py", "elif not ch.isprintable():", "elif False:"),
    ("report-import-check", "report: a dependency only looked for, not imported",
     REPORT + "deps.py", "importlib.import_module(m)", "importlib.util.find_spec(m) or 1 / 0"),
    ("report-python-version", "report: no check of the Python version",
     REPORT + "__init__.py", "if sys.version_info < REQUIRED_PYTHON:", "if False:"),
    ("report-memory-error", "report: a memory error shown as a traceback",
     REPORT + "cli.py", "except MemoryError:", "except ZeroDivisionError:"),
    ("report-stdout-error", "report: a failed write of standard output shown as a traceback",
     REPORT + "cli.py", "if e.filename is None:", "if False:"),
    ("report-json-range", "report: an infinite median in --json shown as a traceback",
     REPORT + "render/data.py", "except ValueError as e:\n        # A value JSON cannot hold", "except ZeroDivisionError as e:\n        # A value JSON cannot hold"),
    # Flush order.
    ("flush-before-sort", "flush order: the log not flushed before a sort",
     MAIN, "  if (!FlushLog(run->log)) {\n    return StopForLog();\n  }\n  if (request->echo)",
     "  if (false) {\n    return StopForLog();\n  }\n  if (request->echo)"),
    ("flush-after-result", "flush order: a result line not flushed after its check",
     MAIN, "return FlushLog(run->log) ? kGoOn : StopForLog();", "return kGoOn;"),
    ("flush-rejection", "flush order: every message flushed at once",
     MAIN, "quoted) ? kGoOn", "quoted) && FlushLog(run->log) ? kGoOn"),
]


def run(command, cwd=None, log=None):
    """Runs command; returns (status, output)."""
    done = subprocess.run(command, cwd=cwd, stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                          text=True, errors="replace")
    if log is not None:
        log.write(done.stdout)
    return done.returncode, done.stdout


def locate(text, where):
    """Start of the occurrence where names in text, or raises ValueError."""
    wanted, nth = where, None
    match = re.fullmatch(r"(.*)#(\d+)", where, re.S)
    if match:
        wanted, nth = match.group(1), int(match.group(2))
    starts = [m.start() for m in re.finditer(re.escape(wanted), text)]
    if nth is None:
        if len(starts) != 1:
            raise ValueError(f"found {len(starts)} times: {wanted!r}")
        return starts[0], wanted
    if nth > len(starts):
        raise ValueError(f"found {len(starts)} times, wanted #{nth}: {wanted!r}")
    return starts[nth - 1], wanted


def sync_copy(repo, tree):
    """Copies the work tree's files into tree, touching only those that differ."""
    listed = subprocess.run(["git", "ls-files", "-z", "--cached", "--others", "--exclude-standard"],
                            cwd=repo, stdout=subprocess.PIPE, check=True).stdout
    for name in filter(None, listed.decode().split("\0")):
        source = repo / name
        if not source.is_file():
            continue
        target = tree / name
        if target.is_file() and target.read_bytes() == source.read_bytes():
            continue
        target.parent.mkdir(parents=True, exist_ok=True)
        shutil.copy2(source, target)


def build_and_test(build, jobs, log):
    status, _ = run(["cmake", "--build", str(build), f"-j{jobs}"], log=log)
    if status != 0:
        return "does not build", []
    status, output = run(["ctest", "--test-dir", str(build), f"-j{jobs}", "--timeout", "300",
                          "--stop-on-failure"], log=log)
    failed = re.findall(r"^\s*\d+ - (\S+)", output.split("The following tests FAILED:")[-1], re.M) \
        if "The following tests FAILED:" in output else []
    return ("caught" if status != 0 else "missed"), failed


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--list", action="store_true", help="print the faults and stop")
    parser.add_argument("--only", help="comma-separated names of the faults to plant")
    parser.add_argument("--cpus", help="CPUs to pin to, for instance 0,6")
    parser.add_argument("--jobs", type=int, default=4)
    parser.add_argument("--work", help="directory for the copy (default: build-mutants/)")
    options = parser.parse_args()

    faults = FAULTS
    if options.only:
        names = options.only.split(",")
        unknown = set(names) - {f[0] for f in FAULTS}
        if unknown:
            sys.exit(f"unknown faults: {', '.join(sorted(unknown))}")
        faults = [f for f in FAULTS if f[0] in names]
    if options.list:
        for name, what, path, _, _ in faults:
            print(f"{name:30} {path:14} {what}")
        return 0

    os.nice(5)
    if options.cpus:
        os.sched_setaffinity(0, {int(c) for c in options.cpus.split(",")})
    repo = Path(__file__).resolve().parent.parent
    work = Path(options.work) if options.work else repo / "build-mutants"
    tree = work / "tree"
    build = work / "build"
    tree.mkdir(parents=True, exist_ok=True)
    sync_copy(repo, tree)
    log = open(work / "mutants.log", "w")

    # Every fault must apply before any is planted.
    for name, _, path, text, _ in faults:
        try:
            locate((tree / path).read_text(), text)
        except ValueError as error:
            sys.exit(f"{name}: {path}: {error}")

    if not (build / "CMakeCache.txt").exists():
        environment = {k: v for k, v in os.environ.items() if k != "CI"}
        status = subprocess.run(
            ["cmake", "-S", str(tree), "-B", str(build), "-DSORTBENCH_TESTS=ON",
             "-DSORTBENCH_BENCHMARKS=OFF", "-DSORTBENCH_WERROR=OFF", "-DCMAKE_BUILD_TYPE=Release",
             "-DCMAKE_CXX_FLAGS_RELEASE=-O1"],
            env=environment, stdout=log, stderr=subprocess.STDOUT).returncode
        if status != 0:
            sys.exit(f"configuring failed, see {work / 'mutants.log'}")
    log.write("=== unchanged\n")
    verdict, failed = build_and_test(build, options.jobs, log)
    if verdict != "missed":
        sys.exit(f"the unchanged copy does not pass ({verdict}: {' '.join(failed)}); "
                 f"see {work / 'mutants.log'}")

    results = []
    for name, what, path, text, replacement in faults:
        file = tree / path
        original = file.read_text()
        start, found = locate(original, text)
        file.write_text(original[:start] + replacement + original[start + len(found):])
        began = time.monotonic()
        log.write(f"=== {name}\n")
        log.flush()
        try:
            verdict, failed = build_and_test(build, options.jobs, log)
        finally:
            file.write_text(original)
        seconds = time.monotonic() - began
        results.append((name, what, verdict, failed))
        shown = ", ".join(failed[:3]) + (", ..." if len(failed) > 3 else "")
        print(f"{verdict:14} {name:30} {seconds:5.0f} s  {shown}", flush=True)

    # Leaves the copy built as it is, so that the next run starts from there.
    build_and_test(build, options.jobs, log)
    caught = sum(1 for r in results if r[2] == "caught")
    print(f"{caught} of {len(results)} faults caught")
    for name, what, verdict, _ in results:
        if verdict != "caught":
            print(f"  {verdict}: {name} ({what})")
    return 0 if caught == len(results) else 1


if __name__ == "__main__":
    sys.exit(main())
