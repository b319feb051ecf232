"""sortbench-report: turn sortbench logs into tables, growth fits, comparisons, plots and a page.

Modules: labels (the program's labels), logparse (reading a log), stats (medians and fits),
compare (runs side by side), ratios (ratios with intervals, false discovery control), tables
(text output), export (CSV and JSON), plots and compare_plot (matplotlib figures), page (the
HTML report), markdown and compare_markdown (Markdown) and cli (the command line).
"""
