// The playground: the user's array, up to six methods traced on it in the worker, and the
// panels played on one clock in counted operations. Its limits and the page's data first.
var MAX_PANELS = 6;
var SPEEDS = [1, 2, 5, 10, 25, 50, 100, 250, 1000, 2500, 10000, 25000];
var INT_MIN = -2147483648, INT_MAX = 2147483647, SEED_MAX = 4294967295;
var $ = function (id) { return document.getElementById(id); };
// Each routine's code and the rules' words, for the player's panels.
var TEACHING = JSON.parse($("teaching").textContent);
// The player's: the smallest and largest of values, however many.
function extremes(values) { return SortbenchPlayer.extremes(values); }
