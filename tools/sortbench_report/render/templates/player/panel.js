// A panel built for one trace, from its routine's descriptor.
function legend(parent, tied) {
  var box = el("div", {"class": "legend"}, parent);
  var items = [["compared", "compared", '<polygon points="8,2 14,14 2,14"/>'],
   ["assigned", "stored into", '<rect x="2" y="3" width="12" height="10"/>'],
   ["source", "the value's source", '<circle cx="8" cy="8" r="6"/>'],
   ["done-swatch", "finished (hatched)", '<rect x="1" y="1" width="14" height="14"/>' +
    '<path d="M1,9L9,1M1,15L15,1M7,15L15,7"/>'],
   ["range-swatch", "range worked on (outlined)", '<rect x="1.5" y="1.5" width="13" height="13"/>']];
  if (tied) {
    var shades = [0, 0.5, 1].map(function (t, k) {
      return '<rect x="' + (1 + 5 * k) + '" y="2" width="4" height="12" fill="' + tieShade(t) + '"/>';
    });
    items.push(["tie-swatch", "equal keys, dark to light in input order", shades.join("")]);
  }
  items.forEach(function (item) {
    var span = el("span", {"class": "swatch"}, box);
    span.innerHTML = '<svg viewBox="0 0 16 16" width="16" height="16" aria-hidden="true" class="' +
      item[0] + '">' + item[2] + "</svg>";
    span.appendChild(document.createTextNode(" " + item[1]));
  });
  return box;
}

