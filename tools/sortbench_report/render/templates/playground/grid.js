// The grid: every chosen method on every chosen arrangement of one size, small panels of bars
// on the page's one clock, and the final counts in a table beside them. The address says
// #grid=1&size=..&seed=..&methods=..&arrangements=..&step=..; the player's controls and keys
// drive it as they drive the panels.
var Grid = (function () {
  var MOST_METHODS = 6;
  var SIZES = {low: 2, high: 512, start: 32};  // past some 500 bars a small panel shows no more
  var ARRANGED = ["sor", "ran", "als", "inv", "few4"];
  var CHECK_EVERY = 256;   // counted steps between the states a cell keeps to step back from
  var W = 200, CELL_H = 96, MIN_BAR = 3;  // a cell's CSS px; the least bar other than zero
  var INK = {bar: "#4d4d4d", done: "#1a1a1a", compared: "#d55e00", assigned: "#0072b2",
             ground: "#ffffff", zero: "#000000"};
  var grid = null;  // {size, seed, methods, arrangements, cells, rows}

  function el(tag, attrs, parent) {
    var e = document.createElement(tag);
    for (var k in attrs) e.setAttribute(k, attrs[k]);
    if (parent) parent.appendChild(e);
    return e;
  }

  function wanted() { return addressParams().get("grid") === "1"; }

  // What the address asks for, each part checked against the module's tables; the problems
  // are said, and the defaults used in their place.
  function asked() {
    var params = addressParams(), problems = [];
    var size = parseWhole(params.get("size") || String(SIZES.start), SIZES.low, SIZES.high, "size");
    if (size.problem) problems.push(size.problem);
    var seed = parseWhole(params.get("seed") || "7", 0, SEED_MAX, "seed");
    if (seed.problem) problems.push(seed.problem);
    function codes(name, known, start, most) {
      if (!params.has(name)) return start;
      var list = params.get(name).split(","), out = [];
      list.forEach(function (c) {
        if (known.indexOf(c) < 0) problems.push("unknown " + name.replace(/s$/, "") + " \u201c" + c + "\u201d");
        else if (out.indexOf(c) < 0) out.push(c);
      });
      if (out.length > most) problems.push("at most " + most + " " + name + " fit the grid");
      return out.length ? out.slice(0, most) : start;
    }
    var methodCodes = info.methods.map(function (m) { return m.code; });
    var arrangementCodes = info.arrangements.map(function (a) { return a.code; });
    return {
      size: size.value || SIZES.start, seed: seed.value === undefined ? 7 : seed.value,
      methods: codes("methods", methodCodes, methodCodes.slice(0, MOST_METHODS), MOST_METHODS),
      arrangements: codes("arrangements", arrangementCodes, ARRANGED.filter(function (c) {
        return arrangementCodes.indexOf(c) >= 0;
      }), ARRANGED.length + 2),
      step: /^[0-9]+$/.test(params.get("step") || "") ? Number(params.get("step")) : 0,
      problems: problems
    };
  }

  function labelOf(rows, code) {
    for (var k = 0; k < rows.length; k++) if (rows[k].code === code) return rows[k].label;
    return code;
  }

  // A cell's clock: ends[t] events are applied after t counted steps. Its bars show what each
  // position last had stored into it, in the array or in a run buffer in its place: a scratch
  // row and the held values are left out, as the small panel has room for the array alone.
  function cellOf(trace, counts, arrangement) {
    var words = trace.words, size = info.names.words, count = words.length / size;
    var kinds = info.names.kinds, places = info.names.places;
    var assignment = kinds.indexOf("assignment"), comparison = kinds.indexOf("comparison");
    var array = places.indexOf("array"), buffer = places.indexOf("buffer");
    var total = counts.assignments + counts.comparisons;
    var ends = new Int32Array(total + 1), t = 0;
    for (var k = 0; k < count; k++) {
      var kind = words[k * size] & 15;
      if (kind === assignment || kind === comparison) ends[++t] = k + 1;
    }
    if (total > 0) ends[total] = count;  // with the structure events after the last step
    var input = Int32Array.from(trace.input), range = extremes(trace.input);
    var cell = {method: trace.method, arrangement: arrangement, label: trace.methodLabel,
                words: words, size: size, total: total, ends: ends, counts: counts,
                assignment: assignment, comparison: comparison, array: array, buffer: buffer,
                lo: Math.min(0, range.lo), hi: Math.max(0, range.hi), n: input.length,
                view: input.slice(), clock: 0, checks: [input.slice()]};
    // Every state CHECK_EVERY steps apart, so that stepping back replays at most that many.
    for (var c = CHECK_EVERY; c <= total; c += CHECK_EVERY) {
      advance(cell, c);
      cell.checks.push(cell.view.slice());
    }
    seek(cell, 0);
    return cell;
  }

  function advance(cell, t) {
    var w = cell.words, size = cell.size;
    for (var k = cell.ends[cell.clock]; k < cell.ends[t]; k++) {
      var o = k * size, head = w[o];
      if ((head & 15) !== cell.assignment) continue;
      var place = (head >> 12) & 7;
      if (place === cell.array || place === cell.buffer) cell.view[w[o + 1]] = w[o + 2];
    }
    cell.clock = t;
  }

  function seek(cell, clock) {
    var t = Math.min(clock, cell.total);
    if (t < cell.clock) {
      var k = Math.floor(t / CHECK_EVERY);
      cell.view.set(cell.checks[k]);
      cell.clock = k * CHECK_EVERY;
    }
    advance(cell, t);
  }

  // The operands of the step that brought the cell to its clock: {compared: [..], assigned}.
  function lastStep(cell) {
    var out = {compared: [], assigned: -1};
    if (cell.clock === 0 || cell.clock > cell.total) return out;
    var o = (cell.ends[cell.clock] - 1) * cell.size, w = cell.words, head = w[o];
    var kind = head & 15, one = (head >> 12) & 7, two = (head >> 15) & 7;
    function onRow(place) { return place === cell.array || place === cell.buffer; }
    if (kind === cell.assignment) {
      if (onRow(one)) out.assigned = w[o + 1];
      if (onRow(two)) out.compared.push(w[o + 3]);
    } else {
      if (onRow(one)) out.compared.push(w[o + 1]);
      if (onRow(two)) out.compared.push(w[o + 3]);
    }
    return out;
  }

  function draw(cell) {
    var canvas = cell.canvas, g = canvas.getContext("2d"), ratio = window.devicePixelRatio || 1;
    var width = canvas.clientWidth || W, height = canvas.clientHeight || CELL_H;
    if (canvas.width !== Math.round(width * ratio)) {
      canvas.width = Math.round(width * ratio);
      canvas.height = Math.round(height * ratio);
    }
    g.setTransform(ratio, 0, 0, ratio, 0, 0);
    g.fillStyle = INK.ground;
    g.fillRect(0, 0, width, height);
    var span = cell.hi - cell.lo || 1, zero = 2 + (height - 4) * cell.hi / span;
    var done = cell.clock >= cell.total;
    var bw = width / cell.n, gap = bw >= 4 ? 1 : 0;
    var step = done ? {compared: [], assigned: -1} : lastStep(cell);
    for (var i = 0; i < cell.n; i++) {
      var v = cell.view[i];
      var h = v === 0 ? 0 : Math.max(Math.abs(v) / span * (height - 4), MIN_BAR);
      g.fillStyle = step.assigned === i ? INK.assigned :
        step.compared.indexOf(i) >= 0 ? INK.compared : done ? INK.done : INK.bar;
      g.fillRect(i * bw, v < 0 ? zero : zero - h, Math.max(bw - gap, 0.5), h);
    }
    g.fillStyle = INK.zero;
    g.fillRect(0, Math.round(zero), width, 1);
    cell.clockText.textContent = done ? "finished at " + cell.total : cell.clock + " of " + cell.total;
    cell.figure.classList.toggle("finished", done);
  }

  function build(root, cells) {
    root.textContent = "";
    var board = el("table", {"class": "board", id: "grid-board",
                             style: "--columns:" + grid.methods.length},
                   el("div", {"class": "board-box"}, root));
    var head = el("tr", {}, el("thead", {}, board));
    el("span", {"class": "long"}, el("th", {scope: "col"}, head)).textContent = "arrangement";
    grid.methods.forEach(function (m) {
      var th = el("th", {scope: "col", title: labelOf(info.methods, m)}, head);
      el("span", {"class": "long"}, th).textContent = labelOf(info.methods, m) + " ";
      el("span", {"class": "code"}, th).textContent = m;
    });
    var body = el("tbody", {}, board);
    grid.arrangements.forEach(function (a, r) {
      var tr = el("tr", {}, body);
      var th = el("th", {scope: "row"}, tr);
      el("span", {"class": "long"}, th).textContent = labelOf(info.arrangements, a) + " ";
      el("span", {"class": "code"}, th).textContent = a;
      cells[r].forEach(function (cell) {
        var td = el("td", {}, tr);
        var figure = cell.figure = el("figure", {"class": "cell", "data-method": cell.method,
                                                 "data-arrangement": a}, td);
        cell.canvas = el("canvas", {role: "img", width: W, height: CELL_H,
                                    "aria-label": cell.label + " on " + labelOf(info.arrangements, a) +
                                      ": the array as bars"}, figure);
        // The row and the column name the cell: its caption says its clock alone.
        cell.clockText = el("figcaption", {"class": "clock"}, figure);
      });
    });
    // The final counts, the table the grid's race ends in; each arrangement's least work bold.
    var wrap = el("div", {"class": "counts-box"}, root);
    var table = el("table", {"class": "counts", id: "grid-counts"}, wrap);
    el("caption", {}, table).textContent = "The program's counts at the end: assignments + " +
      "comparisons = clock, for " + grid.size + " elements (seed " + grid.seed + ")";
    var h2 = el("tr", {}, el("thead", {}, table));
    el("th", {scope: "col"}, h2).textContent = "";
    grid.methods.forEach(function (m) { el("th", {scope: "col"}, h2).textContent = m; });
    var tb = el("tbody", {}, table);
    grid.arrangements.forEach(function (a, r) {
      var tr = el("tr", {}, tb);
      el("th", {scope: "row"}, tr).textContent = a;
      var least = Math.min.apply(null, cells[r].map(function (c) { return c.total; }));
      cells[r].forEach(function (cell) {
        var td = el("td", {"data-method": cell.method, "data-arrangement": a,
                           "data-assignments": cell.counts.assignments,
                           "data-comparisons": cell.counts.comparisons,
                           "class": cell.total === least ? "least" : ""}, tr);
        td.textContent = cell.counts.assignments + " + " + cell.counts.comparisons + " = " + cell.total;
      });
    });
    el("p", {"class": "hint"}, wrap).textContent = "Bold: the least counted work on that " +
      "arrangement. A panel's bars show what each position last had stored into it (the " +
      "array, or the run buffer that takes its place); the last step's operands are coloured: " +
      "compared orange, stored into blue.";
  }

  // Traces every arrangement in the worker, then shows the grid at the address's step.
  async function open() {
    var a = asked();
    grid = {size: a.size, seed: a.seed, methods: a.methods, arrangements: a.arrangements};
    document.body.classList.add("grid-mode");
    var speedAsked = addressParams().get("speed");
    if (Array.from($("speed").options).some(function (o) { return o.value === speedAsked; })) {
      $("speed").value = speedAsked;
    }
    $("grid-message").textContent = a.problems.join("; ");
    var mine = ++generation;
    showStatus("tracing\u2026");
    var started = performance.now(), cells = [];
    for (var r = 0; r < grid.arrangements.length; r++) {
      var answer = await ask({type: "trace", methods: grid.methods,
                              setup: {arrangement: grid.arrangements[r], size: grid.size, seed: grid.seed}});
      if (mine !== generation) return;
      if (answer.error) { showStatus(answer.error); return; }
      cells.push(answer.traces.map(function (t) {
        var trace = JSON.parse(t.head);
        trace.words = new Int32Array(t.words);
        // The module counts in 64 bits (BigInt here); a grid's counts are far below 2^53.
        return cellOf(trace, {assignments: Number(t.assignments), comparisons: Number(t.comparisons)},
                      grid.arrangements[r]);
      }));
    }
    grid.rows = cells;
    grid.cells = [].concat.apply([], cells);
    panels = [];
    build($("grid"), cells);
    total = Math.max.apply(null, grid.cells.map(function (c) { return c.total; }));
    $("scrubber").max = total;
    $("steps").textContent = total;
    showStatus(grid.cells.length + " traces of " + grid.size + " elements in " +
               Math.round(performance.now() - started) + " ms");
    go(a.step);
  }

  function show(clock) {
    if (!grid || !grid.cells) return;
    grid.cells.forEach(function (cell) { seek(cell, clock); draw(cell); });
  }

  function address() {
    return "#grid=1&size=" + grid.size + "&seed=" + grid.seed + "&methods=" + grid.methods.join(",") +
      "&arrangements=" + grid.arrangements.join(",") + "&step=" + clock + "&speed=" + $("speed").value;
  }

  function state() {
    if (!grid) return {cells: []};
    return {size: grid.size, seed: grid.seed, methods: grid.methods,
            arrangements: grid.arrangements, clock: clock, total: total,
            cells: (grid.cells || []).map(function (c) {
              return {method: c.method, arrangement: c.arrangement, clock: c.clock,
                      total: c.total, counts: c.counts, view: Array.from(c.view)};
            })};
  }

  // Drawn again for a new width: a window resized, a phone turned.
  window.addEventListener("resize", function () { show(clock); });

  return {wanted: wanted, open: open, show: show, address: address, state: state,
          on: function () { return grid !== null; }};
})();
