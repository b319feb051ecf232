// Tracing and the panels.
function decode(answer) {
  return answer.traces.map(function (t) { return JSON.parse(t.json); });
}

// Where each counted step lies among the events: the c-th is events[countedAt[c - 1]].
function countedSteps(trace) {
  var at = [];
  trace.events.forEach(function (e, k) {
    if (e.kind === "assignment" || e.kind === "comparison") at.push(k);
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

async function retrace(step) {
  var mine = ++generation;
  showStatus("tracing\u2026");
  var started = performance.now();
  var answer = await ask({type: "trace", setup: setup, methods: methods});
  if (mine !== generation) return;
  if (answer.error) { showStatus(answer.error); return; }
  var traces = decode(answer);
  var root = $("panels");
  root.textContent = "";
  root.className = traces.length > 1 ? "race" : "";
  panels = traces.map(function (trace, k) {
    var view = SortbenchPlayer.create(root, trace, {id: "p" + k, routines: TEACHING.routines,
                                                    rules: TEACHING.rules, names: TEACHING.names});
    return {method: trace.method, trace: trace, json: answer.traces[k].json, view: view,
            countedAt: countedSteps(trace), lo: Math.min.apply(null, trace.input),
            hi: Math.max.apply(null, trace.input),
            counts: {assignments: answer.traces[k].assignments, comparisons: answer.traces[k].comparisons}};
  });
  total = Math.max.apply(null, panels.map(function (p) { return SortbenchPlayer.total(p.view); }));
  $("scrubber").max = total;
  $("steps").textContent = total;
  showStatus(answer.input.length + " elements traced in " +
             Math.round(performance.now() - started) + " ms");
  $("command").textContent = commandLine();
  go(step || 0);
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
  say();
  $("scrubber").value = clock;
  $("step").textContent = clock;
  if (playing && clock > previous) Sound.steps(panels, previous, clock, speed());
  // A recording takes every step shown, played or stepped by hand.
  Recorder.frame();
  if (!quiet) followAddress();
}
