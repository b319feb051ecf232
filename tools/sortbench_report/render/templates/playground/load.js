// Loaded traces: a trace file (a routine of the user's own, or one of the six as the program
// or the save button wrote it) played in a panel of its own beside the traced methods, on the
// same clock. Only a trace made on the playground's array is taken. A trace is data from
// anywhere: it is parsed, checked and shown as text, never run.
var Loaded = (function () {
  var LARGEST_FILE = 256 * 1024 * 1024;
  var SHOWN_VALUES = 8;
  var traces = [];  // those taken, kept while the array stays theirs

  function isInt32(v) { return Number.isInteger(v) && v >= INT_MIN && v <= INT_MAX; }
  function isPlace(o) {
    return o !== null && typeof o === "object" && typeof o.place === "string" && isInt32(o.value) &&
      (o.at === undefined || (Number.isInteger(o.at) && o.at >= 0));
  }

  // What the player needs of a trace, or the first thing wrong with it.
  function problem(t) {
    if (t === null || typeof t !== "object" || Array.isArray(t)) return "it is not a trace's JSON object";
    if (t.format !== "sortbench-trace") return "it is not a sortbench trace (format is not \"sortbench-trace\")";
    if (typeof t.method !== "string" || !t.method) return "it names no method";
    if (t.own !== true && !TEACHING.routines[t.method]) {
      return "its method " + JSON.stringify(t.method) + " is not one of the six, and it is not marked own";
    }
    if (!Array.isArray(t.input) || !t.input.length || !t.input.every(isInt32)) {
      return "its input is not a list of 32-bit integers";
    }
    if (!Array.isArray(t.events)) return "it has no list of events";
    var a = 0, c = 0;
    for (var k = 0; k < t.events.length; k++) {
      var e = t.events[k], kind = e && e.kind;
      if (kind === "assignment") {
        if (!isPlace(e.target) || !isPlace(e.source)) return "event " + k + " is not an assignment the player can show";
        a++;
      } else if (kind === "comparison") {
        if (!isPlace(e.first) || !isPlace(e.second) || typeof e.op !== "string") {
          return "event " + k + " is not a comparison the player can show";
        }
        c++;
      } else if (t.own === true || !TEACHING.spans[kind]) {
        return "event " + k + " is of a kind the player does not know";
      }
      if (e.line !== undefined && !Number.isInteger(e.line)) return "event " + k + " has a line that is no number";
    }
    var counts = t.counts || {};
    if (counts.assignments !== a || counts.comparisons !== c) {
      return "its counts (" + counts.assignments + " assignments, " + counts.comparisons +
        " comparisons) are not those of its events (" + a + ", " + c + ")";
    }
    if (t.code !== undefined && t.code !== null &&
        !(Array.isArray(t.code.lines) && t.code.lines.every(function (s) { return typeof s === "string"; }) &&
          Number.isInteger(t.code.firstLine))) {
      return "its code block is not lines of text with a first line";
    }
    return null;
  }

  function label(t) { return typeof t.methodLabel === "string" && t.methodLabel ? t.methodLabel : t.method; }

  function named(values) {
    var shown = values.slice(0, SHOWN_VALUES).join(", ") + (values.length > SHOWN_VALUES ? ", \u2026" : "");
    return "[" + shown + "] (" + values.length + (values.length === 1 ? " value)" : " values)");
  }

  function same(a, b) {
    if (a.length !== b.length) return false;
    for (var k = 0; k < a.length; k++) if (a[k] !== b[k]) return false;
    return true;
  }

  function tell(text) { $("load-message").textContent = text; }

  // A panel for each trace taken, added to list (the page's panels) under root.
  function add(root, list, trace, k) {
    var view = SortbenchPlayer.create(root, trace, {id: "l" + k, routines: TEACHING.routines,
                                                    rules: TEACHING.rules, names: TEACHING.names});
    var range = extremes(trace.input);
    list.push({method: label(trace), trace: trace, view: view, countedAt: countedSteps(trace),
               lo: range.lo, hi: range.hi, counts: trace.counts, loaded: true});
  }

  // The page shows panels for input: the traces taken stay beside them if they were made on
  // it; those of another array are put away, and said so.
  function show(root, list, input) {
    var kept = [];
    traces.forEach(function (t) {
      if (same(t.input, input)) kept.push(t);
      else tell("the trace of " + label(t) + " was made on " + named(t.input) +
                ", not on the playground's array " + named(input) + ": it is put away");
    });
    traces = kept;
    traces.forEach(function (t, k) { add(root, list, t, k); });
  }

  // Takes the text of a trace file; the message said, or "" when the trace is taken.
  function take(text, name) {
    var what = name ? name + ": " : "";
    var trace;
    try { trace = JSON.parse(text); } catch (err) {
      tell(what + "not JSON: " + err.message);
      return $("load-message").textContent;
    }
    var wrong = problem(trace);
    if (wrong) { tell(what + "not loaded: " + wrong); return $("load-message").textContent; }
    var input = panels.length ? panels[0].trace.input : null;
    if (!input || !same(trace.input, input)) {
      tell(what + "not loaded: it was made on " + named(trace.input) +
           ", and the playground's array is " + (input ? named(input) : "not traced yet"));
      return $("load-message").textContent;
    }
    traces.push(trace);
    add($("panels"), panels, trace, traces.length - 1);
    arrange($("panels"), panels.length);
    total = extremes(panels.map(function (p) { return SortbenchPlayer.total(p.view); })).hi;
    $("scrubber").max = total;
    $("steps").textContent = total;
    tell(what + label(trace) + " loaded beside the methods");
    go(clock);
    Tour.show(panels);
    return "";
  }

  $("load-trace").addEventListener("change", function () {
    var file = this.files && this.files[0], box = this;
    if (!file) return;
    if (file.size > LARGEST_FILE) {
      tell(file.name + ": not loaded, larger than " + LARGEST_FILE / 1048576 + " MB");
      box.value = "";
      return;
    }
    file.text().then(function (text) { take(text, file.name); },
                     function (err) { tell(file.name + ": cannot be read: " + (err && err.message || err)); })
      .then(function () { box.value = ""; });
  });

  return {show: show, take: take};
})();

// For scripts and the page test: loads a trace's text as the file box does.
window.playground.load = function (text, name) {
  var message = Loaded.take(text, name);
  return {message: message || $("load-message").textContent, state: window.playground.state()};
};
