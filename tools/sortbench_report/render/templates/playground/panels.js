// Tracing and the panels.
// A trace's events as the worker packs them, read one at a time as the JSON's objects: the
// player asks for events.at(k) and events.forEach, as of an array, and a large trace never
// stands in the page as millions of objects.
function PackedEvents(words, names) {
  this.words = words;
  this.names = names;
  this.size = names.words;
  this.length = words.length / names.words;
}
PackedEvents.prototype.at = function (k) {
  var w = this.words, o = k * this.size, names = this.names;
  if (!(k >= 0 && k < this.length)) return undefined;
  var head = w[o], kind = names.kinds[head & 15], e = {kind: kind};
  function operand(place, at, value) {
    var name = names.places[place];
    return name === "array" || name === "scratch" || name === "buffer" ?
      {place: name, at: at, value: value} : {place: name, value: value};
  }
  if (kind === "assignment" || kind === "comparison") {
    e.rule = names.rules[(head >> 4) & 31];
    var one = operand((head >> 12) & 7, w[o + 1], w[o + 2]);
    var two = operand((head >> 15) & 7, w[o + 3], w[o + 4]);
    if (kind === "assignment") { e.target = one; e.source = two; }
    else {
      e.first = one; e.op = names.operators[(head >> 9) & 3]; e.second = two;
      e.outcome = Boolean(head & 2048);
    }
  } else {
    (TEACHING.spans[kind] || []).forEach(function (key, j) { e[key] = w[o + 1 + j]; });
  }
  return e;
};
PackedEvents.prototype.forEach = function (f) {
  for (var k = 0; k < this.length; k++) f(this.at(k), k);
};

function decode(answer) {
  return answer.traces.map(function (t) {
    var trace = JSON.parse(t.head);
    trace.events = new PackedEvents(new Int32Array(t.words), info.names);
    return trace;
  });
}

// Where each counted step lies among the events: the c-th is events[countedAt[c - 1]].
function countedSteps(trace) {
  var at = new Int32Array(trace.counts.assignments + trace.counts.comparisons), c = 0;
  trace.events.forEach(function (e, k) {
    if (e.kind === "assignment" || e.kind === "comparison") at[c++] = k;
  });
  return at;
}

function showStatus(text) { $("status").textContent = text; }

// The counters a panel shows now.
function counts(p) { return {assignments: p.view.state.a, comparisons: p.view.state.c}; }

// The step read out at most twice a second, and not while playing.
var sayTimer = 0, said = 0;
function say() {
  clearTimeout(sayTimer);
  if (playing) return;
  sayTimer = setTimeout(function () {
    said = Date.now();
    $("announce").textContent = "clock " + clock + ". " + panels.map(function (p) {
      return p.trace.methodLabel + ": " + SortbenchPlayer.stepText(p.view);
    }).join(" ");
  }, Math.max(0, said + 500 - Date.now()));
}

// Traces the set-up and shows it; whatever fails is said on the status line, with the last
// panels left as they were.
async function retrace(step, stop) {
  var mine = ++generation;
  showStatus("tracing\u2026");
  var started = performance.now();
  try {
    var answer = await ask({type: "trace", setup: setup, methods: methods});
    if (mine !== generation) return;
    if (answer.error) { showStatus(answer.error); return; }
    show(answer, step, started, stop);
  } catch (err) {
    if (mine === generation) showStatus("cannot show the traces: " + (err && err.message || err));
  }
}

// The panels' columns: as many as panels up to three, four as two by two, five and six as
// rows of three; every column of one width. A narrow window takes fewer (the page's style).
function columnsFor(count) { return count <= 3 ? count : count === 4 ? 2 : 3; }

function arrange(root, count) {
  var columns = columnsFor(count);
  root.className = (count > 1 ? "race " : "") + "columns-" + columns;
  root.querySelectorAll(":scope > .panel").forEach(function (panel) {
    panel.style.gridRow = count > 1 ? "span " + panel.children.length : "";
  });
}

function show(answer, step, started, stop) {
  var traces = decode(answer);
  var root = $("panels");
  root.textContent = "";
  arrange(root, traces.length);
  panels = [];
  traces.forEach(function (trace, k) {
    var view = SortbenchPlayer.create(root, trace, {id: "p" + k, routines: TEACHING.routines,
                                                    rules: TEACHING.rules, names: TEACHING.names});
    var range = extremes(trace.input);
    panels.push({method: trace.method, trace: trace, view: view,
                 countedAt: countedSteps(trace), lo: range.lo, hi: range.hi,
                 counts: {assignments: answer.traces[k].assignments,
                          comparisons: answer.traces[k].comparisons}});
  });
  Loaded.show(root, panels, answer.input);
  arrange(root, panels.length);
  total = extremes(panels.map(function (p) { return SortbenchPlayer.total(p.view); })).hi;
  $("scrubber").max = total;
  $("steps").textContent = total;
  showStatus(answer.input.length + " elements traced in " +
             Math.round(performance.now() - started) + " ms");
  $("command").textContent = commandLine();
  go(step || 0);
  Tour.show(panels, stop);
}

// The same traces from the program, for a shell or a script.
function commandLine() {
  var array = setup.values ? "--values " + (setup.values.length <= 40 ? setup.values.join(",") :
                                            "V1,V2,... (the " + setup.values.length + " values)") :
              setup.arrangement + " " + setup.size + " --seed " + setup.seed;
  return "The same with the program: sortbench-trace " + methods[0] + " " + array +
    (methods.length > 1 ? " (and " + methods.slice(1).join(", ") + " in place of " + methods[0] + ")" : "");
}

function go(c, quiet) {
  var previous = clock;
  clock = Math.max(0, Math.min(total, Math.floor(c)));
  panels.forEach(function (p) {
    SortbenchPlayer.seek(p.view, clock);
    SortbenchPlayer.render(p.view);
  });
  Grid.show(clock);
  say();
  $("scrubber").value = clock;
  $("step").textContent = clock;
  // The phone's bar: the clock and the steps in words on one line, cut short where it must;
  // the grid, which has no words, the clock of its total.
  $("bar-step").textContent = Grid.on() ? "clock " + clock + " of " + total :
    [clock].concat(panels.map(function (p) {
      return (panels.length > 1 ? p.trace.methodLabel + ": " : "") +
        $(p.view.id + "-rule-text").textContent;
    })).join(" \u00b7 ");
  if (playing && clock > previous) Sound.steps(panels, previous, clock, speed());
  if (!quiet) followAddress();
}
