// The playground: the user's array, up to four methods traced on it in the worker, and the
// panels played on one clock in counted operations. Its limits and the page's data first.
var MAX_PANELS = 4;
var SPEEDS = [1, 2, 5, 10, 25, 50, 100, 250, 1000, 2500, 10000, 25000];
var INT_MIN = -2147483648, INT_MAX = 2147483647, SEED_MAX = 4294967295;
var $ = function (id) { return document.getElementById(id); };
// Each routine's code and the rules' words, for the player's panels.
var TEACHING = JSON.parse($("teaching").textContent);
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
