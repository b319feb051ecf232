"""sortbench-report: turn sortbench logs into tables, growth fits, comparisons, plots and a page.

Three layers, each importing only from those below it:
- estimators: quantiles, t intervals, Welch, Hodges-Lehmann, Benjamini-Hochberg, geometric
  mean, at one confidence level; labels (the program's labels), errors and deps beside it.
- models: compute, never format. log (reading a log), summary (medians and spread per
  experiment), fits (growth fits), comparison (runs side by side), methods (one method
  against another), trace (reading a trace and checking its shape).
- render: one module per output format, each serving every report: text, markdown, figures
  (matplotlib), data (JSON and CSV), page (the HTML report) and trace_page (the trace player,
  with trace_code: each routine's code and rules as the player shows them);
  formats and phrases hold the numbers' and the sentences' wording they share.
cli, the command line, sits on top and alone imports modules inside functions, to check the
third-party modules before loading any code that needs them.
"""
