// Drawing the state: only what changed since the last step is touched.
function setBar(p, r, h, zeroY, v, origin) {
  r.setAttribute("height", Math.abs(h));
  r.setAttribute("y", Math.round((h > 0 ? zeroY - h : zeroY) * 100) / 100);
  r.setAttribute("data-value", v !== v ? "" : String(v));
  r.setAttribute("data-from", v !== v ? "" : String(origin));
  // The element's shade among its equal keys goes where it goes.
  var shade = v !== v || origin < 0 ? "" : p.shades[origin];
  if (shade) r.style.setProperty("--tie", shade);
  r.classList.toggle("tied", Boolean(shade));
}

// A negative value's label stands on the zero line, over the bar that hangs from it.
function setLabel(p, label, k, h, base, v, origin) {
  h = Math.max(h, 0);
  if (!label) return;
  label.textContent = keyText(p, v, origin);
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

function auxOrigin(p, s, i) {
  if (swapsRoles(p.routine)) return s.from.buffer[i];
  var k = i - s.scratchStart;
  return k >= 0 && k < s.from.scratch.length ? s.from.scratch[k] : -1;
}

function auxValue(p, s, i) {
  if (swapsRoles(p.routine)) return s.buffer[i];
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
    var key = keyText(p, v, s.from.array[i]);
    if (node.shown !== key) { node.shown = key; node.text.textContent = key; }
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

// The code's position names under the ticks. Names at one position share a label; labels
// that would touch go down a row, first row that has room, so that none covers another.
function drawCursors(p, s) {
  var at = {}, names = Object.keys(s.cursors).sort();
  names.forEach(function (name) {
    var k = Math.max(-1, Math.min(p.n, s.cursors[name]));
    (at[k] = at[k] || []).push(name);
  });
  var text = names.map(function (name) { return name + s.cursors[name]; }).join(" ");
  if (p.cursorsShown === text) return;
  p.cursorsShown = text;
  var group = p.cursorRow, top = p.rows[0].base + MARK + TICK + CURSOR - 5;
  while (group.firstChild) group.removeChild(group.firstChild);
  var labels = Object.keys(at).map(Number).sort(function (a, b) { return a - b; }).map(function (k) {
    var label = at[k].join(",");
    // A cursor that has run past the range's end is shown at the array's edge.
    var shown = k < 0 ? "\u2039" + label : k >= p.n ? label + "\u203a" : label;
    var x = k < 0 ? 2 : k >= p.n ? p.W - 2 : (k + 0.5) * p.bw, w = shown.length * TEXT * 0.62;
    var left = k < 0 ? x : k >= p.n ? x - w : x - w / 2;
    return {k: k, shown: shown, x: x, left: left, right: left + w};
  });
  var ends = [];
  labels.forEach(function (l) {
    var row = 0;
    while (row < ends.length && ends[row] + 3 > l.left) row++;
    row = Math.min(row, p.cursorRows - 1);
    ends[row] = l.right;
    var t = svgEl("text", {x: l.x.toFixed(2), y: top + row * CURSOR, "class": "cursor",
                           "data-at": l.k, "data-row": row,
                           "text-anchor": l.k < 0 ? "start" : l.k >= p.n ? "end" : "middle"}, group);
    t.textContent = l.shown;
  });
}

function render(p) {
  var s = p.state, rows = p.rows;
  function drawBar(k) {
    var v = s.array[k], o = s.from.array[k];
    if (Object.is(p.shownBars[k], v) && p.shownFrom[k] === o) return;
    p.shownBars[k] = v; p.shownFrom[k] = o;
    var h = heightOf(p, v);
    setBar(p, rows[0].bars[k], h, rows[0].zeroY, v, o);
    if (rows[0].labels) setLabel(p, rows[0].labels[k], k, h, rows[0].zeroY, v, o);
  }
  function drawAux(k) {
    var v = auxValue(p, s, k), o = auxOrigin(p, s, k);
    if (Object.is(p.shownAux[k], v) && p.shownAuxFrom[k] === o) return;
    p.shownAux[k] = v; p.shownAuxFrom[k] = o;
    var h = heightOf(p, v);
    setBar(p, rows[1].bars[k], h, rows[1].zeroY, v, o);
    if (rows[1].labels) setLabel(p, rows[1].labels[k], k, h, rows[1].zeroY, v, o);
  }
  if (p.dirtyAll) {
    for (var i = 0; i < p.n; i++) { drawBar(i); if (rows[1]) drawAux(i); }
  } else {
    p.dirtyBars.forEach(drawBar);
    if (rows[1]) p.dirtyAux.forEach(drawAux);
  }
  // The finished part: the positions whose last use lies behind the step, found from the
  // positions in the order of their last use; only the bands that change are touched.
  var resultRow = swapsRoles(p.routine) && (s.swapped !== p.resultSwapped) ? 1 : 0;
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
  if (swapsRoles(p.routine) && p.writtenShown !== s.written) {
    var from = Math.min(p.writtenShown, s.written), to = Math.max(p.writtenShown, s.written);
    for (var w = from; w < to; w++) rows[1].bars[w].classList.toggle("old", w >= s.written);
    p.writtenShown = s.written;
  }
  p.dirtyAll = false; p.dirtyBars.clear(); p.dirtyAux.clear();
  p.lit.forEach(function (r) { r.classList.remove("compared", "assigned", "source"); });
  p.lit = [];
  var e = p.clock > 0 ? p.events.at(p.lastCounted[p.clock]) : null;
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
      var y = rows[0].zeroY - heightOf(p, s.held.pivot);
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
  Object.keys(p.held).forEach(function (name) {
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
  var line = e ? lineOfStep(p, e) : undefined;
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
  var verdict = p.clock === p.total ? stabilityOf(p, s) : null;
  p.stabilityText = verdict ? verdict.text : "";
  if (p.stability.textContent !== p.stabilityText) p.stability.textContent = p.stabilityText;
  p.stability.setAttribute("data-stable", verdict ? String(verdict.stable) : "");
}
