// The trace player: one panel that replays a trace written by sortbench-trace on bars, with its
// counters, held values and the step's rule in words. The trace page and the playground both
// make their panels with it:
//   var view = TracePlayer.create(element, trace, {index: k, counting: "counting.md"});
//   TracePlayer.seek(view, t);   // the state after the first t events
//   TracePlayer.render(view);
// view.svg is the figure, view.counts() the counters shown.
var TracePlayer = (function () {
  "use strict";
  var SVGNS = "http://www.w3.org/2000/svg";
  var W = 1000, H = 300, GAP = 16, AUX = 90, FLOOR = 4, CHECK = 1024;
  var HELD = ["pivot", "temp", "sift"];
  var ANCHOR = {qui: "rule-qui", quio: "rule-quio", hea: "rule-hea", heao: "rule-hea",
                mer: "rule-mer", mero: "rule-mero"};

  // Bar heights: the smallest input value FLOOR units high, the largest H.
  function heightOf(p, v, full) {
    if (v !== v) return 0;  // NaN: nothing stored yet
    var span = p.hi - p.lo;
    var h = span === 0 ? full : FLOOR + (Math.min(Math.max(v, p.lo), p.hi) - p.lo) / span * (full - FLOOR);
    return Math.round(h * 100) / 100;
  }

  function freshState(p) {
    return {array: Float64Array.from(p.trace.input), buffer: new Float64Array(p.n).fill(NaN),
            scratch: new Float64Array(0), scratchStart: 0, held: {pivot: NaN, temp: NaN, sift: NaN},
            a: 0, c: 0, range: null, width: 0, depth: 0, structure: null, choice: 0};
  }

  function copyState(s) {
    return {array: s.array.slice(), buffer: s.buffer.slice(), scratch: s.scratch.slice(),
            scratchStart: s.scratchStart, held: Object.assign({}, s.held), a: s.a, c: s.c,
            range: s.range, width: s.width, depth: s.depth, structure: s.structure, choice: s.choice};
  }

  function store(p, s, op) {
    if (op.place === "array") { s.array[op.at] = op.value; p.dirtyBars.add(op.at); }
    else if (op.place === "buffer") { s.buffer[op.at] = op.value; p.dirtyAux.add(op.at); }
    else if (op.place === "scratch") { s.scratch[op.at] = op.value; p.dirtyAux.add(s.scratchStart + op.at); }
    else s.held[op.place] = op.value;
  }

  function apply(p, s, e, at) {
    switch (e.kind) {
      case "assignment": store(p, s, e.target); s.a += 1; break;
      case "comparison": s.c += 1; break;
      case "partition":
        s.range = [e.left, e.right]; s.structure = e; s.choice = 0;
        for (var j = at + 1; j < p.events.length && p.events[j].rule === "pivot-choice"; j++) s.choice++;
        break;
      case "selection": s.range = [e.left, e.right]; s.structure = e; break;
      case "sift-down": s.range = [e.start, e.last]; s.structure = e; break;
      case "merge":
        s.range = [e.start, e.end]; s.structure = e;
        if (p.trace.method === "mer") {
          for (var k = 0; k < s.scratch.length; k++) p.dirtyAux.add(s.scratchStart + k);
          s.scratch = new Float64Array(e.end - e.start + 1).fill(NaN);
          s.scratchStart = e.start;
        }
        break;
      case "pass": s.width = e.width; s.structure = e; break;
      case "swap": var t = s.array; s.array = s.buffer; s.buffer = t; p.dirtyAll = true; break;
      case "push": s.depth += 1; break;
      case "pop": s.depth -= 1; s.range = [e.left, e.right]; break;
    }
  }

  // Moves panel p to step t (t events applied), from the nearest checkpoint when going back.
  function seek(p, t) {
    t = Math.min(t, p.events.length);
    if (t < p.at) {
      var k = Math.floor(t / CHECK);
      while (!p.checks[k]) k--;
      p.state = copyState(p.checks[k]);
      p.at = k * CHECK;
      p.dirtyAll = true;
    }
    while (p.at < t) {
      apply(p, p.state, p.events[p.at], p.at);
      p.at += 1;
      if (p.at % CHECK === 0 && !p.checks[p.at / CHECK]) p.checks[p.at / CHECK] = copyState(p.state);
    }
  }

  function bar(p, group, x, cls) {
    var r = document.createElementNS(SVGNS, "rect");
    r.setAttribute("class", cls);
    r.setAttribute("x", (x * p.bw).toFixed(3));
    r.setAttribute("width", Math.max(p.bw * (p.n > 200 ? 1 : 0.86), 0.5).toFixed(3));
    group.appendChild(r);
    return r;
  }

  function setBar(r, h, base, v) {
    r.setAttribute("height", h);
    r.setAttribute("y", Math.round((base - h) * 100) / 100);
    r.setAttribute("data-value", v !== v ? "" : String(v));
  }

  function auxValue(s, trace, i) {
    if (trace.method === "mero") return s.buffer[i];
    var k = i - s.scratchStart;
    return k >= 0 && k < s.scratch.length ? s.scratch[k] : NaN;
  }

  function place(op) {
    return op.place === "array" ? "position " + op.at :
           op.place === "scratch" ? "scratch " + op.at :
           op.place === "buffer" ? "buffer " + op.at : op.place;
  }

  function what(op) {
    return (op.place === "pivot" ? "pivot " : op.place === "sift" ? "held " : "") + op.value;
  }

  // The step's rule in words, ending with the counter it raised.
  function describe(p, e, s) {
    var a = "assignment " + s.a, c = "comparison " + s.c;
    var cmp = e.kind === "comparison" ?
      what(e.first) + " " + e.op + " " + what(e.second) + (e.outcome ? "" : " fails") : "";
    switch (e.kind === "assignment" || e.kind === "comparison" ? e.rule : e.kind) {
      case "pivot-choice": return "pivot choice asks " + cmp + ", one of the flat " +
        s.choice + ": " + c;
      case "pivot": return "holds the pivot " + e.target.value + " from " + place(e.source) + ": " + a;
      case "left-scan": return "left scan passes " + cmp + ": " + c;
      case "right-scan": return "right scan passes " + cmp + ": " + c;
      case "exchange": return "exchange stores " + e.target.value + " from " + place(e.source) +
        " in " + place(e.target) + ": " + a;
      case "select-min": return "selection looks at " + what(e.first) + " against the minimum so far " +
        what(e.second) + (e.outcome ? ", a new minimum" : "") + ": " + c;
      case "sift-hold": return "sift-down holds " + e.target.value + " from " + place(e.source) + ": " + a;
      case "sift-child": return "chooses between the children: " + cmp + ": " + c;
      case "sift-test": return "held value against the larger child: " + cmp +
        (e.outcome ? ", the sift-down stops" : ", the child moves up") + ": " + c;
      case "sift-move": return "child " + e.target.value + " moves up from " + place(e.source) +
        " to " + place(e.target) + ": " + a;
      case "sift-store": return "held " + e.target.value + " stored at " + place(e.target) + ": " + a;
      case "copy": return "copies " + e.target.value + " from " + place(e.source) + " to " +
        place(e.target) + ": " + a;
      case "merge-compare": return "both runs hold elements, merge compares " + cmp + ": " + c;
      case "merge-take": return "places " + e.target.value + " from " + place(e.source) + " at " +
        place(e.target) + ": " + a;
      case "merge-rest": return "one run is used up, places " + e.target.value + " from " +
        place(e.source) + " at " + place(e.target) + ": " + a;
      case "carry": return "a final run without a partner: copies " + e.target.value + " from " +
        place(e.source) + " to " + place(e.target) + ": " + a;
      case "partition": return "partition of " + e.left + ".." + e.right + " with pivot " + e.pivot +
        " (not counted)";
      case "selection": return "selection sort of " + e.left + ".." + e.right + " (not counted)";
      case "sift-down": return "sift-down from " + e.start + " over " + e.start + ".." + e.last +
        " (not counted)";
      case "merge": return "merge of runs " + e.start + ".." + e.mid + " and " + (e.mid + 1) + ".." +
        e.end + " (not counted)";
      case "pass": return "pass with run width " + e.width + " (not counted)";
      case "swap": return "the array and the run buffer change roles (not counted)";
      case "push": return "range " + e.left + ".." + e.right + " waits on the stack (not counted)";
      case "pop": return "range " + e.left + ".." + e.right + " comes off the stack (not counted)";
    }
    return e.kind;
  }

  function context(p, s) {
    var parts = [];
    if (s.structure) {
      var e = s.structure;
      if (e.kind === "partition") parts.push("partitioning " + e.left + ".." + e.right + ", pivot " + e.pivot);
      else if (e.kind === "selection") parts.push("selection-sorting " + e.left + ".." + e.right);
      else if (e.kind === "sift-down") parts.push("sifting down from " + e.start + " over " + e.start + ".." + e.last);
      else if (e.kind === "merge") parts.push("merging " + e.start + ".." + e.mid + " and " + (e.mid + 1) + ".." + e.end);
    }
    if (s.width) parts.push("run width " + s.width);
    if (p.trace.method === "quio") parts.push("ranges on the stack: " + s.depth);
    if (p.at === p.events.length) parts.push("done: sorted");
    return parts.join("; ");
  }

  function heldText(p, s, name) {
    var v = s.held[name];
    return name + " " + (v !== v ? "\u2013" : v);
  }

  function render(p) {
    var s = p.state;
    // A bar's attributes are set only when its value differs from the one it shows.
    function drawBar(k) {
      var v = s.array[k];
      if (Object.is(p.shownBars[k], v)) return;
      p.shownBars[k] = v;
      setBar(p.bars[k], heightOf(p, v, H), H, v);
    }
    function drawAux(k) {
      var v = auxValue(s, p.trace, k);
      if (Object.is(p.shownAux[k], v)) return;
      p.shownAux[k] = v;
      setBar(p.aux[k], heightOf(p, v, p.auxH), H + GAP + p.auxH, v);
    }
    // Only the bars that were stored into, unless a jump back or a swap may have changed any.
    if (p.dirtyAll) {
      for (var i = 0; i < p.n; i++) { drawBar(i); drawAux(i); }
    } else {
      p.dirtyBars.forEach(drawBar);
      p.dirtyAux.forEach(drawAux);
    }
    p.dirtyAll = false; p.dirtyBars.clear(); p.dirtyAux.clear();
    p.lit.forEach(function (r) { r.classList.remove("compared", "assigned"); });
    p.lit = [];
    var e = p.at > 0 ? p.events[p.at - 1] : null;
    var heldCls = {};
    function light(op, cls) {
      if (op.place === "array") { p.bars[op.at].classList.add(cls); p.lit.push(p.bars[op.at]); }
      else if (op.place === "buffer") { p.aux[op.at].classList.add(cls); p.lit.push(p.aux[op.at]); }
      else if (op.place === "scratch") { var r = p.aux[s.scratchStart + op.at]; if (r) { r.classList.add(cls); p.lit.push(r); } }
      else heldCls[op.place] = cls;
    }
    if (e && e.kind === "comparison") { light(e.first, "compared"); light(e.second, "compared"); }
    if (e && e.kind === "assignment") { light(e.source, "compared"); light(e.target, "assigned"); }
    if (s.range) {
      p.range.setAttribute("x", (s.range[0] * p.bw).toFixed(3));
      p.range.setAttribute("width", ((s.range[1] - s.range[0] + 1) * p.bw).toFixed(3));
      p.range.setAttribute("height", p.auxH ? H + GAP + p.auxH : H);
    } else p.range.setAttribute("width", 0);
    HELD.forEach(function (name) {
      p.held[name].textContent = heldText(p, s, name);
      p.held[name].className = heldCls[name] || "";
    });
    p.counterA.textContent = s.a;
    p.counterC.textContent = s.c;
    p.ruleText.textContent = e ? describe(p, e, s) : "before the first step";
    p.context.textContent = context(p, s);
  }

  function element(parent, tag, id, cls) {
    var e = document.createElement(tag);
    if (id) e.id = id;
    if (cls) e.className = cls;
    parent.appendChild(e);
    return e;
  }

  // The panel's parts inside root, ids prefixed "p" + index, and its state before the first step.
  function create(root, trace, options) {
    var k = options && options.index || 0;
    var counting = options && options.counting || "counting.md";
    var id = function (name) { return "p" + k + "-" + name; };
    element(root, "h2").textContent = trace.methodLabel;
    var counters = element(root, "div", "", "counters");
    counters.appendChild(document.createTextNode("assignments "));
    var counterA = element(counters, "b", id("assignments"));
    counters.appendChild(document.createTextNode("\u00a0 comparisons "));
    var counterC = element(counters, "b", id("comparisons"));
    element(root, "div", "", "log").textContent = "the log's counts for this sort: " +
      trace.counts.assignments + " assignments, " + trace.counts.comparisons + " comparisons; " +
      trace.events.length + " events";
    var svg = document.createElementNS(SVGNS, "svg");
    svg.id = id("svg");
    root.appendChild(svg);
    var held = element(root, "div", id("held"), "held");
    var rule = element(root, "p", id("rule"), "rule");
    var contextLine = element(root, "p", id("context"), "context");

    var n = trace.input.length;
    var lo = Math.min.apply(null, trace.input), hi = Math.max.apply(null, trace.input);
    var p = {trace: trace, events: trace.events, n: n, lo: lo, hi: hi, bw: W / n, at: 0, checks: [],
             dirtyBars: new Set(), dirtyAux: new Set(), dirtyAll: true, lit: [], svg: svg};
    // The lower row only for the mergesorts, the routines with a scratch array or run buffer.
    p.auxH = trace.method === "mer" || trace.method === "mero" ? AUX : 0;
    svg.setAttribute("viewBox", "0 0 " + W + " " + (p.auxH ? H + GAP + p.auxH : H));
    svg.setAttribute("data-height", H);
    svg.setAttribute("data-floor", FLOOR);
    svg.setAttribute("data-low", lo);
    svg.setAttribute("data-high", hi);
    p.range = document.createElementNS(SVGNS, "rect");
    p.range.setAttribute("class", "range");
    p.range.setAttribute("y", 0);
    svg.appendChild(p.range);
    var gb = document.createElementNS(SVGNS, "g"); gb.setAttribute("id", id("bars"));
    var ga = document.createElementNS(SVGNS, "g"); ga.setAttribute("id", id("aux"));
    svg.appendChild(gb); svg.appendChild(ga);
    p.bars = []; p.aux = [];
    // What each bar shows; Infinity, which no element holds, until it is first drawn.
    p.shownBars = new Float64Array(n).fill(Infinity);
    p.shownAux = new Float64Array(n).fill(Infinity);
    for (var i = 0; i < n; i++) { p.bars.push(bar(p, gb, i, "bar")); p.aux.push(bar(p, ga, i, "aux")); }
    // The mergesorts hold no values: they store into the scratch array or run buffer only.
    if (p.auxH) held.style.display = "none";
    p.held = {};
    HELD.forEach(function (name) {
      var span = document.createElement("span");
      span.id = id("held-" + name);
      held.appendChild(span);
      p.held[name] = span;
    });
    p.counterA = counterA;
    p.counterC = counterC;
    var link = document.createElement("a");
    link.href = counting + "#" + ANCHOR[trace.method];
    link.textContent = "rule";
    p.ruleText = document.createElement("span");
    p.ruleText.id = id("rule-text");
    rule.appendChild(link); rule.appendChild(document.createTextNode(": ")); rule.appendChild(p.ruleText);
    p.context = contextLine;
    p.state = freshState(p);
    p.checks[0] = copyState(p.state);
    p.counts = function () { return {assignments: p.state.a, comparisons: p.state.c}; };
    return p;
  }

  return {create: create, seek: seek, render: render};
})();
