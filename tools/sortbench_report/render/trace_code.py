"""What the trace page prints beside the bars: each routine's code, short and in the names the
routines are described with, one counting rule on at most one line; and each rule in words.
Both come from the routines' descriptors (sortbench_report/routines).

A line is (indent, text, rule): rule is the name a trace gives the counted steps that line
makes, or None for a line that counts nothing. Every rule a routine's trace can hold lies on
exactly one of its lines, so that the page can light the line of any step."""

from .. import labels, routines

DESCRIPTORS = routines.descriptors()
CODE = {m: [tuple(line) for line in d["code"]] for m, d in DESCRIPTORS.items()}
# The rules in words: what the step is and what it costs.
RULES = {rule: about["words"] for rule, about in routines.rules().items()}


def rules_of(method):
    """The rules method's code names, in the order of its lines."""
    return [rule for _, _, rule in CODE[method] if rule is not None]


# What each routine is, in plain words, beside its label: "QuicksortO" does not say iterative.
NAMES = {m.code: m.name for m in labels.METHOD_TABLE}


def page_data():
    """The routines' descriptors, the rules' words and the methods' plain names as the page's
    script reads them."""
    return {"routines": DESCRIPTORS, "rules": RULES, "names": NAMES}
