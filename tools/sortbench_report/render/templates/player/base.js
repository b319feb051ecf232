// What every part of the player uses: the figure's measures and the elements' makers.
var SVGNS = "http://www.w3.org/2000/svg";
var H = 200, FLOOR = 4, TOP = 22, BRACKETS = 20, MARK = 14, TICK = 18, GAP = 14, CHECK = 1024;
var CHECKS = 512;     // a long trace keeps at most about this many states to step back from
var CURSOR = 18;      // the row of the code's position names under the ticks
var MIN_MARK = 8;     // px: a marker stays visible however narrow its bar
var LABELLED = 40;    // bars carry their values up to this many elements
var TREE_MAX = 63;    // the heap is drawn as a tree up to this many elements
// The structure events that start new work: the pivot held before is stale after one.
var PHASE_KINDS = {partition: 1, selection: 1, "sift-down": 1, merge: 1, pass: 1,
                   "make-heap": 1, extract: 1};

function el(tag, attrs, parent, ns) {
  var e = ns ? document.createElementNS(SVGNS, tag) : document.createElement(tag);
  for (var k in attrs) if (attrs[k] !== undefined) e.setAttribute(k, attrs[k]);
  if (parent) parent.appendChild(e);
  return e;
}
function svgEl(tag, attrs, parent) { return el(tag, attrs, parent, true); }

// The auxiliary row's two kinds: a run buffer exchanges roles with the array at each pass (a
// swap event), a scratch row holds the copy of the current merge only.
function swapsRoles(routine) { return Boolean(routine.row) && routine.row.place === "buffer"; }
function perMerge(routine) { return Boolean(routine.row) && routine.row.place === "scratch"; }

// The smallest and largest of values, however many: spread into Math.min's arguments, a large
// array overflows the call stack.
function extremes(values) {
  var lo = Infinity, hi = -Infinity;
  for (var k = 0; k < values.length; k++) {
    if (values[k] < lo) lo = values[k];
    if (values[k] > hi) hi = values[k];
  }
  return {lo: lo, hi: hi};
}

function counted(e) { return e.kind === "assignment" || e.kind === "comparison"; }

// Bar heights: the smallest input value FLOOR units high, the largest H; the array and its
// scratch row or run buffer share the scale.
function heightOf(p, v) {
  if (v !== v) return 0;  // NaN: nothing stored yet
  var span = p.hi - p.lo;
  var h = span === 0 ? H : FLOOR + (Math.min(Math.max(v, p.lo), p.hi) - p.lo) / span * (H - FLOOR);
  return Math.round(h * 100) / 100;
}
