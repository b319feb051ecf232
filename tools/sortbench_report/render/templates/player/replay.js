// The replay: the state after any number of events, rebuilt from the nearest checkpoint.
// Where each position was last used: a position is finished once no later event stores into
// it, reads it or works on a range that holds it. Where the array and a run buffer exchange
// roles, only the block that ends up holding the result counts, wherever it is at the time:
// block 1 when the trace swaps the roles an odd number of times (resultSwapped).
function lastUses(trace, routine, resultSwapped) {
  var n = trace.input.length, events = trace.events, last = new Int32Array(n).fill(-1);
  var mero = swapsRoles(routine);
  var block = 0;  // which block the array place names now
  var result = resultSwapped ? 1 : 0;
  function use(op, k) {
    if (!op) return;
    var b = op.place === "array" ? block : op.place === "buffer" ? 1 - block : -1;
    if (b < 0) return;
    if (mero ? b === result : op.place === "array") last[op.at] = k;
  }
  function span(a, b, k) {
    if (mero && block !== result) return;
    for (var i = Math.max(a, 0); i <= Math.min(b, n - 1); i++) last[i] = k;
  }
  for (var k = 0; k < events.length; k++) {
    var e = events.at(k);
    switch (e.kind) {
      case "assignment": use(e.target, k); use(e.source, k); break;
      case "comparison": use(e.first, k); use(e.second, k); break;
      case "partition": case "selection": span(e.left, e.right, k); break;
      case "sift-down": span(e.start, e.last, k); break;
      case "merge": if (!mero) span(e.start, e.end, k); break;
      case "swap": block = 1 - block; break;
    }
  }
  return last;
}

// The most cursor labels the trace ever shows at once: the rows the figure keeps for them.
function cursorRows(p) {
  var s = {cursors: {}, structure: null}, most = 0;
  if (!Object.keys(p.routine.cursors.reset).length) return 0;
  p.events.forEach(function (e) {
    cursors(p, s, e);  // as apply() does: before the event sets the structure
    if (e.kind in STRUCTURE_KINDS) s.structure = e;
    most = Math.max(most, Object.keys(s.cursors).length);
  });
  return Math.max(most, 1);
}

function freshState(p) {
  return {array: Float64Array.from(p.trace.input), buffer: new Float64Array(p.n).fill(NaN),
          scratch: new Float64Array(0), scratchStart: 0,
          held: {pivot: NaN, temp: NaN, sift: NaN}, live: {pivot: false, temp: false, sift: false},
          ending: {}, a: 0, c: 0, range: null, width: 0, structure: null, choice: 0, chosen: 0,
          phase: null, heapLast: -1, path: [], stack: [], swapped: false, exchange: 0,
          cursors: {}, written: 0,
          // Where each value stood in the input, followed through every store: equal keys
          // stay told apart, and the sorted array shows whether they kept their order.
          from: {array: Int32Array.from({length: p.n}, function (_, k) { return k; }),
                 buffer: new Int32Array(p.n).fill(-1), scratch: new Int32Array(0), held: {}}};
}

function copyState(s) {
  return {array: s.array.slice(), buffer: s.buffer.slice(), scratch: s.scratch.slice(),
          scratchStart: s.scratchStart, held: Object.assign({}, s.held),
          live: Object.assign({}, s.live), ending: Object.assign({}, s.ending), a: s.a, c: s.c,
          range: s.range, width: s.width, structure: s.structure, choice: s.choice,
          chosen: s.chosen, phase: s.phase, heapLast: s.heapLast, path: s.path.slice(),
          stack: s.stack.slice(), swapped: s.swapped, exchange: s.exchange,
          cursors: Object.assign({}, s.cursors), written: s.written,
          from: {array: s.from.array.slice(), buffer: s.from.buffer.slice(),
                 scratch: s.from.scratch.slice(), held: Object.assign({}, s.from.held)}};
}

// The input position the value at op's place came from, -1 for none yet.
function originOf(s, op) {
  var f = s.from;
  if (op.place === "array") return f.array[op.at];
  if (op.place === "buffer") return f.buffer[op.at];
  if (op.place === "scratch") return op.at < f.scratch.length ? f.scratch[op.at] : -1;
  return op.place in f.held ? f.held[op.place] : -1;
}

function carry(s, target, origin) {
  var f = s.from;
  if (target.place === "array") f.array[target.at] = origin;
  else if (target.place === "buffer") f.buffer[target.at] = origin;
  else if (target.place === "scratch") f.scratch[target.at] = origin;
  else f.held[target.place] = origin;
}

