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
// An equal key carries its letter, so that a tie says which of the two goes first.
function what(p, op) {
  var held = p.heldAs[op.place], key = keyText(p, op.value, originOf(p.state, op));
  return held && held.compared ? held.name + " " + key : place(p, op) + " = " + key;
}

function range(a, b) { return a + ".." + b; }

// What a phrase may name: the step's fields, the state's and a few said the same way by all.
function words(p, s, e) {
  var vars = Object.assign({}, e || {}, {
    place: function (op) { return place(p, op); },
    cmp: e && e.kind === "comparison" ? what(p, e.first) + " " + e.op + " " + what(p, e.second) : "",
    holds: e && e.outcome ? "holds" : "fails",
    chosen: s.chosen, choice: s.choice, exchange: s.exchange, structure: s.structure,
    phase: s.phase, width: s.width, held: s.held, live: s.live, stack: s.stack,
    pending: s.stack.slice().reverse().map(function (r) { return range(r[0], r[1]); }).join(", ")
  });
  // An operand's key: its value with its letter, for the phrases that name a tie's winner.
  ["first", "second", "target", "source"].forEach(function (name) {
    var op = e && e[name];
    if (op) vars[name] = Object.assign({}, op, {key: keyText(p, op.value, originOf(s, op))});
  });
  return vars;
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
