// The figure laid out for its width: bars, ticks, labels and the heap's tree.
// A step between labelled positions that keeps their labels some 36 px apart.
function niceStep(n, width) {
  var want = n * 48 / Math.max(width, 1);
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
  // Values written smaller than the page's text are left out: the bars then speak alone.
  p.labelSize = Math.min(TEXT, p.bw * 0.95);
  p.labelled = p.n <= LABELLED && p.labelSize >= TEXT;
  p.rows.forEach(function (row) {
    if (row.labelGroup) row.labelGroup.setAttribute("visibility", p.labelled ? "visible" : "hidden");
  });
  if (p.tree) layoutTree(p);
  var longest = 0;
  p.trace.input.forEach(function (v, k) { longest = Math.max(longest, String(v).length + p.tags[k].length); });
  p.labelsUpright = longest * p.labelSize * 0.62 <= p.bw * 0.98;
  p.svg.setAttribute("viewBox", "0 0 " + width.toFixed(2) + " " + p.svgHeight);
  p.svg.setAttribute("height", p.svgHeight);
  p.dirtyAll = true;
  p.cursorsShown = null;
  p.shownBars.fill(Infinity); p.shownAux.fill(Infinity);
  p.shownFrom.fill(-2); p.shownAuxFrom.fill(-2);
  if (p.laidOut) p.laidOut();  // what others drew over the bars, such as the tour's outline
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
  var levels = Math.floor(Math.log2(n)) + 1, font = TEXT;
  var longest = 0;
  p.trace.input.forEach(function (v, k) { longest = Math.max(longest, String(v).length + p.tags[k].length); });
  var LH = 52, pos = [];
  for (var i = 0; i < n; i++) {
    var level = Math.floor(Math.log2(i + 1)), first = Math.pow(2, level) - 1, slots = Math.pow(2, level);
    var slot = width / slots;
    pos.push([(i - first + 0.5) * slot, level * LH + 30, slot]);
  }
  tree.svg.setAttribute("viewBox", "0 0 " + width.toFixed(2) + " " + (levels * LH + 18));
  tree.svg.setAttribute("height", levels * LH + 18);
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
    var digits = String(k).length * font * 0.62;
    node.at.setAttribute("visibility", fits && slot / 2 >= r + 2 + digits ? "visible" : "hidden");
  });
}
