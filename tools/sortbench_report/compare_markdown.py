"""The comparison as Markdown parts: the logs, how they were read, the rows, the summary."""

from . import labels, markdown, tables


def compare_parts(cmp):
    parts = [markdown.heading(2, "Comparison")]
    logs = [("old", log) for log in cmp.old.logs] + [("new", log) for log in cmp.new.logs]
    parts.append(markdown.bullets("%s: %s" % (which, tables.log_line(log))
                                  for which, log in logs))
    part = sum((markdown.paragraph(n) for n in tables.method_text(cmp)), [])
    few = tables.few_runs_text(cmp)
    if few:
        part += ["**Warning:** " + markdown.escape(few), ""]
    parts.append(part)
    s = cmp.summary()
    summary = ["%d slower, %d faster, %d same, %d unclear in time; %s changed; %d only in "
               "old, %d only in new" % (s["slower"], s["faster"], s["same"], s["unclear"],
                                        tables.plural(s["changed_counts"], "exact count"),
                                        len(cmp.only_old), len(cmp.only_new))]
    summary += tables.summary_text(cmp)
    parts.append(sum((markdown.paragraph(t) for t in summary), []))
    by_key = tables.rows_by_key(cmp)
    for arr in labels.ARRANGEMENTS:
        keys = sorted((k for k in by_key if k[0] == arr),
                      key=lambda k: (labels.method_order(k[1]), k[2]))
        if not keys:
            continue
        rows = []
        for key in keys:
            m = by_key[key]
            t = m["seconds"]
            rows.append([key[1], str(key[2]), "%d/%d" % (t.old_runs, t.new_runs),
                         "%d/%d" % (t.old_reps, t.new_reps), tables.fmt_seconds(t.old),
                         tables.fmt_seconds(t.new), tables.fmt_ratio(t.ratio),
                         tables.fmt_interval(t.low, t.high),
                         tables.fmt_opt(t.q_value, "%.3f"), tables.verdict(t),
                         tables.count_cell(m["assignments"]),
                         tables.count_cell(m["comparisons"])])
        header = [h for h in tables.COMPARE_HEADER if h != "p"]
        part = markdown.heading(3, "Comparison: %s" % arr)
        part += markdown.table(header, rows, [False] + [True] * 8 + [False] * 3)
        parts.append(part)
    for which, missing in (("old", cmp.only_old), ("new", cmp.only_new)):
        if missing:
            parts.append(markdown.heading(3, "Only in the %s logs" % which) +
                         markdown.bullets("%s %s %d" % (m, a, n) for a, m, n in missing))
    return parts