function store(p, s, op) {
  if (op.place === "array") { s.array[op.at] = op.value; p.dirtyBars.add(op.at); }
  else if (op.place === "buffer") {
    s.buffer[op.at] = op.value; p.dirtyAux.add(op.at); s.written = op.at + 1;
  }
  else if (op.place === "scratch") { s.scratch[op.at] = op.value; p.dirtyAux.add(s.scratchStart + op.at); }
  else { s.held[op.place] = op.value; s.live[op.place] = true; }
}

function apply(p, s, e, at) {
  // A held value used for the last time by the step before is stale from now on.
  for (var name in s.ending) s.live[name] = false;
  s.ending = {};
  if (!counted(e) && PHASE_KINDS[e.kind]) s.live.pivot = false;
  cursors(p, s, e);
  switch (e.kind) {
    case "assignment":
      carry(s, e.target, originOf(s, e.source));
      store(p, s, e.target); s.a += 1;
      s.exchange = e.rule === "exchange" ? s.exchange % 3 + 1 : 0;
      // A held value is used up once it is stored back.
      if (e.source.place in s.held) s.ending[e.source.place] = true;
      if (e.rule === "sift-move") s.path.push(e.source.at);
      break;
    case "comparison":
      s.c += 1; s.exchange = 0;
      if (e.rule === "pivot-choice") s.chosen += 1;
      break;
    case "partition":
      s.range = [e.left, e.right]; s.structure = e; s.choice = 0; s.chosen = 0;
      for (var j = at + 1; j < p.events.length && p.events.at(j).rule === "pivot-choice"; j++) s.choice++;
      break;
    case "selection": s.range = [e.left, e.right]; s.structure = e; break;
    case "sift-down":
      s.range = e.last >= e.start ? [e.start, e.last] : null; s.structure = e;
      s.heapLast = e.last; s.path = [e.start];
      break;
    case "make-heap": s.phase = e; s.heapLast = e.last; break;
    case "extract":
      s.phase = e; s.heapLast = e.m; s.range = [0, e.m]; s.structure = e; s.path = [];
      break;
    case "merge":
      s.range = [e.start, e.end]; s.structure = e;
      if (perMerge(p.routine)) {
        for (var k = 0; k < s.scratch.length; k++) p.dirtyAux.add(s.scratchStart + k);
        s.scratch = new Float64Array(e.end - e.start + 1).fill(NaN);
        s.from.scratch = new Int32Array(e.end - e.start + 1).fill(-1);
        s.scratchStart = e.start;
      }
      break;
    case "pass": s.width = e.width; s.structure = e; s.range = null; s.written = 0; break;
    case "swap":
      var t = s.array; s.array = s.buffer; s.buffer = t; s.swapped = !s.swapped;
      var o = s.from.array; s.from.array = s.from.buffer; s.from.buffer = o;
      p.dirtyAll = true;
      break;
    case "push": s.stack = s.stack.concat([[e.left, e.right]]); break;
    case "pop": s.stack = s.stack.slice(0, -1); s.range = [e.left, e.right]; break;
  }
}

// The positions the code's names stand for, followed from the events: set anew by the
// structure events the routine's descriptor names, moved by its counted steps.
function cursors(p, s, e) {
  var moves = p.routine.cursors, vars = Object.assign({}, e, {structure: s.structure, cursor: s.cursors});
  if (e.kind in moves.reset) {
    var fresh = moves.reset[e.kind];
    s.cursors = {};
    for (var name in fresh) s.cursors[name] = evaluate(vars, fresh[name]);
    return;
  }
  (moves.step[e.rule] || []).forEach(function (move) {
    if (move.when !== undefined && !holdsIn(vars, move.when)) return;
    for (var name in move.set) {
      if (move.set[name] === null) delete s.cursors[name];
      else s.cursors[name] = evaluate(vars, move.set[name]);
    }
  });
}

// Moves panel p to clock t, from the nearest checkpoint when going back.
function seek(p, t) {
  t = Math.max(0, Math.min(t, p.total));
  p.clock = t;
  var target = p.ends[t];
  var every = p.checkEvery;
  if (target < p.at) {
    var k = Math.floor(target / every);
    while (!p.checks[k]) k--;
    p.state = copyState(p.checks[k]);
    p.at = k * every;
    p.dirtyAll = true;
  }
  while (p.at < target) {
    apply(p, p.state, p.events.at(p.at), p.at);
    p.at += 1;
    if (p.at % every === 0 && !p.checks[p.at / every]) p.checks[p.at / every] = copyState(p.state);
  }
}
