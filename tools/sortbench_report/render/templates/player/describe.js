// The step and what the routine works on, in words: the routine's own come from its descriptor.
// A scratch place names the array position it sits under too, the tick its marker points at.
function place(p, op) {
  return op.place === "array" ? "items[" + op.at + "]" :
         op.place === "scratch" ? "scratch[" + op.at + "] (position " +
                                  (p.state.scratchStart + op.at) + ")" :
         op.place === "buffer" ? "buffer[" + op.at + "]" : heldName(p, op.place);
}

function heldName(p, name) { return p.heldAs[name] ? p.heldAs[name].name : name; }

// A held value compared by its name reads "x 5", any other operand "items[3] = 5".
function what(p, op) {
  var held = p.heldAs[op.place];
  return held && held.compared ? held.name + " " + op.value : place(p, op) + " = " + op.value;
}

function range(a, b) { return a + ".." + b; }

// What a phrase may name: the step's fields, the state's and a few said the same way by all.
function words(p, s, e) {
  return Object.assign({}, e || {}, {
    place: function (op) { return place(p, op); },
    cmp: e && e.kind === "comparison" ? what(p, e.first) + " " + e.op + " " + what(p, e.second) : "",
    holds: e && e.outcome ? "holds" : "fails",
    chosen: s.chosen, choice: s.choice, exchange: s.exchange, structure: s.structure,
    phase: s.phase, width: s.width, held: s.held, live: s.live, stack: s.stack,
    pending: s.stack.slice().reverse().map(function (r) { return range(r[0], r[1]); }).join(", ")
  });
}

// The step in words: what it did and why, ending with the counter it raised.
function describe(p, e, s) {
  var phrase = p.routine.phrases[e.rule];
  if (phrase === undefined) return e.kind;
  return say(words(p, s, e), phrase) +
    (e.kind === "assignment" ? " (assignment " + s.a + ")" : " (comparison " + s.c + ")");
}

function context(p, s) {
  var vars = words(p, s, null);
  var parts = p.routine.context.map(function (part) { return say(vars, part); })
    .filter(function (text) { return text !== ""; });
  if (p.clock === p.total) parts = ["done: the array is sorted (" + s.a + " assignments, " +
    s.c + " comparisons)"];
  return parts.join("; ");
}
