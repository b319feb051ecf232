// What every part of the player uses: the figure's measures and the elements' makers.
var SVGNS = "http://www.w3.org/2000/svg";
var H = 200, TOP = 22, BRACKETS = 20, MARK = 14, TICK = 18, GAP = 14, CHECK = 1024;
var CHECKS = 512;     // a long trace keeps at most about this many states to step back from
var CURSOR = 20;      // one row of the code's position names under the ticks
var MIN_MARK = 8;     // px: a marker stays visible however narrow its bar
var LABELLED = 40;    // bars carry their values up to this many elements
var TREE_MAX = 127;   // the heap is drawn as a tree up to this many elements: 64 fit a lecture
var MIN_BAR = 6;      // px: the least bar a value other than zero gets, so that 1 never reads as 0
var TEXT = 16;        // px: no text in the figure is smaller
// The structure events that start new work: the pivot held before is stale after one.
var PHASE_KINDS = {partition: 1, selection: 1, "sift-down": 1, merge: 1, pass: 1,
                   "make-heap": 1, extract: 1};

// The events that set the state's structure, which the cursors' moves may read.
var STRUCTURE_KINDS = {partition: 1, selection: 1, "sift-down": 1, extract: 1, merge: 1, pass: 1};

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

// Equal keys told apart by letters in their input order: of three 2s the first is 2a, the
// last 2c; a key that occurs once has no letter. A stable sort leaves each run of equal keys
// in the letters' order.
function tagsOf(input) {
  var seen = new Map(), count = new Map(), tags = [];
  input.forEach(function (v) { count.set(v, (count.get(v) || 0) + 1); });
  input.forEach(function (v) {
    var k = seen.get(v) || 0;
    seen.set(v, k + 1);
    var tag = "";
    if (count.get(v) > 1) for (var r = k; ; r = Math.floor(r / 26) - 1) {
      tag = String.fromCharCode(97 + r % 26) + tag;
      if (r < 26) break;
    }
    tags.push(tag);
  });
  return tags;
}

// Equal keys told apart where the bars carry no letters: each group of equal keys shaded from
// dark, the first in the input, to light, the last, so that a stable sort leaves every run of
// equal bars going evenly from dark to light. Grey, to read the same without colour; the
// lightest still 3:1 on the figure's ground. A key that occurs once keeps the plain bar's fill.
var TIE_DARK = [0x23, 0x28, 0x2e], TIE_LIGHT = [0x86, 0x8c, 0x94];
function tieShade(t) {
  return "#" + TIE_DARK.map(function (d, c) {
    return (256 + Math.round(d + (TIE_LIGHT[c] - d) * t)).toString(16).slice(1);
  }).join("");
}
function shadesOf(input) {
  var seen = new Map(), count = new Map();
  input.forEach(function (v) { count.set(v, (count.get(v) || 0) + 1); });
  return input.map(function (v) {
    var k = seen.get(v) || 0, c = count.get(v);
    seen.set(v, k + 1);
    return c > 1 ? tieShade(k / (c - 1)) : "";
  });
}

// A value with its input position's letter, when it has one.
function keyText(p, v, origin) {
  return v !== v ? "" : String(v) + (origin >= 0 ? p.tags[origin] : "");
}

// Whether the sorted array kept its equal keys in their input order, read from where each
// value came from: null when the input has no equal keys to tell.
function stabilityOf(p, s) {
  if (!p.tags.some(function (t) { return t !== ""; })) return null;
  var a = s.array, f = s.from.array;
  for (var i = 0; i + 1 < p.n; i++) {
    if (a[i] === a[i + 1] && f[i] > f[i + 1]) {
      return {stable: false, text: "not stable on this array: " + keyText(p, a[i], f[i]) +
              " ended ahead of " + keyText(p, a[i + 1], f[i + 1]) + " (positions " + i +
              " and " + (i + 1) + "), the other way round from the input"};
    }
  }
  return {stable: true, text: "stable on this array: every run of equal keys kept its input order"};
}

function counted(e) { return e.kind === "assignment" || e.kind === "comparison"; }

// Bar heights, measured from a zero line: the scale runs from the smaller of 0 and the least
// value to the larger of 0 and the greatest, H px in all; a negative value hangs below the
// line. The array and its scratch row or run buffer share the scale. A value other than zero
// is at least MIN_BAR px, so that the smallest stands clear of the line.
function scaleOf(values) {
  var ends = extremes(values), lo = Math.min(0, ends.lo), hi = Math.max(0, ends.hi);
  var span = hi - lo || 1;
  return {lo: lo, hi: hi, span: span, zero: Math.round(-lo / span * H * 100) / 100};
}

// The signed height of v's bar: up from the zero line when positive.
function heightOf(p, v) {
  if (v !== v || v === 0) return 0;  // NaN: nothing stored yet
  var room = v < 0 ? p.scale.zero : H - p.scale.zero;
  var h = Math.max(Math.abs(v) / p.scale.span * H, Math.min(MIN_BAR, room));
  return Math.round((v < 0 ? -h : h) * 100) / 100;
}
