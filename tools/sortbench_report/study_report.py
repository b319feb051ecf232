"""The study report from Python, on the DataFrame sortbench.study returns:

    from sortbench_report.study_report import report
    r = report(table)
    print(r.text()); r.markdown(); r.json(); r.figure()   # a matplotlib Figure

The same numbers as sortbench-report study TABLE.csv."""

from .models import study as _study
from .render import study_outputs as _outputs


class StudyReport:
    def __init__(self, summary):
        self.summary = summary
        self.cells = summary.cells

    def cell(self, method, arrangement, size):
        for c in self.cells:
            if (c.method, c.arrangement, c.size) == (method, arrangement, size):
                return c
        raise KeyError((method, arrangement, size))

    def text(self):
        return "\n".join(_outputs.lines(self.summary)) + "\n"

    def markdown(self):
        return _outputs.markdown_text(self.summary)

    def json(self):
        return _outputs.to_json(self.summary)

    def figure(self, arrangement=None):
        return _outputs.figure(self.summary, arrangement)

    def _repr_markdown_(self):
        return self.markdown()


def report(table, source="the study's table"):
    """The report of a DataFrame (or a list of row dicts) with at least the columns method,
    arrangement, size, seed, assignments and comparisons."""
    return StudyReport(_study.summarise(table, source))
