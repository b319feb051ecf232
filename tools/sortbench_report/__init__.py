"""sortbench-report: turn sortbench logs into tables, growth fits, comparisons, plots and a page.

Modules: labels (the program's labels), logparse (reading a log), stats (medians and fits),
compare (two runs side by side), tables (text output), export (CSV and JSON), plots
(matplotlib figures), page (the HTML report) and cli (the command line).
"""
