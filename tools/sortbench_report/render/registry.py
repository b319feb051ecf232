"""The output formats, one row each: the command line offers their options and checks their
modules from here, and writes each through the same entry points.

Every renderer module offers, for each report its row lists,
    run(target, report)      one log: a Run
    methods(target, report)  one log and two of its methods: a Run with a pair
    compare(target, report)  runs side by side: a Comparison
where target is the file to write (standard output for text). A row with checked=True has a
check(target) as well, called before any log is read, so that a bad file name costs nothing.

Nothing here imports a third-party module: the options are built before deps has looked.
"""

import importlib
from dataclasses import dataclass, field

RUN, METHODS, COMPARE = "run", "methods", "compare"
REPORTS = (RUN, METHODS, COMPARE)
ONE_LOG = (RUN, METHODS)
# A study's table (sortbench.study) rather than a log: its outputs are one module's, a
# function named after each format (OWN_MODULES), not one function in every renderer.
STUDY = "study"
OWN_MODULES = {STUDY: ".study_outputs"}


@dataclass(frozen=True)
class Format:
    name: str                # the option without its dashes; the text has none
    module: str              # the renderer, relative to this package
    reports: tuple           # the reports it has an output for; the others refuse its option
    written: int             # its place among the outputs written: a failed write stops the rest
    help: str = None         # the option's help in the subcommands; None: no option
    flag_help: str = None    # the flag form's help where it says more (None: the same)
    needs: tuple = ()        # third-party modules its renderer imports
    checked: bool = False    # its renderer has a check(target)
    metavar: str = "FILE"

    @property
    def option(self):
        return "--" + self.name if self.help else None

    def renderer(self):
        return importlib.import_module(self.module, __package__)

    def write(self, report_kind, target, report):
        own = OWN_MODULES.get(report_kind)
        if own is not None:
            getattr(importlib.import_module(own, __package__), self.name)(target, report)
            return
        getattr(self.renderer(), report_kind)(target, report)


# In the order the options are listed in every --help.
FORMATS = (
    Format("text", ".text", REPORTS + (STUDY,), written=1),
    Format("csv", ".csvfile", ONE_LOG, written=0,
           help="also write one CSV row per result line"),
    Format("plot", ".figures", ONE_LOG + (STUDY,), written=3, needs=("matplotlib",), checked=True,
           help="also draw a log-log grid (rows: arrangements, columns: assignments, "
                "comparisons, seconds) to FILE.png or FILE.svg, 1500 x 400*ROWS pixels",
           flag_help="also draw a log-log grid (rows: arrangements, columns: assignments, "
                     "comparisons, seconds) to FILE.png or FILE.svg; the figure is 15 x "
                     "4*ROWS inches at 100 dpi, i.e. a PNG of 1500 x 400*ROWS pixels, ROWS "
                     "being the number of arrangements"),
    Format("json", ".data", REPORTS + (STUDY,), written=2,
           help="also write everything the tables show as JSON"),
    Format("html", ".page", REPORTS, written=4, needs=("matplotlib", "jinja2"),
           help="also write a self-contained HTML page",
           flag_help="also write a self-contained HTML report page"),
    Format("markdown", ".markdown", REPORTS + (STUDY,), written=5,
           help="also write the tables and fits as GitHub-flavoured Markdown"),
)


def options():
    """The formats written to a file, each behind an option."""
    return [f for f in FORMATS if f.option]


def offered(report_kind):
    return [f for f in options() if report_kind in f.reports]


def chosen(args, report_kind, stdout):
    """(format, target) for the text and every output asked for, in the order they are
    written."""
    picked = [(f, stdout if not f.option else getattr(args, f.name)) for f in FORMATS
              if report_kind in f.reports and (not f.option or getattr(args, f.name))]
    return sorted(picked, key=lambda p: p[0].written)


@dataclass
class Run:
    """One log and what is computed from it; pair, the two methods set against each other,
    makes it the methods report."""
    log: object
    groups: list
    fits: list
    floor: float
    pair: object = None


@dataclass
class Side:
    side: object             # the comparison's side: its name and logs
    log: object              # its logs pooled into one
    groups: list
    fits: list


@dataclass
class Comparison:
    cmp: object
    floor: float
    show_all: bool = False
    _sides: list = field(default=None, init=False, repr=False)

    @property
    def sides(self):
        """The old and the new side, each side's logs pooled, with their tables and fits:
        worked out once, when the first output that shows them asks."""
        if self._sides is None:
            from ..models import fits as fitting, summary
            self._sides = []
            for side in (self.cmp.old, self.cmp.new):
                log = side.pooled()
                groups = summary.summarise(log.results)
                self._sides.append(Side(side, log, groups, fitting.fit_all(groups, self.floor)))
        return self._sides
