"""sortbench-report: turn sortbench logs into tables, growth fits, comparisons, plots and a page.

Three layers, each importing only from those below it:
- estimators: quantiles, t intervals, Welch, Hodges-Lehmann, Benjamini-Hochberg, geometric
  mean, at one confidence level; labels (the program's labels, the methods from
  methods.json), logformat (the log's line), errors and deps beside it.
- models: compute, never format. log (reading a log), summary (medians and spread per
  experiment), fits (growth fits), comparison (runs side by side), methods (one method
  against another), trace (reading a trace and checking its shape).
- render: one module per output format, each a row of registry with the same entry points
  for every report it serves: text, markdown, figures (matplotlib), data (JSON), csvfile (CSV),
  page (the HTML report); and trace_page (the trace player, with trace_code: each routine's
  code and rules as the player shows them, from the descriptors in routines/);
  formats and phrases hold the numbers' and the sentences' wording they share.
cli, the command line, sits on top and alone imports modules inside functions, to check the
third-party modules before loading any code that needs them.
"""

import sys

# The oldest Python the package runs on (its records use dataclass slots). Checked here, in
# code that Python 2.7 still parses, so that an older interpreter ends with a message naming
# both versions instead of a traceback from somewhere inside.
REQUIRED_PYTHON = (3, 10)

if sys.version_info < REQUIRED_PYTHON:
    sys.stderr.write("sortbench-report: needs Python %d.%d or newer; %s is Python %d.%d\n" % (
        REQUIRED_PYTHON + (sys.executable or "this interpreter",) + tuple(sys.version_info[:2])))
    sys.exit(2)