function create(container, trace, options) {
  var id = options.id, routine = routineOf(trace, options), rules = rulesOf(trace, options);
  var code = routine.code, row = routine.row;
  var n = trace.input.length;
  var scale = scaleOf(trace.input);
  var p = {trace: trace, routine: routine, events: trace.events, n: n, at: 0, scale: scale,
           clock: 0, checks: [], dirtyBars: new Set(), dirtyAux: new Set(), dirtyAll: true,
           lit: [], id: id, heldAs: {}, tags: tagsOf(trace.input),
           shades: shadesOf(trace.input), laidOut: null};
  // The states kept to step back from, each a copy of the rows: a trace of millions of events
  // keeps them further apart rather than more of them.
  p.checkEvery = Math.max(CHECK, Math.ceil(trace.events.length / CHECKS));
  routine.held.forEach(function (held) { p.heldAs[held.place] = held; });
  // The clock: ends[t] events are applied at clock t, lastCounted[t] is the t-th counted one.
  // The run buffer holds the result when the trace swaps its roles an odd number of times.
  var countedAt = [], swaps = 0;
  p.events.forEach(function (e, k) {
    if (counted(e)) countedAt.push(k);
    else if (e.kind === "swap") swaps++;
  });
  p.total = countedAt.length;
  p.ends = new Int32Array(p.total + 1);
  p.lastCounted = new Int32Array(p.total + 1);
  for (var t = 1; t <= p.total; t++) {
    p.ends[t] = countedAt[t - 1] + 1;
    p.lastCounted[t] = countedAt[t - 1];
  }
  p.ends[p.total] = p.events.length;
  p.resultSwapped = swaps % 2 === 1;
  p.lastUse = lastUses(trace, routine, p.resultSwapped);
  p.doneOrder = Array.from({length: n}, function (_, k) { return k; })
    .sort(function (a, b) { return p.lastUse[a] - p.lastUse[b] || a - b; });
  p.doneAt = 0; p.doneRow = 0; p.writtenShown = n;  // no bar of the buffer drawn old yet

  var section = el("section", {"class": "panel", id: id, "aria-labelledby": id + "-title"}, container);
  var title = el("h2", {id: id + "-title"}, section);
  title.textContent = trace.methodLabel;
  // The plain name beside the code's label: "QuicksortO" alone does not say iterative.
  var about = aboutOf(trace, options);
  if (about) el("span", {"class": "about"}, title).textContent = " \u2014 " + about;
  var counters = el("div", {"class": "counters"}, section);
  counters.innerHTML = 'assignments <b id="' + id + '-assignments">0</b> + comparisons <b id="' +
    id + '-comparisons">0</b> = clock <b id="' + id + '-clock">0</b> <span class="finished" id="' +
    id + '-finished"></span>';
  el("div", {"class": "log"}, section).textContent = "the program's counts for this sort: " +
    trace.counts.assignments + " assignments, " + trace.counts.comparisons + " comparisons";
  var view = el("div", {"class": "view"}, section);
  var figure = el("figure", {"class": "figure", id: id + "-figure",
                             "aria-labelledby": id + "-caption"}, view);
  var aux = Boolean(row);
  var top = TOP + (aux ? BRACKETS : 0);
  p.rows = [{base: top + H}];
  if (aux) p.rows.push({base: top + H + MARK + TICK + GAP + H});
  p.rows.forEach(function (row) { row.zeroY = row.base - scale.zero; });
  // Rows of the position names the code uses, when it has any: as many as are ever shown at
  // once, so that a label can always move down out of another's way.
  p.cursorRows = cursorRows(p);
  p.named = p.cursorRows > 0;
  p.svgHeight = p.rows[p.rows.length - 1].base + MARK + TICK + p.cursorRows * CURSOR;
  p.svg = svgEl("svg", {id: id + "-svg", role: "img", "data-height": H, "data-min": MIN_BAR,
                        "data-low": scale.lo, "data-high": scale.hi, "data-zero": scale.zero,
                        "aria-label": "the array as bars, one per position, as high as its value" +
                          (aux ? "; below it the " + row.label : "")},
                figure);
  // The finished bands' hatching, so that they read without colour.
  var hatch = id + "-hatch";
  var pattern = svgEl("pattern", {id: hatch, patternUnits: "userSpaceOnUse", width: 8, height: 8,
                                  patternTransform: "rotate(45)"}, svgEl("defs", {}, p.svg));
  svgEl("rect", {"class": "hatch-ground", width: 8, height: 8}, pattern);
  svgEl("line", {"class": "hatch-line", x1: 2, y1: 0, x2: 2, y2: 8}, pattern);
  p.range = svgEl("rect", {"class": "range", y: 1, height: p.svgHeight - MARK - TICK - 2}, p.svg);
  p.rows.forEach(function (row, k) {
    var g = svgEl("g", {"class": "done-group"}, p.svg);
    row.done = [];
    row.doneShown = new Uint8Array(n);
    for (var i = 0; i < n; i++) {
      row.done.push(svgEl("rect", {"class": "done-band off", y: row.base - H, height: H,
                                   fill: "url(#" + hatch + ")"}, g));
    }
    row.bars = makeRow(p, p.svg, k === 0 ? id + "-bars" : id + "-aux", k === 0 ? "bar" : "bar aux");
    if (n <= LABELLED) {
      var lg = row.labelGroup = svgEl("g", {id: id + (k === 0 ? "-labels" : "-aux-labels"),
                                            "class": "labels"}, p.svg);
      row.labels = [];
      for (var j = 0; j < n; j++) row.labels.push(svgEl("text", {"class": "label"}, lg));
    }
    svgEl("line", {"class": "axis", x1: 0, x2: "100%", y1: row.base + 0.5, y2: row.base + 0.5}, p.svg);
    if (scale.zero > 0) {
      svgEl("line", {"class": "zero", x1: 0, x2: "100%", y1: row.zeroY, y2: row.zeroY}, p.svg);
    }
    row.marks = makeMarkers(p, p.svg, id + (k === 0 ? "-marks" : "-aux-marks"));
    row.ticks = svgEl("g", {"class": "ticks"}, p.svg);
  });
  if (aux) {
    var t2 = svgEl("text", {"class": "rowname", x: 2, y: p.rows[1].base - H + 12}, p.svg);
    t2.textContent = row.name;
    p.brackets = [0, 1].map(function (k) {
      var g = svgEl("g", {"class": "bracket " + (k ? "right" : "left")}, p.svg);
      return {g: g, path: svgEl("path", {}, g), text: svgEl("text", {y: BRACKETS - 7}, g)};
    });
  }
  if (p.named) p.cursorRow = svgEl("g", {id: id + "-cursors", "class": "cursors"}, p.svg);
  if (routine.pivotLine) {
    p.pivotLine = svgEl("line", {"class": "pivot-line", visibility: "hidden"}, p.svg);
  }
  // The step in words right under the bars, where the eye already is.
  var ruleP = el("p", {"class": "rule"}, figure);
  p.ruleText = el("span", {id: id + "-rule-text"}, ruleP);
  p.context = el("p", {"class": "context", id: id + "-context"}, figure);
  p.stability = el("p", {"class": "stability", id: id + "-stability"}, figure);
  el("figcaption", {id: id + "-caption"}, figure).textContent = trace.methodLabel + " sorting " +
    n + " elements: " + (aux ? "the array above, the " + row.caption : "the array") + "; markers under the positions show the step's operands";
  legend(figure, p.shades.some(Boolean));
  var heldBox = el("div", {"class": "held", id: id + "-held"}, figure);
  p.held = {};
  routine.held.forEach(function (held) {
    var box = el("span", {"class": "heldbox", id: id + "-held-" + held.place}, heldBox);
    el("span", {"class": "name"}, box).textContent = held.name + " ";
    p.held[held.place] = {box: box, value: el("b", {}, box)};
  });
  if (routine.stack) {
    var st = el("div", {"class": "stack"}, figure);
    el("span", {"class": "name"}, st).textContent = routine.stack.name;
    p.stackList = el("ol", {id: id + "-stack", "aria-label": "pending ranges, top first"}, st);
  }
  if (routine.tree) {
    var tw = el("div", {"class": "treebox"}, figure);
    if (n <= TREE_MAX) p.tree = buildTree(p, tw);
    else el("p", {"class": "note"}, tw).textContent = "the heap is drawn as a tree up to " +
      TREE_MAX + " elements";
  }
  // The code beside the bars, each counted line with its rule's name.
  // Folded away by a lecturer who wants the bars alone on the screen.
  var codeBox = el("details", {"class": "code", open: ""}, view);
  el("summary", {}, codeBox).textContent = "the code";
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
  // Names the code keeps from the routine's sources, said once in plain words.
  if (routine.note) el("p", {"class": "note", id: id + "-code-note"}, codeBox).textContent = routine.note;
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
  p.shownFrom = new Int32Array(n).fill(-2);
  p.shownAuxFrom = new Int32Array(n).fill(-2);
  p.state = freshState(p);
  ownFreshState(p);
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

// The player as a page's script uses it:
//
//   var panel = SortbenchPlayer.create(container, trace,
//                                      {routines: ROUTINES, rules: RULES, id: "p0"});
//   SortbenchPlayer.total(panel)          the clock's last value: the trace's counted steps
//   SortbenchPlayer.seek(panel, clock)    the state after `clock` counted steps
//   SortbenchPlayer.render(panel)         shows that state
//   SortbenchPlayer.layout(panel)         lays the panel out for its width (done by itself
//                                         whenever that changes)
//   SortbenchPlayer.stepText(panel)       the current step in words, for an aria-live region
//
// ROUTINES holds each method's descriptor by its code, RULES each rule's words.
var SortbenchPlayer = {
  create: create, seek: seek, render: render, layout: layout, extremes: extremes,
  total: function (p) { return p.total; },
  stepText: function (p) {
    return p.text + (p.contextText ? ". " + p.contextText : "") +
      (p.stabilityText ? ". " + p.stabilityText : "");
  }
};
