// A trace of a routine of the user's own ("own": true) has no descriptor among the six's: one
// is made here from the trace itself. Its code panel shows the trace's code block, the line of
// each step lit from the step's "line"; a trace without code (C++) gets a generic panel whose
// lines stand for the general rule's three steps. Everything a trace holds is shown as text.
var OWN_WORDS = {
  store: "A store of an element value into the array or a scratch buffer costs 1 assignment.",
  hold: "Storing an element value in a variable of the routine's (a held value) costs 1 assignment.",
  compare: "A comparison of two keys costs 1 comparison, whatever the operator."
};

function ownOperand(key) {
  return {"if": key + ".name", "then": "{" + key + ".name}", "else": "{" + key + "}"};
}

function ownRoutine(trace) {
  var code = trace.code;
  var lines;
  if (code && Array.isArray(code.lines)) {
    lines = code.lines.map(function (text) {
      var indent = /^[ \t]*/.exec(text)[0].replace(/\t/g, "    ").length;
      return [indent / 4, text.trim(), null];
    });
  } else {
    lines = [[0, trace.methodLabel + ": its code is not in the trace", null],
             [1, "an element stored into the array or a scratch buffer", "store"],
             [1, "an element value held in a variable", "hold"],
             [1, "two keys compared", "compare"]];
  }
  var stored = [ownOperand("target"), " = {target.value} from ", ownOperand("source")];
  var side = function (key) {
    return {"if": key + ".name", "then": "{" + key + ".name} {" + key + ".value}",
            "else": "{" + key + "} = {" + key + ".value}"};
  };
  var scratch = trace.events.some(function (e) {
    return (e.target && e.target.place === "scratch") || (e.source && e.source.place === "scratch") ||
      (e.first && e.first.place === "scratch") || (e.second && e.second.place === "scratch");
  });
  return {
    code: lines, own: true,
    firstLine: code && Array.isArray(code.lines) ? code.firstLine : null,
    phrases: {store: stored, hold: stored,
              compare: [side("first"), " {op} ", side("second"), " {holds}"]},
    context: [], held: [{place: "temp", name: "held value"}], tree: false, pivotLine: false,
    cursors: {reset: {}, step: {}}, structure: [],
    // A scratch buffer drawn under the array, position for position: no merge moves it.
    row: scratch ? {place: "scratch", name: "scratch", label: "scratch buffer",
                    caption: "scratch buffer below it, position for position"} : undefined
  };
}

// The routine a panel plays: the six's from their descriptors, a user's from its trace.
function routineOf(trace, options) {
  return trace.own ? ownRoutine(trace) : options.routines[trace.method];
}

function rulesOf(trace, options) { return trace.own ? OWN_WORDS : options.rules; }

function aboutOf(trace, options) {
  return trace.own ? "a routine of your own" : (options.names || {})[trace.method];
}

// The code line a step lights: its source line in a user's code, else its rule's line.
function lineOfStep(p, e) {
  if (p.routine.own && p.routine.firstLine !== null && typeof e.line === "number") {
    var k = e.line - p.routine.firstLine;
    return k >= 0 && k < p.lines.length ? k : undefined;
  }
  return p.lineOf[e.rule];
}

// A user's scratch buffer is there from the start, as long as the array; no merge sizes it.
function ownFreshState(p) {
  if (p.routine.own && p.routine.row) p.state.scratch = new Float64Array(p.n).fill(NaN);
}
