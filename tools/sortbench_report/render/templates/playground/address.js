// The set-up: array, methods and step, which the address holds.
var info = null;  // methods, arrangements and the largest size, from the module
var setup = {values: [5, 3, 9, 1, 7, -2, 8, 3]};  // the last good array's set-up
var methods = TEACHING.shown.slice();  // the panels a page opens with
// {method, trace, json: its text as the program writes it, view: the player's panel,
//  countedAt, lo and hi: the smallest and largest value, counts: the log's}
var panels = [];
var clock = 0, total = 0, playing = false, carry = 0, lastFrame = 0, hashTimer = 0;
var generation = 0;  // trace requests answered out of date are dropped

// The address's name=value pairs. Not URLSearchParams: it reads a "+" as a blank, and a "+2"
// typed into a link must be read as the box reads it.
function addressParams() {
  var params = new Map();
  location.hash.replace(/^#/, "").split("&").forEach(function (pair) {
    var at = pair.indexOf("=");
    if (at <= 0) return;
    try { params.set(pair.slice(0, at), decodeURIComponent(pair.slice(at + 1))); } catch (err) { /* kept out */ }
  });
  return params;
}

function setupFromAddress() {
  var params = addressParams();
  var result = {setup: null, methods: null, step: 0, problems: []};
  if (params.has("values")) {
    var parsed = parseValues(params.get("values"), info.largest);
    if (parsed.values) result.setup = {values: parsed.values};
    else result.problems = parsed.problems;
  } else if (params.has("arrangement")) {
    var code = params.get("arrangement");
    var size = parseWhole(params.get("size") || "", 1, info.largest, "size");
    var seed = parseWhole(params.get("seed") || "0", 0, SEED_MAX, "seed");
    if (!info.arrangements.some(function (a) { return a.code === code; })) {
      result.problems.push("unknown arrangement \u201c" + code + "\u201d");
    } else if (size.problem || seed.problem) {
      result.problems.push(size.problem || seed.problem);
    } else {
      result.setup = {arrangement: code, size: size.value, seed: seed.value};
    }
  }
  if (params.has("methods")) {
    var known = info.methods.map(function (m) { return m.code; });
    var asked = params.get("methods").split(",").filter(function (m) { return known.indexOf(m) >= 0; });
    if (asked.length) result.methods = asked.slice(0, MAX_PANELS);
  }
  if (/^[0-9]+$/.test(params.get("step") || "")) result.step = Number(params.get("step"));
  // A lecturer's link opens at the speed and with the sound it was made with.
  if (/^[0-9]+$/.test(params.get("speed") || "")) result.speed = params.get("speed");
  if (params.has("sound")) result.sound = params.get("sound") === "on";
  // A lecturer's link into the guided tour: its stop, over the one panel shown.
  if (/^[0-9]+$/.test(params.get("guide") || "")) result.guide = Number(params.get("guide"));
  return result;
}

function address() {
  if (Grid.on()) return Grid.address();
  var parts = [];
  if (setup.values) parts.push("values=" + setup.values.join(","));
  else parts.push("arrangement=" + setup.arrangement, "size=" + setup.size, "seed=" + setup.seed);
  parts.push("methods=" + methods.join(","), "step=" + clock, "speed=" + $("speed").value,
             "sound=" + ($("sound").checked ? "on" : "off"));
  if (Tour.stop()) parts.push("guide=" + Tour.stop());
  return "#" + parts.join("&");
}

// The address as the page last wrote or read it: when it differs, a link or the user changed
// it, and its hashchange, still to come, must not find it overwritten.
var written = location.hash;
function followAddress() {
  clearTimeout(hashTimer);
  // Once the controls settle: every address change is a message the browser sends itself.
  hashTimer = setTimeout(function () {
    if (location.hash !== written) return;
    try { history.replaceState(null, "", address()); } catch (err) { /* file: pages may refuse */ }
    written = location.hash;
  }, 250);
}
