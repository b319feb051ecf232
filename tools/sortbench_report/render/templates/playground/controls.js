// The controls.
function methodOptions(select, chosen) {
  select.textContent = "";
  var none = document.createElement("option");
  none.value = ""; none.textContent = "\u2013";
  select.appendChild(none);
  info.methods.forEach(function (m) {
    var o = document.createElement("option");
    o.value = m.code; o.textContent = m.label + " (" + m.code + ")";
    select.appendChild(o);
  });
  select.value = chosen || "";
}

function showSetup() {
  var typed = Boolean(setup.values);
  $("source-values").checked = typed;
  $("source-arrangement").checked = !typed;
  if (typed) $("values").value = setup.values.join(", ");
  else {
    $("arrangement").value = setup.arrangement;
    $("size").value = setup.size;
    $("seed").value = setup.seed;
  }
  for (var k = 0; k < MAX_PANELS; k++) $("method" + k).value = methods[k] || "";
  $("values-message").textContent = "";
  $("arrangement-message").textContent = "";
}

// Reads the box or the arrangement; true when the set-up changed to a good one.
function readSetup() {
  if ($("source-values").checked) {
    var parsed = parseValues($("values").value, info.largest);
    $("values-message").textContent = parsed.problems ? parsed.problems.join("; ") +
      " \u2013 still showing the last good array" : parsed.took;
    if (parsed.problems) return false;
    setup = {values: parsed.values};
  } else {
    var size = parseWhole($("size").value, 1, info.largest, "size");
    var seed = parseWhole($("seed").value, 0, SEED_MAX, "seed");
    var problem = size.problem || seed.problem;
    $("arrangement-message").textContent = problem ? problem + " \u2013 still showing the last good array" : "";
    if (problem) return false;
    setup = {arrangement: $("arrangement").value, size: size.value, seed: seed.value};
  }
  return true;
}

function readMethods() {
  var chosen = [];
  for (var k = 0; k < MAX_PANELS; k++) if ($("method" + k).value) chosen.push($("method" + k).value);
  if (!chosen.length) { $("methods-message").textContent = "choose at least one method"; return false; }
  $("methods-message").textContent = "";
  methods = chosen;
  return true;
}

// Traces the set-up the controls show, when it is good; settles once the panels show it.
function changed() {
  if (playing) pause();
  if (!readSetup() || !readMethods()) return Promise.resolve();
  return retrace(0).then(followAddress);
}

function wire() {
  var typing = 0;
  $("values").addEventListener("input", function () {
    $("source-values").checked = true;
    clearTimeout(typing);
    typing = setTimeout(changed, 400);
  });
  ["size", "seed"].forEach(function (id) {
    $(id).addEventListener("input", function () {
      $("source-arrangement").checked = true;
      clearTimeout(typing);
      typing = setTimeout(changed, 400);
    });
  });
  ["arrangement", "source-values", "source-arrangement"].forEach(function (id) {
    $(id).addEventListener("change", changed);
  });
  for (var k = 0; k < MAX_PANELS; k++) $("method" + k).addEventListener("change", changed);
  $("line-seed").addEventListener("click", async function () {
    var run = parseWhole($("run-seed").value, 0, SEED_MAX, "run seed");
    var line = parseWhole($("run-line").value, 2, 2147483647, "line");
    var problem = run.problem || line.problem;
    $("arrangement-message").textContent = problem || "";
    if (problem) return;
    var answer = await ask({type: "lineSeed", seed: run.value, line: line.value});
    $("seed").value = answer.seed;
    $("source-arrangement").checked = true;
    changed();
  });
  $("play").addEventListener("click", toggle);
  $("back").addEventListener("click", function () { stepBy(-1); });
  $("forward").addEventListener("click", function () { stepBy(1); });
  $("first").addEventListener("click", function () { stepBy(-total); });
  $("last").addEventListener("click", function () { stepBy(total); });
  $("scrubber").addEventListener("input", function () { if (playing) pause(); go(Number($("scrubber").value)); });
  $("speed").addEventListener("change", function () { followAddress(); });
  $("sound").addEventListener("change", function () { Sound.resume(); followAddress(); });
  document.addEventListener("visibilitychange", Sound.hidden);
  $("save-json").addEventListener("click", async function () {
    // Written anew by the worker: the page holds the events packed, not their JSON.
    for (var k = 0; k < panels.length; k++) {
      if (panels[k].loaded) continue;  // the user has its file
      var answer = await ask({type: "json", setup: setup, method: panels[k].method});
      if (answer.error) { showStatus(answer.error); return; }
      save(baseName() + "-" + panels[k].method + ".json",
           new Blob([answer.bytes], {type: "application/json"}));
    }
  });
  $("save-png").addEventListener("click", function () {
    Picture.draw().then(function (canvas) {
      canvas.toBlob(function (blob) { save(baseName() + "-step" + clock + ".png", blob); }, "image/png");
    });
  });
  $("record").addEventListener("click", function () {
    if (Recorder.recording()) { Recorder.stop(); return; }
    // A failure is said in the status line by the recorder itself.
    Recorder.start().then(function (blob) { save(baseName() + ".webm", blob); }, function () {});
  });
  // Caught before any control sees them, so that in a live demo a clicked button, a list or a
  // radio button never takes Space or the arrows for itself; only a box being typed in keeps
  // its keys.
  window.addEventListener("keydown", function (ev) {
    if (ev.altKey || ev.ctrlKey || ev.metaKey) return;
    var tag = ev.target && ev.target.tagName, type = ev.target && ev.target.type;
    if (tag === "TEXTAREA" || tag === "INPUT" && /^(text|number|search)$/.test(type)) return;
    var big = ev.shiftKey ? 100 : 1;
    switch (ev.key) {
      case " ": toggle(); break;
      case "ArrowRight": stepBy(big); break;
      case "ArrowLeft": stepBy(-big); break;
      case "Home": stepBy(-total); break;
      case "End": stepBy(total); break;
      case "+": case "=": faster(1); break;
      case "-": faster(-1); break;
      default: return;
    }
    ev.preventDefault();
    ev.stopPropagation();
  }, true);
  window.addEventListener("hashchange", function () {
    written = location.hash;
    if (location.hash === address()) return;
    openAddress();
  });
}

function openAddress() {
  // The grid is a page of its own: going in or out of it starts the page afresh.
  if (Grid.on()) { location.reload(); return Promise.resolve(); }
  if (Grid.wanted()) return Grid.open();
  var asked = setupFromAddress();
  if (asked.problems.length) $("values-message").textContent = asked.problems.join("; ");
  if (asked.setup) setup = asked.setup;
  if (asked.methods) methods = asked.methods;
  if (asked.speed && Array.from($("speed").options).some(function (o) { return o.value === asked.speed; })) {
    $("speed").value = asked.speed;
  }
  if (asked.sound !== undefined) $("sound").checked = asked.sound;
  showSetup();
  if (asked.problems.length) $("values-message").textContent = asked.problems.join("; ");
  // An address without a stop leaves the tour.
  return retrace(asked.step, asked.guide || 0);
}
