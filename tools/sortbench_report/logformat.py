"""The result line of sortbench's log, written down once: its layout, the patterns that read it,
a writer that writes it as the program does, and a mask for its time.

This file imports nothing of the package: the module sortbench is built with a copy of it, so
that both packages read the log from one definition."""

import re

# The time's unit and how it is printed. The field below is named after the unit, so a log
# whose unit changed cannot be read as seconds without changing this file.
TIME_UNIT = "seconds"
TIME_DECIMALS = 6
# The smallest time the log can show.
TIME_RESOLUTION = 1e-6
# The time's digits as the log has them, without the padding.
TIME_FORMAT = "%%.%df" % TIME_DECIMALS

# The line as src/main.cpp's LogResult prints it: text, and fields with their printf widths
# (negative: padded on the right). The label fields hold the label and its ';'. The line ends
# in a newline.
LAYOUT = (
    ("method", -13), " ", ("arrangement", -14), "; ", ("size", 10),
    " elements; Assignments: ", ("assignments", 10), "; Comparisons: ", ("comparisons", 10),
    "; Elapsed time: ", (TIME_UNIT, 10), ";",
)
FIELDS = tuple(piece[0] for piece in LAYOUT if isinstance(piece, tuple))
LABEL_FIELDS = ("method", "arrangement")
# The text the time follows, from the last ';' on: "Elapsed time:".
TIME_LABEL = LAYOUT[LAYOUT.index((TIME_UNIT, 10)) - 1].rsplit(";", 1)[1].strip()

# The digits each reader takes in a field, beside the label alternatives. The report reads
# times in any decimal form (a log edited by hand may hold 1.25e-4) and no negative counts; the
# module's reader has taken any word as the time and a sign on the counts.
_TOLERANT_FIELDS = {"size": r"\d+", "assignments": r"\d+", "comparisons": r"\d+",
                    TIME_UNIT: r"\d+(?:\.\d*)?(?:[eE][-+]?\d+)?"}
_LITERAL_FIELDS = {"size": r"\d+", "assignments": r"-?\d+", "comparisons": r"-?\d+",
                   TIME_UNIT: r"\S+"}


def format_line(method, arrangement, size, assignments, comparisons, seconds):
    """The result line, newline included, exactly as sortbench writes it; method and
    arrangement are labels without their ';' ("Almost Sorted")."""
    values = {"method": method + ";", "arrangement": arrangement + ";", "size": "%d" % size,
              "assignments": "%d" % assignments, "comparisons": "%d" % comparisons,
              TIME_UNIT: TIME_FORMAT % seconds}
    out = []
    for piece in LAYOUT:
        if isinstance(piece, str):
            out.append(piece)
        else:
            name, width = piece
            text = values[name]
            out.append(text.ljust(-width) if width < 0 else text.rjust(width))
    return "".join(out) + "\n"


def _pattern(methods, arrangements, tolerant):
    # Padding, and a space after ';' or ':', is where the two readers differ: the report takes
    # any whitespace or none there (so "Almost Sorted;;" and a log whose padding a hand edit
    # changed still read), the module one or more spaces where the program pads and exactly
    # the spaces it writes elsewhere.
    choices = {"method": methods, "arrangement": arrangements}
    numbers = _TOLERANT_FIELDS if tolerant else _LITERAL_FIELDS
    gap = r"\s*" if tolerant else " *"
    out = [gap] if tolerant else []

    def add_gap():
        if not out or out[-1] != gap:
            out.append(gap)

    after_padding = False
    for piece in LAYOUT:
        if isinstance(piece, tuple):
            name, width = piece
            if name in choices:
                out.append("(?P<%s>%s);" % (name, "|".join(re.escape(c) for c in choices[name])))
            else:
                if width > 0:
                    add_gap()
                out.append("(?P<%s>%s)" % (name, numbers[name]))
            if width < 0:
                add_gap()
            after_padding = width < 0
            continue
        for k, part in enumerate(re.split("( +)", piece)):
            if not part:
                continue
            if part[0] != " ":
                out.append(re.escape(part))
            elif tolerant and (k == 1 and after_padding or out[-1][-1:] in (";", ":")):
                add_gap()
            else:
                out.append(part)
        after_padding = False
    if tolerant:
        out.append(r"\s*$")
    return "".join(out)


def tolerant_pattern(methods, arrangements):
    """The report's reading of a result line, for re.match on a line without its newline:
    methods and arrangements are the labels, without their ';'."""
    return re.compile(_pattern(methods, arrangements, True))


def literal_pattern(methods, arrangements):
    """The module's reading of a result line, for re.fullmatch on a line without its newline:
    the line as the program lays it out."""
    return re.compile(_pattern(methods, arrangements, False))


_TIME = re.compile("(%s) +[0-9.]+;" % re.escape(TIME_LABEL))


def mask_times(text):
    """text with every result line's time replaced by T, so that two runs' logs compare."""
    return _TIME.sub(r"\1 T;", text)
