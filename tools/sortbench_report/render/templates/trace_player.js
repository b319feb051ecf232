// The trace player: one panel plays one trace from sortbench-trace on bars, beside the routine's
// code with the current line lit. Its clock counts the counted operations (assignments plus
// comparisons); the structure events between two counted steps are applied with the step after
// them, so that they never take a tick of their own.
//
//   var panel = SortbenchPlayer.create(container, trace, {code: CODE, rules: RULES, id: "p0"});
//   SortbenchPlayer.total(panel)          the clock's last value: the trace's counted steps
//   SortbenchPlayer.seek(panel, clock)    the state after `clock` counted steps
//   SortbenchPlayer.render(panel)         shows that state
//   SortbenchPlayer.layout(panel)         lays the panel out for its width (done by itself
//                                         whenever that changes)
//   SortbenchPlayer.stepText(panel)       the current step in words, for an aria-live region
var SortbenchPlayer = (function () {
  "use strict";
  var SVGNS = "http://www.w3.org/2000/svg";
  var H = 200, FLOOR = 4, TOP = 22, BRACKETS = 20, MARK = 14, TICK = 18, GAP = 14, CHECK = 1024;
  var CURSOR = 18;      // the row of the code's position names under the ticks
  var MIN_MARK = 8;     // px: a marker stays visible however narrow its bar
  var LABELLED = 40;    // bars carry their values up to this many elements
  var TREE_MAX = 63;    // the heap is drawn as a tree up to this many elements
  var HELD = ["pivot", "temp", "sift"];
  var HELD_NAME = {pivot: "pivot", temp: "temp", sift: "x"};
  var PHASE_KINDS = {partition: 1, selection: 1, "sift-down": 1, merge: 1, pass: 1,
                     "make-heap": 1, extract: 1};

  function el(tag, attrs, parent, ns) {
    var e = ns ? document.createElementNS(SVGNS, tag) : document.createElement(tag);
    for (var k in attrs) if (attrs[k] !== undefined) e.setAttribute(k, attrs[k]);
    if (parent) parent.appendChild(e);
    return e;
  }
  function svgEl(tag, attrs, parent) { return el(tag, attrs, parent, true); }

  function counted(e) { return e.kind === "assignment" || e.kind === "comparison"; }

  // Bar heights: the smallest input value FLOOR units high, the largest H; the array and its
  // scratch row or run buffer share the scale.
  function heightOf(p, v) {
    if (v !== v) return 0;  // NaN: nothing stored yet
    var span = p.hi - p.lo;
    var h = span === 0 ? H : FLOOR + (Math.min(Math.max(v, p.lo), p.hi) - p.lo) / span * (H - FLOOR);
    return Math.round(h * 100) / 100;
  }

  // Where each position was last used: a position is finished once no later event stores into
  // it, reads it or works on a range that holds it. For the bottom-up mergesort only the block
  // that ends up holding the result counts, wherever it is at the time.
  function lastUses(trace) {
    var n = trace.input.length, events = trace.events, last = new Int32Array(n).fill(-1);
    var mero = trace.method === "mero";
    var swaps = 0;
    events.forEach(function (e) { if (e.kind === "swap") swaps++; });
    var block = 0;  // which block the array place names now; the result is block swaps % 2
    var result = swaps % 2;
    function use(op, k) {
      if (!op) return;
      var b = op.place === "array" ? block : op.place === "buffer" ? 1 - block : -1;
      if (op.place === "scratch" || b < 0) return;
      if (mero ? b === result : op.place === "array") last[op.at] = k;
    }
    function span(a, b, k) {
      if (mero && block !== result) return;
      for (var i = Math.max(a, 0); i <= Math.min(b, n - 1); i++) last[i] = k;
    }
    for (var k = 0; k < events.length; k++) {
      var e = events[k];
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

  function freshState(p) {
    return {array: Float64Array.from(p.trace.input), buffer: new Float64Array(p.n).fill(NaN),
            scratch: new Float64Array(0), scratchStart: 0,
            held: {pivot: NaN, temp: NaN, sift: NaN}, live: {pivot: false, temp: false, sift: false},
            ending: {}, a: 0, c: 0, range: null, width: 0, structure: null, choice: 0, chosen: 0,
            phase: null, heapLast: -1, path: [], stack: [], swapped: false, exchange: 0,
            cursors: {}, written: 0};
  }

  function copyState(s) {
    return {array: s.array.slice(), buffer: s.buffer.slice(), scratch: s.scratch.slice(),
            scratchStart: s.scratchStart, held: Object.assign({}, s.held),
            live: Object.assign({}, s.live), ending: Object.assign({}, s.ending), a: s.a, c: s.c,
            range: s.range, width: s.width, structure: s.structure, choice: s.choice,
            chosen: s.chosen, phase: s.phase, heapLast: s.heapLast, path: s.path.slice(),
            stack: s.stack.slice(), swapped: s.swapped, exchange: s.exchange,
            cursors: Object.assign({}, s.cursors), written: s.written};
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
    cursors(s, e);
    switch (e.kind) {
      case "assignment":
        store(p, s, e.target); s.a += 1;
        if (e.rule === "exchange") {
          s.exchange = s.exchange % 3 + 1;
          if (e.source.place === "temp") s.ending.temp = true;
        } else s.exchange = 0;
        if (e.rule === "sift-store") s.ending.sift = true;
        if (e.rule === "sift-move") s.path.push(e.source.at);
        break;
      case "comparison":
        s.c += 1; s.exchange = 0;
        if (e.rule === "pivot-choice") s.chosen += 1;
        break;
      case "partition":
        s.range = [e.left, e.right]; s.structure = e; s.choice = 0; s.chosen = 0;
        for (var j = at + 1; j < p.events.length && p.events[j].rule === "pivot-choice"; j++) s.choice++;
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
        if (p.trace.method === "mer") {
          for (var k = 0; k < s.scratch.length; k++) p.dirtyAux.add(s.scratchStart + k);
          s.scratch = new Float64Array(e.end - e.start + 1).fill(NaN);
          s.scratchStart = e.start;
        }
        break;
      case "pass": s.width = e.width; s.structure = e; s.range = null; s.written = 0; break;
      case "swap":
        var t = s.array; s.array = s.buffer; s.buffer = t; s.swapped = !s.swapped;
        p.dirtyAll = true;
        break;
      case "push": s.stack = s.stack.concat([[e.left, e.right]]); break;
      case "pop": s.stack = s.stack.slice(0, -1); s.range = [e.left, e.right]; break;
    }
  }

  // The positions the code's names stand for, followed from the events: i and j of a
  // partition, s, k and m of the selection sort, p and c of a sift-down.
  function cursors(s, e) {
    var c = s.cursors, st = s.structure;
    switch (e.kind) {
      case "partition": s.cursors = {i: e.left, j: e.right}; return;
      case "selection": s.cursors = {s: e.left}; return;
      case "sift-down": s.cursors = {p: e.start}; return;
      case "merge": case "pass": case "extract": case "make-heap": s.cursors = {}; return;
    }
    switch (e.rule) {
      case "left-scan": c.i = e.first.at + 1; break;
      case "right-scan": c.j = e.first.at - 1; break;
      case "select-min":
        c.k = e.first.at;
        c.m = e.outcome ? e.first.at : e.second.at;
        break;
      case "sift-child": c.c = e.outcome ? e.second.at : e.first.at; break;
      case "sift-test": c.c = e.second.at; break;
      case "sift-move": c.p = e.source.at; delete c.c; break;
    }
    // After an exchange's last store.
    if (e.rule === "exchange" && e.source.place === "temp" && st) {
      if (st.kind === "partition") { c.i += 1; c.j -= 1; }
      else if (st.kind === "selection") { c.s = e.target.at + 1; delete c.k; delete c.m; }
    }
  }

  // Moves panel p to clock t, from the nearest checkpoint when going back.
  function seek(p, t) {
    t = Math.max(0, Math.min(t, p.total));
    p.clock = t;
    var target = p.ends[t];
    if (target < p.at) {
      var k = Math.floor(target / CHECK);
      while (!p.checks[k]) k--;
      p.state = copyState(p.checks[k]);
      p.at = k * CHECK;
      p.dirtyAll = true;
    }
    while (p.at < target) {
      apply(p, p.state, p.events[p.at], p.at);
      p.at += 1;
      if (p.at % CHECK === 0 && !p.checks[p.at / CHECK]) p.checks[p.at / CHECK] = copyState(p.state);
    }
  }

  function place(op) {
    return op.place === "array" ? "items[" + op.at + "]" :
           op.place === "scratch" ? "scratch[" + op.at + "]" :
           op.place === "buffer" ? "buffer[" + op.at + "]" : HELD_NAME[op.place];
  }

  function what(op) {
    return op.place === "pivot" || op.place === "sift" ? HELD_NAME[op.place] + " " + op.value :
           place(op) + " = " + op.value;
  }

  function holds(e) { return e.outcome ? "holds" : "fails"; }

  // The step in words: what it did and why, ending with the counter it raised.
  function describe(p, e, s) {
    var a = " (assignment " + s.a + ")", c = " (comparison " + s.c + ")";
    var cmp = e.kind === "comparison" ? what(e.first) + " " + e.op + " " + what(e.second) : "";
    var mero = p.trace.method === "mero";
    var heap = p.trace.method === "hea" || p.trace.method === "heao";
    switch (e.rule) {
      case "pivot-choice":
        return cmp + " " + holds(e) + ": question " + s.chosen + " of the flat " + s.choice +
          " that choose the pivot" + (s.chosen === 4 && s.choice === 8 ?
            "; items[left] is not between the others, so items[right] is asked next" : "") + c;
      case "pivot":
        var st = s.structure, from = e.source.at;
        var which = st && st.kind === "partition" ?
          (from === st.left && st.left !== st.right ? "the first element" :
           from === st.right && st.left !== st.right ? "the last element" : "the middle element") :
          place(e.source);
        return "pivot = " + e.target.value + ", " + which + ", the median of the three" + a;
      case "left-scan":
        return e.first.value + " < pivot " + e.second.value + ": the left scan moves on past " +
          "position " + e.first.at + c;
      case "right-scan":
        return e.first.value + " > pivot " + e.second.value + ": the right scan moves on past " +
          "position " + e.first.at + c;
      case "exchange":
        var st2 = s.structure;
        var role = s.exchange === 1 ? (st2 && st2.kind === "partition" ?
                     ": the scans stopped with i <= j, so items[i] and items[j] are exchanged" :
                     st2 && st2.kind === "selection" ? ": the minimum is exchanged into place" :
                     ": the exchange holds the first of the two") :
                   s.exchange === 2 ? ": the second moves into the first's place" :
                   ": the held one goes to the second's place, the exchange is done";
        if (heap && s.phase && s.phase.kind === "extract") {
          role = s.exchange === 1 ? ": the exchange holds the maximum, the root" :
                 s.exchange === 2 ? ": the last element of the heap becomes the root" :
                 ": the maximum is at position " + s.phase.m + ", its final place";
        }
        return place(e.target) + " = " + e.target.value + " from " + place(e.source) + role + a;
      case "select-min":
        return e.first.value + " < minimum so far " + e.second.value + " " + holds(e) +
          (e.outcome ? ": position " + e.first.at + " holds the new minimum" :
                       ": the minimum stays at position " + e.second.at) + c;
      case "sift-hold":
        return "x = " + e.target.value + " from " + place(e.source) +
          ": the sift-down carries it down from position " + e.source.at + a;
      case "sift-child":
        return cmp + " " + holds(e) + (e.outcome ? ": the right child, position " + e.second.at +
          ", is larger" : ": the left child, position " + e.first.at + ", is not smaller") + c;
      case "sift-test":
        return "x " + e.first.value + " >= child " + e.second.value + " " + holds(e) +
          (e.outcome ? ": x belongs here, the sift-down stops" : ": the child moves up") + c;
      case "sift-move":
        return place(e.target) + " = " + e.target.value + " from " + place(e.source) +
          ": the larger child moves up a level" + a;
      case "sift-store":
        return place(e.target) + " = x " + e.target.value + ": x settles where the sift-down stopped" + a;
      case "copy":
        return place(e.target) + " = " + e.target.value + " from " + place(e.source) +
          ": the runs are copied before they are merged" + a;
      case "merge-compare":
        var right = mero ? e.outcome : !e.outcome;
        return cmp + " " + holds(e) + ": the " + (right ? "right" : "left") + " run's " +
          (right ? e.second.value : e.first.value) + " goes first" +
          (e.first.value === e.second.value ? " (on equal values the " +
            (mero ? "left" : "right") + " run's goes first)" : "") + c;
      case "merge-take":
        return place(e.target) + " = " + e.target.value + " from " + place(e.source) +
          ": the one the comparison chose" + a;
      case "merge-rest":
        return place(e.target) + " = " + e.target.value + " from " + place(e.source) +
          ": the other run is used up, so no comparison" + a;
      case "carry":
        return place(e.target) + " = " + e.target.value + " from " + place(e.source) +
          ": a final run without a partner is copied" + a;
    }
    return e.kind;
  }

  function range(a, b) { return a + ".." + b; }

  function context(p, s) {
    var parts = [], e = s.structure, method = p.trace.method;
    if (s.phase && s.phase.kind === "make-heap") parts.push("MakeHeap: building the heap over " +
      range(0, s.phase.last));
    if (s.phase && s.phase.kind === "extract") parts.push("m = " + s.phase.m +
      ": the maximum goes to position " + s.phase.m + (s.phase.m > 0 ?
        ", the heap shrinks to " + range(0, s.phase.m - 1) : ", the last position"));
    if (e) {
      if (e.kind === "partition") parts.push("Partition(" + e.left + ", " + e.right + ")" +
        (s.live.pivot ? ", pivot " + s.held.pivot : ""));
      else if (e.kind === "selection") parts.push("selection sort of " + range(e.left, e.right));
      else if (e.kind === "sift-down") parts.push(e.last < e.start ?
        "sift-down from " + e.start + " over an empty range: nothing below it" :
        (method === "hea" ? "RemakeHeap(" + e.start + ", " + e.last + ")" :
         "sift-down from " + e.start + " over " + range(0, e.last)));
      else if (e.kind === "merge") parts.push(
        (method === "mer" ? "Merge(" + e.start + ", " + e.mid + ", " + (e.mid + 1) + ", " + e.end + "): " :
         "merging ") + "runs " + range(e.start, e.mid) + " (" + (e.mid - e.start + 1) + ") and " +
        range(e.mid + 1, e.end) + " (" + (e.end - e.mid) + ")");
    }
    if (s.width) parts.push("run width w = " + s.width);
    if (method === "quio") parts.push(s.stack.length ? "pending on the stack: " +
      s.stack.slice().reverse().map(function (r) { return range(r[0], r[1]); }).join(", ") +
      " (top first)" : "the stack is empty");
    if (p.clock === p.total) parts = ["done: the array is sorted (" + s.a + " assignments, " +
      s.c + " comparisons)"];
    return parts.join("; ");
  }

  // --- drawing -----------------------------------------------------------------------------

  // A step between labelled positions that keeps their labels some 36 px apart.
  function niceStep(n, width) {
    var want = n * 36 / Math.max(width, 1);
    var steps = [1, 2, 5, 10, 20, 50, 100, 200, 500, 1000, 2000];
    for (var k = 0; k < steps.length; k++) if (steps[k] >= want) return steps[k];
    return 5000;
  }

  function makeRow(p, svg, id, cls) {
    var g = svgEl("g", {id: id}, svg), bars = [];
    for (var i = 0; i < p.n; i++) bars.push(svgEl("rect", {"class": cls}, g));
    return bars;
  }

  function makeMarkers(p, svg, id) {
    var g = svgEl("g", {id: id, "class": "markers"}, svg);
    var marks = {compared: [svgEl("polygon", {"class": "mark compared"}, g),
                            svgEl("polygon", {"class": "mark compared"}, g)],
                 assigned: svgEl("rect", {"class": "mark assigned"}, g)};
    marks.source = svgEl("circle", {"class": "mark source"}, g);
    return marks;
  }

  function layout(p) {
    var width = Math.max(p.svg.getBoundingClientRect().width || p.svg.parentNode.clientWidth || 600, 120);
    p.W = width;
    p.bw = width / p.n;
    var wide = p.n > 200 ? 1 : 0.86;
    var bwid = Math.max(p.bw * wide, 0.5);
    p.rows.forEach(function (row) {
      for (var i = 0; i < p.n; i++) {
        row.bars[i].setAttribute("x", (i * p.bw + (p.bw - bwid) / 2).toFixed(2));
        row.bars[i].setAttribute("width", bwid.toFixed(2));
        if (row.done) {
          row.done[i].setAttribute("x", (i * p.bw).toFixed(2));
          row.done[i].setAttribute("width", p.bw.toFixed(2));
        }
      }
      // Position ticks: every position while they fit, else a round step.
      while (row.ticks.firstChild) row.ticks.removeChild(row.ticks.firstChild);
      var step = niceStep(p.n, width);
      for (var k = 0; k < p.n; k += step) {
        var t = svgEl("text", {x: ((k + 0.5) * p.bw).toFixed(2), y: row.base + MARK + TICK - 4,
                               "class": "tick"}, row.ticks);
        t.textContent = k;
      }
    });
    // On a phone's width no text is smaller than the page's, so labels that cannot be 16 px
    // are left out.
    p.phone = window.matchMedia && window.matchMedia("(max-width: 700px)").matches;
    p.labelSize = Math.min(p.phone ? 16 : 13, p.bw * 0.9);
    p.labelled = p.n <= LABELLED && p.labelSize >= (p.phone ? 16 : 9);
    p.rows.forEach(function (row) {
      if (row.labelGroup) row.labelGroup.setAttribute("visibility", p.labelled ? "visible" : "hidden");
    });
    if (p.tree) layoutTree(p);
    var longest = 0;
    p.trace.input.forEach(function (v) { longest = Math.max(longest, String(v).length); });
    p.labelsUpright = longest * p.labelSize * 0.62 <= p.bw * 0.98;
    p.svg.setAttribute("viewBox", "0 0 " + width.toFixed(2) + " " + p.svgHeight);
    p.svg.setAttribute("height", p.svgHeight);
    p.dirtyAll = true;
    p.cursorsShown = null;
    p.shownBars.fill(Infinity); p.shownAux.fill(Infinity);
  }

  function setBar(r, h, base, v) {
    r.setAttribute("height", h);
    r.setAttribute("y", Math.round((base - h) * 100) / 100);
    r.setAttribute("data-value", v !== v ? "" : String(v));
  }

  function setLabel(p, label, k, h, base, v) {
    if (!label) return;
    label.textContent = v !== v ? "" : String(v);
    var x = (k + 0.5) * p.bw;
    label.setAttribute("font-size", p.labelSize.toFixed(1));
    if (p.labelsUpright) {
      label.setAttribute("x", x.toFixed(2));
      label.setAttribute("y", (base - h - 3).toFixed(2));
      label.removeAttribute("transform");
      label.setAttribute("class", "label");
    } else {
      // Written upwards from the foot of the bar, with a halo, when it is wider than a bar.
      label.setAttribute("x", 0); label.setAttribute("y", 0);
      label.setAttribute("transform", "translate(" + (x + p.labelSize * 0.35).toFixed(2) + "," +
                         (base - 3) + ") rotate(-90)");
      label.setAttribute("class", "label upright");
    }
  }

  function auxValue(p, s, i) {
    if (p.trace.method === "mero") return s.buffer[i];
    var k = i - s.scratchStart;
    return k >= 0 && k < s.scratch.length ? s.scratch[k] : NaN;
  }

  function placeMark(p, shape, kind, k, row) {
    if (k < 0) { shape.setAttribute("visibility", "hidden"); return; }
    shape.setAttribute("visibility", "visible");
    var cx = (k + 0.5) * p.bw, w = Math.max(p.bw, MIN_MARK), y0 = row.base + 3, y1 = row.base + MARK - 1;
    if (kind === "compared") {
      shape.setAttribute("points", [cx, y0, cx + w / 2, y1, cx - w / 2, y1].map(function (v) {
        return v.toFixed(2); }).join(" "));
    } else if (kind === "assigned") {
      shape.setAttribute("x", (cx - w / 2).toFixed(2)); shape.setAttribute("y", y0);
      shape.setAttribute("width", w.toFixed(2)); shape.setAttribute("height", y1 - y0);
    } else {
      // Small enough to show inside the square when a value is stored where it came from.
      shape.setAttribute("cx", cx.toFixed(2)); shape.setAttribute("cy", (y0 + y1) / 2);
      shape.setAttribute("r", 4);
    }
  }

  // Which row and position an operand lies at, or null for a held value.
  function locate(p, s, op) {
    if (op.place === "array") return {row: p.rows[0], k: op.at};
    if (op.place === "buffer") return {row: p.rows[1], k: op.at};
    if (op.place === "scratch") return {row: p.rows[1], k: s.scratchStart + op.at};
    return null;
  }

  function heldValue(s, name) { var v = s.held[name]; return v !== v ? "\u2013" : String(v); }

  function drawTree(p, s, marks) {
    if (!p.tree) return;
    var n = p.n;
    for (var i = 0; i < n; i++) {
      var node = p.tree.nodes[i], v = s.array[i];
      if (!Object.is(node.shown, v)) { node.shown = v; node.text.textContent = String(v); }
      var cls = "node" + (i > s.heapLast ? " out" : "");
      if (p.tree.path[i]) cls += " path";
      if (marks[i]) cls += " " + marks[i];
      if (node.cls !== cls) { node.cls = cls; node.g.setAttribute("class", cls); }
    }
    p.tree.path = {};
  }

  function setDone(row, k, on) {
    if (row.doneShown[k] === (on ? 1 : 0)) return;
    row.doneShown[k] = on ? 1 : 0;
    row.done[k].setAttribute("class", on ? "done-band" : "done-band off");
  }

  function drawCursors(p, s) {
    var at = {}, names = Object.keys(s.cursors).sort();
    names.forEach(function (name) {
      var k = Math.max(-1, Math.min(p.n, s.cursors[name]));
      (at[k] = at[k] || []).push(name);
    });
    var text = names.map(function (name) { return name + s.cursors[name]; }).join(" ");
    if (p.cursorsShown === text) return;
    p.cursorsShown = text;
    var row = p.cursorRow, y = p.rows[0].base + MARK + TICK + CURSOR - 4;
    while (row.firstChild) row.removeChild(row.firstChild);
    Object.keys(at).forEach(function (key) {
      var k = Number(key), label = at[key].join(",");
      // A cursor that has run past the range's end is shown at the array's edge.
      var x = k < 0 ? 2 : k >= p.n ? p.W - 2 : (k + 0.5) * p.bw;
      var t = svgEl("text", {x: x.toFixed(2), y: y, "class": "cursor", "data-at": k,
                             "text-anchor": k < 0 ? "start" : k >= p.n ? "end" : "middle"}, row);
      t.textContent = k < 0 ? "\u2039" + label : k >= p.n ? label + "\u203a" : label;
    });
  }

  function render(p) {
    var s = p.state, rows = p.rows;
    function drawBar(k) {
      var v = s.array[k];
      if (Object.is(p.shownBars[k], v)) return;
      p.shownBars[k] = v;
      var h = heightOf(p, v);
      setBar(rows[0].bars[k], h, rows[0].base, v);
      if (rows[0].labels) setLabel(p, rows[0].labels[k], k, h, rows[0].base, v);
    }
    function drawAux(k) {
      var v = auxValue(p, s, k);
      if (Object.is(p.shownAux[k], v)) return;
      p.shownAux[k] = v;
      var h = heightOf(p, v);
      setBar(rows[1].bars[k], h, rows[1].base, v);
      if (rows[1].labels) setLabel(p, rows[1].labels[k], k, h, rows[1].base, v);
    }
    if (p.dirtyAll) {
      for (var i = 0; i < p.n; i++) { drawBar(i); if (rows[1]) drawAux(i); }
    } else {
      p.dirtyBars.forEach(drawBar);
      if (rows[1]) p.dirtyAux.forEach(drawAux);
    }
    // The finished part: the positions whose last use lies behind the step, found from the
    // positions in the order of their last use; only the bands that change are touched.
    var resultRow = p.trace.method === "mero" && (s.swapped !== p.resultSwapped) ? 1 : 0;
    var order = p.doneOrder, last = p.lastUse;
    if (p.dirtyAll || p.doneRow !== resultRow) {
      var lo = 0, hi = order.length;
      while (lo < hi) { var mid = (lo + hi) >> 1; if (last[order[mid]] < p.at) lo = mid + 1; else hi = mid; }
      p.doneAt = lo;
      p.doneRow = resultRow;
      rows.forEach(function (row, r) {
        if (!row.done) return;
        for (var k = 0; k < p.n; k++) setDone(row, k, r === resultRow && last[k] < p.at);
      });
    }
    var doneRow = rows[resultRow];
    while (p.doneAt < order.length && last[order[p.doneAt]] < p.at) setDone(doneRow, order[p.doneAt++], true);
    while (p.doneAt > 0 && last[order[p.doneAt - 1]] >= p.at) setDone(doneRow, order[--p.doneAt], false);
    // The run buffer past what this pass has written holds an earlier pass's values: drawn pale.
    if (p.trace.method === "mero" && p.writtenShown !== s.written) {
      var from = Math.min(p.writtenShown, s.written), to = Math.max(p.writtenShown, s.written);
      for (var w = from; w < to; w++) rows[1].bars[w].classList.toggle("old", w >= s.written);
      p.writtenShown = s.written;
    }
    p.dirtyAll = false; p.dirtyBars.clear(); p.dirtyAux.clear();
    p.lit.forEach(function (r) { r.classList.remove("compared", "assigned", "source"); });
    p.lit = [];
    var e = p.clock > 0 ? p.events[p.lastCounted[p.clock]] : null;
    var heldCls = {}, used = [], treeMarks = {};
    function light(op, cls) {
      var at = locate(p, s, op);
      if (!at) { heldCls[op.place] = cls; return; }
      var r = at.row.bars[at.k];
      if (r) { r.classList.add(cls); p.lit.push(r); }
      used.push([cls, at]);
      if (op.place === "array") treeMarks[at.k] = cls;
    }
    if (e && e.kind === "comparison") { light(e.first, "compared"); light(e.second, "compared"); }
    if (e && e.kind === "assignment") { light(e.source, "source"); light(e.target, "assigned"); }
    rows.forEach(function (row) {
      var m = row.marks, nc = 0;
      placeMark(p, m.assigned, "assigned", -1, row);
      placeMark(p, m.source, "source", -1, row);
      placeMark(p, m.compared[0], "compared", -1, row);
      placeMark(p, m.compared[1], "compared", -1, row);
      used.forEach(function (u) {
        if (u[1].row !== row) return;
        if (u[0] === "compared") placeMark(p, m.compared[nc++], "compared", u[1].k, row);
        else placeMark(p, m[u[0]], u[0], u[1].k, row);
      });
    });
    if (p.cursorRow) drawCursors(p, s);
    if (s.range) {
      p.range.setAttribute("x", (s.range[0] * p.bw).toFixed(2));
      p.range.setAttribute("width", ((s.range[1] - s.range[0] + 1) * p.bw).toFixed(2));
    } else p.range.setAttribute("width", 0);
    // The quicksorts' pivot as a line across the range it partitions.
    if (p.pivotLine) {
      var st = s.structure;
      if (s.live.pivot && st && st.kind === "partition") {
        var y = rows[0].base - heightOf(p, s.held.pivot);
        p.pivotLine.setAttribute("x1", (st.left * p.bw).toFixed(2));
        p.pivotLine.setAttribute("x2", ((st.right + 1) * p.bw).toFixed(2));
        p.pivotLine.setAttribute("y1", y.toFixed(2)); p.pivotLine.setAttribute("y2", y.toFixed(2));
        p.pivotLine.setAttribute("visibility", "visible");
      } else p.pivotLine.setAttribute("visibility", "hidden");
    }
    // The mergesorts' runs as brackets with their widths.
    if (p.brackets) {
      var me = s.structure && s.structure.kind === "merge" ? s.structure : null;
      [[me && me.start, me && me.mid], [me && me.mid + 1, me && me.end]].forEach(function (r, k) {
        var b = p.brackets[k];
        if (!me) { b.g.setAttribute("visibility", "hidden"); return; }
        b.g.setAttribute("visibility", "visible");
        var x0 = r[0] * p.bw + 1, x1 = (r[1] + 1) * p.bw - 1, y = BRACKETS - 4;
        b.path.setAttribute("d", "M" + x0.toFixed(2) + "," + (y + 4) + "V" + y + "H" +
                            x1.toFixed(2) + "V" + (y + 4));
        b.text.setAttribute("x", ((x0 + x1) / 2).toFixed(2));
        var w = r[1] - r[0] + 1, word = (k === 0 ? "left " : "right ") + w;
        b.text.textContent = word.length * 7 + 6 <= x1 - x0 ? word : String(w);
      });
    }
    HELD.forEach(function (name) {
      var box = p.held[name];
      if (!box) return;
      box.value.textContent = heldValue(s, name);
      var unset = s.held[name] !== s.held[name];
      box.box.className = "heldbox " + (heldCls[name] || "") +
        (s.live[name] ? "" : unset ? " stale unset" : " stale");
      box.box.title = s.live[name] ? "in use" : unset ? "not yet held" : "no longer in use";
    });
    if (p.stackList) {
      var items = s.stack.slice().reverse();
      var text = items.length ? items.map(function (r) { return range(r[0], r[1]); }).join("|") : "";
      if (p.stackShown !== text) {
        p.stackShown = text;
        while (p.stackList.firstChild) p.stackList.removeChild(p.stackList.firstChild);
        if (!items.length) el("li", {"class": "empty"}, p.stackList).textContent = "empty";
        items.forEach(function (r, k) {
          el("li", {}, p.stackList).textContent = range(r[0], r[1]) + (k === 0 ? "  (top)" : "");
        });
      }
    }
    if (p.tree) {
      s.path.forEach(function (k) { p.tree.path[k] = true; });
      drawTree(p, s, treeMarks);
    }
    p.counterA.textContent = s.a;
    p.counterC.textContent = s.c;
    p.counterT.textContent = s.a + s.c;
    // The code: the line of the step's rule lit.
    var line = e ? p.lineOf[e.rule] : undefined;
    if (p.litLine !== line) {
      if (p.litLine !== undefined) {
        p.lines[p.litLine].classList.remove("lit");
        p.lines[p.litLine].removeAttribute("aria-current");
      }
      if (line !== undefined) {
        p.lines[line].classList.add("lit");
        p.lines[line].setAttribute("aria-current", "step");
      }
      p.litLine = line;
    }
    p.text = e ? describe(p, e, s) : "before the first step";
    p.ruleText.textContent = p.text;
    p.contextText = context(p, s);
    p.context.textContent = p.contextText;
    p.finished.textContent = p.clock === p.total ? "finished at clock " + p.total : "";
  }

  function legend(parent) {
    var box = el("div", {"class": "legend"}, parent);
    [["compared", "compared", '<polygon points="8,2 14,14 2,14"/>'],
     ["assigned", "stored into", '<rect x="2" y="3" width="12" height="10"/>'],
     ["source", "the value's source", '<circle cx="8" cy="8" r="6"/>'],
     ["done-swatch", "finished", '<rect x="1" y="1" width="14" height="14"/>'],
     ["range-swatch", "range worked on", '<rect x="1" y="1" width="14" height="14"/>']
    ].forEach(function (item) {
      var span = el("span", {"class": "swatch"}, box);
      span.innerHTML = '<svg viewBox="0 0 16 16" width="16" height="16" aria-hidden="true" class="' +
        item[0] + '">' + item[2] + "</svg>";
      span.appendChild(document.createTextNode(" " + item[1]));
    });
    return box;
  }

  // The heap as a tree: position p has the children 2p + 1 and 2p + 2. Laid out in the
  // container's pixels, so that its text keeps its size; a level too narrow for its values
  // shows its nodes without them.
  function buildTree(p, parent) {
    var svg = svgEl("svg", {"class": "tree", role: "img", id: p.id + "-tree",
                            "aria-label": "the heap as a tree: position p has the children " +
                              "2p + 1 and 2p + 2"}, parent);
    var edges = [], nodes = [];
    for (var c = 1; c < p.n; c++) edges.push(svgEl("line", {"class": "edge"}, svg));
    for (var k = 0; k < p.n; k++) {
      var g = svgEl("g", {"class": "node", "data-at": k}, svg);
      var circle = svgEl("circle", {}, g);
      var t = svgEl("text", {"class": "value"}, g);
      var at = svgEl("text", {"class": "at"}, g);
      at.textContent = k;
      nodes.push({g: g, circle: circle, text: t, at: at, shown: Infinity, cls: ""});
    }
    return {svg: svg, nodes: nodes, edges: edges, path: {}};
  }

  function layoutTree(p) {
    var tree = p.tree, n = p.n;
    var width = Math.max(tree.svg.parentNode.clientWidth || p.W, 120);
    var levels = Math.floor(Math.log2(n)) + 1, font = p.phone ? 16 : 12;
    var longest = 0;
    p.trace.input.forEach(function (v) { longest = Math.max(longest, String(v).length); });
    var LH = p.phone ? 52 : 44, pos = [];
    for (var i = 0; i < n; i++) {
      var level = Math.floor(Math.log2(i + 1)), first = Math.pow(2, level) - 1, slots = Math.pow(2, level);
      var slot = width / slots;
      pos.push([(i - first + 0.5) * slot, level * LH + 22, slot]);
    }
    tree.svg.setAttribute("viewBox", "0 0 " + width.toFixed(2) + " " + (levels * LH + 10));
    tree.svg.setAttribute("height", levels * LH + 10);
    for (var c = 1; c < n; c++) {
      var q = Math.floor((c - 1) / 2), e = tree.edges[c - 1];
      e.setAttribute("x1", pos[q][0].toFixed(2)); e.setAttribute("y1", pos[q][1]);
      e.setAttribute("x2", pos[c][0].toFixed(2)); e.setAttribute("y2", pos[c][1]);
    }
    tree.nodes.forEach(function (node, k) {
      var x = pos[k][0], y = pos[k][1], slot = pos[k][2];
      var fits = longest * font * 0.62 + 4 <= slot;
      var r = Math.max(3, Math.min(Math.max(font * 0.9, longest * font * 0.33 + 3), slot / 2 - 1));
      node.circle.setAttribute("cx", x.toFixed(2)); node.circle.setAttribute("cy", y);
      node.circle.setAttribute("r", r.toFixed(2));
      node.text.setAttribute("x", x.toFixed(2)); node.text.setAttribute("y", y + font * 0.36);
      node.text.setAttribute("font-size", font);
      node.text.setAttribute("visibility", fits ? "visible" : "hidden");
      node.at.setAttribute("x", (x + r + 1).toFixed(2)); node.at.setAttribute("y", y - r + 2);
      node.at.setAttribute("visibility", fits && slot >= 2 * r + 24 ? "visible" : "hidden");
    });
  }

  function create(container, trace, options) {
    var id = options.id, code = options.code[trace.method], rules = options.rules;
    var n = trace.input.length;
    var lo = Math.min.apply(null, trace.input), hi = Math.max.apply(null, trace.input);
    var p = {trace: trace, events: trace.events, n: n, lo: lo, hi: hi, at: 0, clock: 0, checks: [],
             dirtyBars: new Set(), dirtyAux: new Set(), dirtyAll: true, lit: [], id: id};
    // The clock: ends[t] events are applied at clock t, lastCounted[t] is the t-th counted one.
    var countedAt = [];
    p.events.forEach(function (e, k) { if (counted(e)) countedAt.push(k); });
    p.total = countedAt.length;
    p.ends = new Int32Array(p.total + 1);
    p.lastCounted = new Int32Array(p.total + 1);
    for (var t = 1; t <= p.total; t++) {
      p.ends[t] = countedAt[t - 1] + 1;
      p.lastCounted[t] = countedAt[t - 1];
    }
    p.ends[p.total] = p.events.length;
    p.lastUse = lastUses(trace);
    p.doneOrder = Array.from({length: n}, function (_, k) { return k; })
      .sort(function (a, b) { return p.lastUse[a] - p.lastUse[b] || a - b; });
    var swaps = 0;
    p.events.forEach(function (e) { if (e.kind === "swap") swaps++; });
    p.resultSwapped = swaps % 2 === 1;
    p.doneAt = 0; p.doneRow = 0; p.writtenShown = n;  // no bar of the buffer drawn old yet

    var section = el("section", {"class": "panel", id: id, "aria-labelledby": id + "-title"}, container);
    el("h2", {id: id + "-title"}, section).textContent = trace.methodLabel;
    var counters = el("div", {"class": "counters"}, section);
    counters.innerHTML = 'assignments <b id="' + id + '-assignments">0</b> + comparisons <b id="' +
      id + '-comparisons">0</b> = clock <b id="' + id + '-clock">0</b> <span class="finished" id="' +
      id + '-finished"></span>';
    el("div", {"class": "log"}, section).textContent = "the log's counts for this sort: " +
      trace.counts.assignments + " assignments, " + trace.counts.comparisons + " comparisons";
    var view = el("div", {"class": "view"}, section);
    var figure = el("figure", {"class": "figure", id: id + "-figure",
                               "aria-labelledby": id + "-caption"}, view);
    var aux = trace.method === "mer" || trace.method === "mero";
    var top = TOP + (aux ? BRACKETS : 0);
    p.rows = [{base: top + H}];
    if (aux) p.rows.push({base: top + H + MARK + TICK + GAP + H});
    p.named = !aux;  // the quicksorts' and heapsorts' positions have names in their code
    p.svgHeight = p.rows[p.rows.length - 1].base + MARK + TICK + (p.named ? CURSOR : 0);
    p.svg = svgEl("svg", {id: id + "-svg", role: "img", "data-height": H, "data-floor": FLOOR,
                          "data-low": lo, "data-high": hi,
                          "aria-label": "the array as bars, one per position, as high as its value" +
                            (aux ? "; below it the " +
                              (trace.method === "mer" ? "scratch array" : "run buffer") : "")},
                  figure);
    p.range = svgEl("rect", {"class": "range", y: 0, height: p.svgHeight - MARK - TICK}, p.svg);
    p.rows.forEach(function (row, k) {
      var g = svgEl("g", {"class": "done-group"}, p.svg);
      row.done = [];
      row.doneShown = new Uint8Array(n);
      for (var i = 0; i < n; i++) {
        row.done.push(svgEl("rect", {"class": "done-band off", y: row.base - H, height: H}, g));
      }
      row.bars = makeRow(p, p.svg, k === 0 ? id + "-bars" : id + "-aux", k === 0 ? "bar" : "bar aux");
      if (n <= LABELLED) {
        var lg = row.labelGroup = svgEl("g", {id: id + (k === 0 ? "-labels" : "-aux-labels"),
                                              "class": "labels"}, p.svg);
        row.labels = [];
        for (var j = 0; j < n; j++) row.labels.push(svgEl("text", {"class": "label"}, lg));
      }
      svgEl("line", {"class": "axis", x1: 0, x2: "100%", y1: row.base + 0.5, y2: row.base + 0.5}, p.svg);
      row.marks = makeMarkers(p, p.svg, id + (k === 0 ? "-marks" : "-aux-marks"));
      row.ticks = svgEl("g", {"class": "ticks"}, p.svg);
    });
    if (aux) {
      var t2 = svgEl("text", {"class": "rowname", x: 2, y: p.rows[1].base - H + 12}, p.svg);
      t2.textContent = trace.method === "mer" ? "scratch" : "buffer";
      p.brackets = [0, 1].map(function (k) {
        var g = svgEl("g", {"class": "bracket " + (k ? "right" : "left")}, p.svg);
        return {g: g, path: svgEl("path", {}, g), text: svgEl("text", {y: BRACKETS - 7}, g)};
      });
    }
    if (p.named) p.cursorRow = svgEl("g", {id: id + "-cursors", "class": "cursors"}, p.svg);
    if (trace.method === "qui" || trace.method === "quio") {
      p.pivotLine = svgEl("line", {"class": "pivot-line", visibility: "hidden"}, p.svg);
    }
    el("figcaption", {id: id + "-caption"}, figure).textContent = trace.methodLabel + " sorting " +
      n + " elements: " + (aux ? "the array above, the " + (trace.method === "mer" ?
        "scratch array of the current merge below it, under the range it merges" :
        "run buffer below it (dashed: what an earlier pass left, not yet written in this one)") :
        "the array") + "; markers under the positions show the step's operands";
    legend(figure);
    var heldBox = el("div", {"class": "held", id: id + "-held"}, figure);
    p.held = {};
    var heldNames = trace.method === "qui" || trace.method === "quio" ? ["pivot", "temp"] :
                    trace.method === "hea" || trace.method === "heao" ? ["sift", "temp"] : [];
    heldNames.forEach(function (name) {
      var box = el("span", {"class": "heldbox", id: id + "-held-" + name}, heldBox);
      el("span", {"class": "name"}, box).textContent = HELD_NAME[name] + " ";
      p.held[name] = {box: box, value: el("b", {}, box)};
    });
    if (trace.method === "quio") {
      var st = el("div", {"class": "stack"}, figure);
      el("span", {"class": "name"}, st).textContent = "stack of pending ranges";
      p.stackList = el("ol", {id: id + "-stack", "aria-label": "pending ranges, top first"}, st);
    }
    if ((trace.method === "hea" || trace.method === "heao")) {
      var tw = el("div", {"class": "treebox"}, figure);
      if (n <= TREE_MAX) p.tree = buildTree(p, tw);
      else el("p", {"class": "note"}, tw).textContent = "the heap is drawn as a tree up to " +
        TREE_MAX + " elements";
    }
    // The code beside the bars, each counted line with its rule's name.
    var codeBox = el("div", {"class": "code"}, view);
    var ol = el("ol", {id: id + "-code", "aria-label": trace.methodLabel + "'s code"}, codeBox);
    p.lines = []; p.lineOf = {};
    code.forEach(function (line, k) {
      // Indented by level; a line that wraps goes on under its own text.
      var li = el("li", {style: "padding-left:" + (line[0] * 1.2 + 0.3) + "em"}, ol);
      el("code", {}, li).textContent = line[1];
      if (line[2]) {
        li.setAttribute("data-rule", line[2]);
        el("span", {"class": "rulename"}, li).textContent = line[2];
        p.lineOf[line[2]] = k;
      }
      p.lines.push(li);
    });
    var ruleP = el("p", {"class": "rule"}, section);
    p.ruleText = el("span", {id: id + "-rule-text"}, ruleP);
    p.context = el("p", {"class": "context", id: id + "-context"}, section);
    var details = el("details", {"class": "rules"}, section);
    el("summary", {}, details).textContent = "What " + trace.methodLabel + " counts";
    var dl = el("dl", {}, details);
    code.forEach(function (line) {
      if (!line[2]) return;
      el("dt", {}, dl).textContent = line[2];
      el("dd", {}, dl).textContent = rules[line[2]];
    });
    p.counterA = document.getElementById(id + "-assignments");
    p.counterC = document.getElementById(id + "-comparisons");
    p.counterT = document.getElementById(id + "-clock");
    p.finished = document.getElementById(id + "-finished");
    // What each bar shows; Infinity, which no element holds, until it is first drawn.
    p.shownBars = new Float64Array(n).fill(Infinity);
    p.shownAux = new Float64Array(n).fill(Infinity);
    p.state = freshState(p);
    p.checks[0] = copyState(p.state);
    layout(p);
    // Laid out again whenever the figure's width changes: a window resized, a phone turned, a
    // second panel placed beside this one.
    if (window.ResizeObserver) {
      new ResizeObserver(function () {
        if (Math.abs(p.svg.getBoundingClientRect().width - p.W) > 0.5) { layout(p); render(p); }
      }).observe(figure);
    }
    return p;
  }

  return {create: create, seek: seek, render: render, layout: layout,
          total: function (p) { return p.total; },
          stepText: function (p) { return p.text + (p.contextText ? ". " + p.contextText : ""); }};
})();
