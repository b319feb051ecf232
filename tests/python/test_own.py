"""Routines of your own: count and trace against hand-instrumented loops and closed forms,
routines that fail, and the trace's lines against the source."""

import json
import pathlib
import random
import sys

import pytest
import sortbench

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parents[2] / "examples" / "python"))
import routines  # noqa: E402


def arrays(count, n_max, seed, ties=False):
    rng = random.Random(seed)
    for _ in range(count):
        n = rng.randint(1, n_max)
        yield [rng.randrange(n // 3 + 1) if ties else rng.randrange(10**6) for _ in range(n)]


def inversions(v):
    return sum(1 for i in range(len(v)) for j in range(i + 1, len(v)) if v[i] > v[j])


def prefix_minima(v):
    """Elements after the first strictly below all before them: the scans that run off."""
    out, low = 0, v[0]
    for x in v[1:]:
        if x < low:
            out, low = out + 1, x
    return out


@pytest.mark.parametrize("ties", [False, True])
def test_insertion_matches_its_closed_forms(ties):
    # Each inversion moves one element; each of the n-1 keys is held and stored once; every
    # scan ends on a comparison except the ones that run off the left end.
    for v in arrays(100, 60, seed=11 + ties, ties=ties):
        got = sortbench.count(routines.insertion, v)
        n, inv = len(v), inversions(v)
        assert got == (inv + 2 * (n - 1), inv + n - 1 - prefix_minima(v), sorted(v), True), v


# The same routines with a counter raised by hand at each step: (assignments, comparisons).
def counted_selection(v):
    a, c, n = 0, 0, len(v)
    for i in range(n - 1):
        m = i
        for j in range(i + 1, n):
            c += 1
            if v[j] < v[m]:
                m = j
        if m != i:
            v[i], v[m] = v[m], v[i]
            a += 2
    return a, c


def counted_bubble(v):
    a, c, n = 0, 0, len(v)
    while n > 1:
        swapped = False
        for j in range(1, n):
            c += 1
            if v[j] < v[j - 1]:
                v[j - 1], v[j] = v[j], v[j - 1]
                a += 2
                swapped = True
        if not swapped:
            break
        n -= 1
    return a, c


def counted_binary_insertion(v):
    a, c = 0, 0
    for i in range(1, len(v)):
        key = v[i]
        a += 1
        low, high = 0, i
        while low < high:
            mid = (low + high) // 2
            c += 1
            if key < v[mid]:
                high = mid
            else:
                low = mid + 1
        for j in range(i, low, -1):
            v[j] = v[j - 1]
            a += 1
        v[low] = key
        a += 1
    return a, c


def counted_shell(v):
    a, c, n = 0, 0, len(v)
    for gap in routines._gaps(n):
        for i in range(gap, n):
            key = v[i]
            a += 1
            j = i
            while j >= gap:
                c += 1
                if not v[j - gap] > key:
                    break
                v[j] = v[j - gap]
                a += 1
                j -= gap
            v[j] = key
            a += 1
    return a, c


def counted_three_way(v):
    a, c = 0, 0
    ranges = [(0, len(v) - 1)]
    while ranges:
        low, high = ranges.pop()
        if low >= high:
            continue
        pivot = v[(low + high) // 2]
        a += 1
        lt, i, gt = low, low, high
        while i <= gt:
            c += 1
            if v[i] < pivot:
                v[lt], v[i] = v[i], v[lt]
                a += 2
                lt += 1
                i += 1
                continue
            c += 1
            if v[i] > pivot:
                v[gt], v[i] = v[i], v[gt]
                a += 2
                gt -= 1
            else:
                i += 1
        parts = sorted([(low, lt - 1), (gt + 1, high)], key=lambda r: r[1] - r[0])
        ranges.extend(reversed(parts))
    return a, c


HAND_COUNTED = [
    (routines.selection, counted_selection),
    (routines.bubble, counted_bubble),
    (routines.binary_insertion, counted_binary_insertion),
    (routines.shell, counted_shell),
    (routines.three_way_quicksort, counted_three_way),
]


@pytest.mark.parametrize("routine,by_hand", HAND_COUNTED, ids=lambda r: r.__name__)
def test_bundled_routines_match_hand_counted_loops(routine, by_hand):
    fixed = [[1], [2, 1], [1, 2, 3], [3, 2, 1], [5, 5, 5, 5], list(range(40, 0, -1))]
    for v in fixed + list(arrays(30, 80, seed=5)) + list(arrays(30, 80, seed=6, ties=True)):
        got = sortbench.count(routine, v)
        assert (got.assignments, got.comparisons) == by_hand(list(v)), v
        assert got.values == sorted(v)


def test_held_values_scratch_and_builtins_count():
    def uses_min_and_scratch(a):
        low = min(a[0], a[1])            # 1 comparison, 1 held store
        high = max(a[0], a[1])           # 1 comparison, 1 held store
        b = sortbench.scratch(2)
        b[0], b[1] = low, high           # 2 stores
        a[0], a[1] = b[0], b[1]          # 2 stores
        same = high                      # a held value copied: 1 store
        assert not same < low            # 1 comparison

    assert sortbench.count(uses_min_and_scratch, [9, 4])[:2] == (7, 3)

    def helper(a):
        def swap(x, i, j):
            t = x[i]                     # 1 held store
            x[i] = x[j]
            x[j] = t

        if a[1] < a[0]:
            swap(a, 0, 1)

    assert sortbench.count(helper, [2, 1])[:2] == (3, 1)
    assert sortbench.count(routines.merge, [4, 3, 2, 1, 0]).values == [0, 1, 2, 3, 4]


def _by_slices_and_iteration(a):
    s = sorted(a[:])                     # comparisons made by sorted, on a list of elements
    for k, x in enumerate(s):            # each x held, then stored back
        a[k] = x
    a[-1] = a[-1]
    a[0:2] = a[0:2]
    last = a[-1] if len(a) > 1 else None  # held through a conditional expression
    best = a[0]
    for y in a:
        best = y if y < best else best
    j = len(a) - 1
    j -= 1                               # arithmetic: no element, not looked at
    assert last is None or not last < best


def _reads_unset_scratch(a):
    b = sortbench.scratch(2)
    b[0] = a[0]
    a[0] = b[1]


def _reads_past_the_end(a):
    a[0] = a[len(a)]


def _compares_with_a_number(a):
    return a[0] < 3


def test_count_and_trace_count_alike():
    # count takes a leaner path than trace; both must see the same steps and the same faults.
    for routine in list(routines.ROUTINES.values()) + [routines.merge, _by_slices_and_iteration]:
        for v in [[1], [2, 1], [3, 3, 1, 2, 3], list(range(12, 0, -1))] + list(
                arrays(5, 40, seed=8, ties=True)):
            counted, traced = sortbench.count(routine, v), sortbench.trace(routine, v)
            assert counted[:2] == (traced.assignments, traced.comparisons), (routine, v)
            assert len(traced.events) == sum(counted[:2]) and counted.values == traced.output
    # By hand: sorted's 2, the loop's 3 and the last 1 comparisons; 3 + 3 + 1 + 2 stores into
    # the array, last, best and the 3 y's held (best = best stores nothing new).
    assert sortbench.count(_by_slices_and_iteration, [1, 2, 3])[:2] == (14, 6)
    for routine, words in [(_reads_unset_scratch, "scratch[1] is read before anything"),
                           (_reads_past_the_end, "array index 3 out of range for 3"),
                           (_compares_with_a_number, "compared with int 3"),
                           (_foreign, "int 7 is stored in array[0]")]:
        faults = []
        for run in (sortbench.count, sortbench.trace):
            with pytest.raises(sortbench.RoutineError) as e:
                run(routine, [1, 2, 3])
            faults.append((str(e.value), e.value.assignments, e.value.comparisons))
        assert faults[0] == faults[1] and words in faults[0][0], faults


def _dropper(a):
    a[1] = a[0]


def _raiser(a):
    if a[0] > a[1]:
        a[0] = a[1]
    raise KeyError("lost")


def _unsorter(a):
    a[0], a[1] = a[1], a[0]


def _runaway(a):
    while True:
        a[0] = a[0]


def _foreign(a):
    a[0] = 7


@pytest.mark.parametrize("routine,values,message,counts,position", [
    (_dropper, [1, 2, 3], "_dropper changed the values: position 1 holds 1", (1, 0), 1),
    (_raiser, [3, 1], "_raiser raised KeyError at line", (1, 1), None),
    (_unsorter, [1, 2, 3], "_unsorter left the array unsorted: position 0 holds 2", (2, 0), 0),
    (_runaway, [1, 2], "_runaway passed 50 counted steps", (50, 0), None),
    (_foreign, [1, 2], "_foreign raised TypeError", (0, 0), None),
])
def test_failing_routines_are_named_and_keep_their_counts(routine, values, message, counts,
                                                          position):
    with pytest.raises(sortbench.RoutineError) as e:
        sortbench.count(routine, values, max_events=50)
    assert str(e.value).startswith(message)
    assert (e.value.assignments, e.value.comparisons) == counts
    assert e.value.position == position


def test_trace_events_carry_their_source_lines():
    t = sortbench.trace(routines.insertion, [5, 2, 8, 1, 9, 3, 3, 0, 7, 6, 4, 2, 11, 15, 13, 10])
    doc = json.loads(t.to_json())
    code = doc["code"]
    assert doc["format"] == "sortbench-trace" and doc["own"] is True
    assert doc["output"] == sorted(doc["input"])
    assert len(doc["events"]) == doc["counts"]["assignments"] + doc["counts"]["comparisons"]
    source = {code["firstLine"] + k: line.strip() for k, line in enumerate(code["lines"])}
    expected = {"hold": "key = a[i]", "compare": "while j >= 0 and a[j] > key:"}
    for e in doc["events"]:
        text = source[e["line"]]
        if e["rule"] == "store":
            assert text in ("a[j + 1] = a[j]", "a[j + 1] = key"), e
            held = e["source"]["place"] == "temp"
            assert held == (text == "a[j + 1] = key")
        else:
            assert text == expected[e["rule"]], e
    # The six are traced as before.
    assert sortbench.trace("qui", [1, 2]).to_json().startswith('{"format":"sortbench-trace"')


def test_trace_refuses_what_the_pages_cannot_play():
    with pytest.raises(ValueError, match="1 to 4096"):
        sortbench.trace(routines.insertion, range(4097))
    with pytest.raises(ValueError, match="not a 32-bit integer"):
        sortbench.trace(routines.insertion, [1, 2**31])
    with pytest.raises(RuntimeError, match="scratch"):
        sortbench.scratch(3)


def test_report_reads_own_routines_beside_the_six(tmp_path):
    from sortbench_report import labels, logformat
    from sortbench_report.models import log

    six = logformat.format_line("Quicksort", "Random", 100, 510, 943, 4e-6)
    own = [logformat.format_line(f"{name} (own)", arrangement, n, 300 + n, 600 + n, 1e-5)
           for name in ("std::sort", "insertion") for arrangement in ("Sorted", "Random")
           for n in (10, 100)]
    damaged = six.replace("Quicksort;", "Bogosort; ")
    read = log.parse_text("log.txt\n" + own[0] + six + "".join(own[1:]) + damaged)
    assert read.skipped == 1 and read.complete
    assert [r.method for r in read.results] == (
        ["std::sort (own)", "Quicksort"] + ["std::sort (own)"] * 3 + ["insertion (own)"] * 4)
    assert read.results[0].size == 10 and read.results[0].comparisons == 610
    both = log.pooled([log.parse_text(own[-1]).results, read.results])
    assert both[0].method == "insertion (own)" and both[2].method == "Quicksort"
    assert sorted({r.method for r in read.results}, key=labels.method_order) == [
        "Quicksort", "insertion (own)", "std::sort (own)"]
    assert labels.is_own("insertion (own)") and not labels.is_own("Quicksort")


def test_own_routine_example_runs_beside_the_six(tmp_path):
    import os
    import subprocess

    example = pathlib.Path(routines.__file__).with_name("own_routine.py")
    finished = subprocess.run([sys.executable, str(example), "--seeds", "1", "--largest", "100",
                               "--quadratic", "30", "--output", "fig.png"], cwd=tmp_path,
                              capture_output=True, text=True, timeout=120,
                              env={**os.environ, "MPLBACKEND": "Agg"})
    assert finished.returncode == 0, finished.stderr
    rows = {line.split("  ")[0] for line in finished.stdout.splitlines()}
    assert {"qui", "mero", "insertion", "three-way quicksort", "log2(n!)"} <= rows
    assert (tmp_path / "fig.png").stat().st_size > 0


def test_read_log_takes_own_lines_for_results():
    from sortbench_report import logformat

    six = logformat.format_line("Quicksort", "Random", 100, 510, 943, 4e-6)
    own = logformat.format_line("std::sort (own)", "Inverted", 100, 300, 600, 1e-5)
    lookalikes = [six.replace("Quicksort;", "Bogosort; "),  # no mark: damaged, not a routine
                  six.replace("Quicksort;", " (own);"),  # the mark alone
                  own.replace("Inverted", "Upside down")]  # the six's layout is kept
    entries = sortbench.read_log("log.txt\n" + six + own + "".join(lookalikes) + six)
    kinds = [type(e).__name__ for e in entries]
    assert kinds == ["Result", "Result", "Message", "Message", "Message", "Result"]
    first, mine, last = entries[0], entries[1], entries[5]
    assert (mine.own, mine.method, mine.method_label, mine.arrangement, mine.line) == (
        True, "std::sort (own)", "std::sort (own)", "inv", None)
    assert (mine.size, mine.assignments, mine.comparisons) == (100, 300, 600)
    assert not first.own and first.method_label == "Quicksort"
    # Own lines answer no script line, so the six's lines keep their numbers (and seeds).
    assert (first.line, last.line) == (2, 6)
    assert "own" not in repr(first)


# A label that is markup in a page: it must be shown as text, never taken for an element.
MARKUP = "<i>ins</i> & co (own)"


def _own_log(scale=1.0):
    from sortbench_report import logformat

    lines = ["log.txt\n"]
    for n in (100, 200, 400, 800):
        for arr in ("Sorted", "Random"):
            for label, a, c, t in (("Quicksort", 3 * n, 12 * n, 2e-6 * n),
                                   ("std::sort (own)", 2 * n, 10 * n, 1e-6 * n),
                                   (MARKUP, n * n // 4, n * n // 4, 5e-6 * n)):
                lines.append(logformat.format_line(label, arr, n, a, c, t * scale))
    return "".join(lines)


def _report(tmp_path, *args):
    """The report's command line in this process: its status, output and errors."""
    import contextlib
    import io
    import os

    from sortbench_report import cli

    out, err, cwd = io.StringIO(), io.StringIO(), os.getcwd()
    os.chdir(tmp_path)
    try:
        with contextlib.redirect_stdout(out), contextlib.redirect_stderr(err):
            try:
                status = cli.main(list(args))
            except SystemExit as e:
                status = e.code
    finally:
        os.chdir(cwd)
    assert "Traceback" not in err.getvalue()
    return status, out.getvalue(), err.getvalue()


@pytest.fixture
def own_logs(tmp_path):
    (tmp_path / "log.txt").write_text(_own_log())
    (tmp_path / "new.txt").write_text(_own_log(scale=1.5))
    return tmp_path


def test_show_holds_own_routines_in_every_format(own_logs):
    import csv
    import io

    status, out, err = _report(own_logs, "show", "log.txt", "--html", "r.html", "--plot",
                               "r.png", "--csv", "r.csv", "--markdown", "r.md", "--json", "r.json")
    assert status == 0, err
    assert "std::sort (own)" in out
    page = (own_logs / "r.html").read_text()
    assert "std::sort (own)" in page and "&lt;i&gt;ins&lt;/i&gt; &amp; co (own)" in page
    assert "<i>ins</i>" not in page
    rows = csv.DictReader(io.StringIO((own_logs / "r.csv").read_text()))
    assert {row["method"] for row in rows} == {"Quicksort", "std::sort (own)", MARKUP}
    assert "std::sort (own)" in (own_logs / "r.md").read_text()
    assert MARKUP in json.dumps(json.loads((own_logs / "r.json").read_text()))
    assert (own_logs / "r.png").stat().st_size > 0


@pytest.mark.parametrize("given, heading", [
    ("qui,std::sort (own)", "std::sort (own) against Quicksort"),
    # The mark may be left out and the case differ: the log's label is what is shown.
    ("Quicksort,STD::SORT", "std::sort (own) against Quicksort"),
    ("std::sort,qui", "Quicksort against std::sort (own)"),
    ("std::sort,<i>ins</i> & co", "&lt;i&gt;ins&lt;/i&gt; &amp; co (own) against std::sort (own)"),
])
def test_methods_pairs_own_routines(own_logs, given, heading):
    status, out, err = _report(own_logs, "methods", given, "log.txt", "--html", "m.html")
    assert status == 0, err
    assert heading in (own_logs / "m.html").read_text()
    assert "B/A" in out


@pytest.mark.parametrize("given, words", [
    ("qui,bogus", ["'bogus'", "std::sort (own)", "qui, quio"]),
    ("std::sort,std::sort (own)", ["the same"]),
])
def test_methods_refuses_names_the_log_lacks(own_logs, given, words):
    status, out, err = _report(own_logs, "methods", given, "log.txt")
    assert status == 2
    assert all(w in err for w in words), err


def test_compare_pairs_own_routines_across_runs(own_logs):
    status, out, err = _report(own_logs, "compare", "log.txt", "new.txt", "--all", "--html",
                               "c.html", "--markdown", "c.md")
    assert status == 0, err
    assert "std::sort (own)" in out
    page = (own_logs / "c.html").read_text()
    assert "std::sort (own)" in page and "<i>ins</i>" not in page


def _page_of(tmp_path, *traces):
    for k, t in enumerate(traces):
        (tmp_path / ("t%d.json" % k)).write_text(t)
    status, _, err = _report(tmp_path, "trace", *("t%d.json" % k for k in range(len(traces))),
                             "--html", "page.html")
    return status, err


def test_trace_page_lights_each_steps_own_source_line(tmp_path):
    sys.path.insert(0, str(pathlib.Path(__file__).resolve().parents[1] / "report"))
    import devtools
    from test_page import find_chromium

    browser = find_chromium()
    if browser is None:
        pytest.skip("no Chromium")
    values = [5, 3, 8, 1, 9, 2, 7, 4, 6, 0, 15, 11, 13, 12, 14, 10]
    own = sortbench.trace(routines.insertion, values)
    # Beside one of the six on the same array, as the page plays them.
    status, err = _page_of(tmp_path, own.to_json(), sortbench.trace("qui", values).to_json())
    assert status == 0, err
    b = devtools.launch(browser)
    try:
        devtools.open_page(b, (tmp_path / "page.html").as_uri(), 1200, 900)
        shown = devtools.evaluate(b, """(function () {
          var s = document.getElementById("scrubber"), out = [];
          var lines = Array.from(document.querySelectorAll("#p0-code li"));
          for (var t = 0; t <= Number(s.max); t++) {
            s.value = t; s.dispatchEvent(new Event("input"));
            out.push([lines.findIndex(function (li) { return li.classList.contains("lit"); }),
                      document.getElementById("p0-clock").textContent]);
          }
          return {out: out, code: lines.map(function (li) { return li.textContent; })};
        })()""")
    finally:
        devtools.close(b)
    code = own.code
    assert [line.strip() for line in code["lines"]] == shown["code"]
    counted = len(own.events)
    # Clock t shows the t-th step; past the routine's last one the panel stays finished.
    for t, (lit, clock) in enumerate(shown["out"]):
        if t == 0:
            assert lit == -1
        elif t <= counted:
            assert (lit + code["firstLine"], int(clock)) == (own.events[t - 1]["line"], t), t
        else:
            assert int(clock) == counted
    assert len(shown["out"]) > counted


@pytest.mark.parametrize("change, words", [
    (lambda d: d["events"][0].update(line=10**6), "event 0.line"),
    (lambda d: d["events"][0].update(rule="pivot"), "rule"),
    (lambda d: d["events"][1].update(op="<>"), "event 1.op"),
    (lambda d: d.update(code={"routine": "x"}), "code.file"),
    (lambda d: d.update(own="yes"), "own is"),
    (lambda d: d["events"][0]["target"].update(place="buffer"), "place"),
])
def test_trace_refuses_damaged_own_traces(tmp_path, change, words):
    doc = json.loads(sortbench.trace(routines.insertion, [3, 1, 2]).to_json())
    change(doc)
    status, err = _page_of(tmp_path, json.dumps(doc))
    assert status == 2 and "damaged trace" in err and words in err, err
    assert not (tmp_path / "page.html").exists()


def test_trace_page_shows_a_trace_without_code_as_text(tmp_path):
    doc = json.loads(sortbench.trace(routines.insertion, [3, 1, 2]).to_json())
    del doc["code"]
    for e in doc["events"]:
        del e["line"]
    doc["method"] = doc["methodLabel"] = "<script>alert(1)</script> sort"
    status, err = _page_of(tmp_path, json.dumps(doc))
    assert status == 0, err
    page = (tmp_path / "page.html").read_text()
    assert "<script>alert" not in page


def _prefix_counts(events, t):
    """(assignments, comparisons) of a trace's first t counted steps."""
    steps = [e["kind"] for e in events if e["kind"] in ("assignment", "comparison")][:t]
    return steps.count("assignment"), steps.count("comparison")


def test_playground_plays_a_loaded_trace_beside_its_methods(tmp_path):
    import os
    import time

    sys.path.insert(0, str(pathlib.Path(__file__).resolve().parents[1] / "report"))
    import devtools
    from test_page import find_chromium

    module = pathlib.Path(os.environ.get("SORTBENCH_TRACE", "")).with_name("sortbench-trace.wasm")
    browser = find_chromium()
    if browser is None or not module.is_file():
        pytest.skip("needs Chromium and the playground's WebAssembly module")
    status, _, err = _report(tmp_path, "playground", "--html", "page.html", "--module", str(module))
    assert status == 0, err
    values = [5, 3, 8, 1, 9, 2, 7, 4, 6, 0, 15, 11, 13, 12, 14, 10]
    own = json.loads(sortbench.trace(routines.insertion, values).to_json())
    six = json.loads(sortbench.trace("qui", values).to_json())
    b = devtools.launch(browser)
    try:
        devtools.open_page(b, (tmp_path / "page.html").as_uri() + "#values=" +
                           ",".join(map(str, values)) + "&methods=qui", 1280, 900)
        devtools.evaluate(b, "playground.ready")
        for _ in range(200):
            if devtools.evaluate(b, "playground.state().panels.length === 1"):
                break
            time.sleep(0.05)

        def load(trace):
            return devtools.evaluate(b, "playground.load(%s, 't.json')" % json.dumps(
                json.dumps(trace)))

        # Refused, the panels as they were: another array (both named), damaged, not a trace.
        other = json.loads(sortbench.trace(routines.insertion, values[::-1]).to_json())
        miscounted = dict(own, counts={"assignments": 1, "comparisons": 2})
        for trace, words in [(other, ["made on [10, 14, 12, 13, 11, 15, 0, 6, \u2026] (16 values)",
                                      "array is [5, 3, 8, 1, 9, 2, 7, 4, \u2026] (16 values)"]),
                             (miscounted, ["not loaded: its counts (1 assignments, 2 comp"]),
                             (dict(own, format="x"), ["not a sortbench trace"]),
                             (dict(six, method="nope"), ["\"nope\" is not one of the six"])]:
            shown = load(trace)
            assert all(w in shown["message"] for w in words), shown["message"]
            assert len(shown["state"]["panels"]) == 1
        assert "not JSON" in devtools.evaluate(b, "playground.load('{', 'x.json').message")

        # Taken: the own insertion sort (its label a piece of markup, shown as text) and a
        # trace of qui itself, which must play as the built-in qui does, step by step.
        own["methodLabel"] = "<img src=x onerror=\"window.ran=1\">insertion"
        assert load(own)["message"].endswith("insertion loaded beside the methods")
        state = load(six)["state"]
        assert [p["method"] for p in state["panels"]] == ["qui", own["methodLabel"], "Quicksort"]
        assert state["total"] == max(own["counts"]["assignments"] + own["counts"]["comparisons"],
                                     six["counts"]["assignments"] + six["counts"]["comparisons"])
        for t in sorted({0, 1, 2, 37, 100, state["total"] // 2, state["total"]}):
            shown = devtools.evaluate(b, "playground.go(%d), [playground.state(), "
                                         "document.getElementById('l0-clock').textContent]" % t)
            built, mine, loaded_qui = (p["counts"] for p in shown[0]["panels"])
            expected = _prefix_counts(own["events"], t)
            assert (mine["assignments"], mine["comparisons"]) == expected, t
            assert int(shown[1]) == sum(expected), t
            assert built == loaded_qui and (built["assignments"], built["comparisons"]) == (
                _prefix_counts(six["events"], t)), t
        assert devtools.evaluate(b, "[window.ran === undefined, "
                                    "document.querySelectorAll('#panels img').length, "
                                    "document.getElementById('panels').textContent"
                                    ".includes('<img src=x')]") == [True, 0, True]

        # Another array typed in puts the loaded traces away, and says which.
        shown = devtools.evaluate(b, "playground.type('3 2 1')")
        for _ in range(200):
            state = devtools.evaluate(b, "playground.state()")
            if state["setup"] == {"values": [3, 2, 1]} and len(state["panels"]) == 1:
                break
            time.sleep(0.05)
        assert [p["method"] for p in state["panels"]] == ["qui"]
        assert "was made on [5, 3, 8" in devtools.evaluate(
            b, "document.getElementById('load-message').textContent")
    finally:
        devtools.close(b)
