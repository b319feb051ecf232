// The playground: the user's array, up to four methods traced on it in the worker, and the
// panels played on one clock in counted operations.
"use strict";
(function () {
  var MAX_PANELS = 4;
  var SPEEDS = [1, 2, 5, 10, 25, 50, 100, 250, 1000, 2500, 10000, 25000];
  var INT_MIN = -2147483648, INT_MAX = 2147483647, SEED_MAX = 4294967295;
  var $ = function (id) { return document.getElementById(id); };
  // Each routine's code and the rules' words, for the player's panels.
  var TEACHING = JSON.parse($("teaching").textContent);

  // ---- The worker, made from the page itself: a file: page may fetch nothing.
  var worker = new Worker(URL.createObjectURL(new Blob([$("worker-source").textContent],
                                                       {type: "text/javascript"})));
  var nextRequest = 0, waiting = {};
  worker.onmessage = function (event) {
    var answer = event.data, done = waiting[answer.id];
    delete waiting[answer.id];
    if (done) done(answer);
  };
  function ask(request, transfer) {
    request.id = ++nextRequest;
    return new Promise(function (resolve) {
      waiting[request.id] = resolve;
      worker.postMessage(request, transfer || []);
    });
  }
  function moduleBytes() {
    var text = atob($("module").textContent.trim());
    var bytes = new Uint8Array(text.length);
    for (var k = 0; k < text.length; k++) bytes[k] = text.charCodeAt(k);
    return bytes;
  }

  // ---- Reading what the user typed.
  // The values of text (blank, comma or newline separated), or the problems with it.
  function parseValues(text, largest) {
    var tokens = text.split(/[\s,]+/).filter(function (t) { return t !== ""; });
    var values = [], problems = [];
    tokens.forEach(function (token, k) {
      var where = "item " + (k + 1);
      if (!/^-?[0-9]+$/.test(token)) {
        problems.push("\u201c" + token + "\u201d (" + where + ") is not a whole number");
        return;
      }
      var value = Number(token);
      if (value < INT_MIN || value > INT_MAX) {
        problems.push("\u201c" + token + "\u201d (" + where + ") lies outside " + INT_MIN + " to " + INT_MAX);
        return;
      }
      values.push(value);
    });
    if (tokens.length === 0) problems.push("type at least one value");
    if (tokens.length > largest) problems.push(tokens.length + " values: at most " + largest + " fit");
    return problems.length ? {problems: problems} : {values: values};
  }

  function parseWhole(text, low, high, what) {
    if (!/^[0-9]+$/.test(text.trim())) return {problem: what + " \u201c" + text + "\u201d is not a whole number"};
    var v = Number(text.trim());
    if (v < low || v > high) return {problem: what + " " + v + " lies outside " + low + " to " + high};
    return {value: v};
  }

  // ---- The set-up: array, methods and step, which the address holds.
  var info = null;  // methods, arrangements and the largest size, from the module
  var setup = {values: [5, 3, 9, 1, 7, -2, 8, 3]};  // the last good array's set-up
  var methods = ["qui", "mer"];
  // {method, trace, json: its text as the program writes it, view: the player's panel,
  //  countedAt, lo and hi: the smallest and largest value, counts: the log's}
  var panels = [];
  var clock = 0, total = 0, playing = false, carry = 0, lastFrame = 0, hashTimer = 0;
  var generation = 0;  // trace requests answered out of date are dropped

  // The address's name=value pairs. Not URLSearchParams: it reads a "+" as a blank, and a "+2"
  // typed into a link must be refused as the box refuses it.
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
    return result;
  }

  function address() {
    var parts = [];
    if (setup.values) parts.push("values=" + setup.values.join(","));
    else parts.push("arrangement=" + setup.arrangement, "size=" + setup.size, "seed=" + setup.seed);
    parts.push("methods=" + methods.join(","), "step=" + clock);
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

  // ---- Tracing and the panels.
  function decode(answer) {
    return answer.traces.map(function (t) { return JSON.parse(t.json); });
  }

  // Where each counted step lies among the events: the c-th is events[countedAt[c - 1]].
  function countedSteps(trace) {
    var at = [];
    trace.events.forEach(function (e, k) {
      if (e.kind === "assignment" || e.kind === "comparison") at.push(k);
    });
    return at;
  }

  function showStatus(text) { $("status").textContent = text; }

  // The counters a panel shows now.
  function counts(p) { return {assignments: p.view.state.a, comparisons: p.view.state.c}; }

  // The step read out at most twice a second, and not while playing.
  var sayTimer = 0, said = 0;
  function say() {
    clearTimeout(sayTimer);
    if (playing) return;
    sayTimer = setTimeout(function () {
      said = Date.now();
      $("announce").textContent = "clock " + clock + ". " + panels.map(function (p) {
        return p.trace.methodLabel + ": " + SortbenchPlayer.stepText(p.view);
      }).join(" ");
    }, Math.max(0, said + 500 - Date.now()));
  }

  async function retrace(step) {
    var mine = ++generation;
    showStatus("tracing\u2026");
    var started = performance.now();
    var answer = await ask({type: "trace", setup: setup, methods: methods});
    if (mine !== generation) return;
    if (answer.error) { showStatus(answer.error); return; }
    var traces = decode(answer);
    var root = $("panels");
    root.textContent = "";
    root.className = traces.length > 1 ? "race" : "";
    panels = traces.map(function (trace, k) {
      var view = SortbenchPlayer.create(root, trace, {id: "p" + k, code: TEACHING.code,
                                                      rules: TEACHING.rules});
      return {method: trace.method, trace: trace, json: answer.traces[k].json, view: view,
              countedAt: countedSteps(trace), lo: Math.min.apply(null, trace.input),
              hi: Math.max.apply(null, trace.input),
              counts: {assignments: answer.traces[k].assignments, comparisons: answer.traces[k].comparisons}};
    });
    total = Math.max.apply(null, panels.map(function (p) { return SortbenchPlayer.total(p.view); }));
    $("scrubber").max = total;
    $("steps").textContent = total;
    showStatus(answer.input.length + " elements traced in " +
               Math.round(performance.now() - started) + " ms");
    $("command").textContent = commandLine();
    go(step || 0);
  }

  // The same traces from the program, for a shell or a script.
  function commandLine() {
    var array = setup.values ? "--values " + (setup.values.length <= 40 ? setup.values.join(",") :
                                              "V1,V2,... (the " + setup.values.length + " values)") :
                setup.arrangement + " " + setup.size + " --seed " + setup.seed;
    return "The same with the program: sortbench-trace " + methods[0] + " " + array +
      (methods.length > 1 ? " (and " + methods.slice(1).join(", ") + " in place of " + methods[0] + ")" : "");
  }

  function go(c, quiet) {
    var previous = clock;
    clock = Math.max(0, Math.min(total, Math.floor(c)));
    panels.forEach(function (p) {
      SortbenchPlayer.seek(p.view, clock);
      SortbenchPlayer.render(p.view);
    });
    say();
    $("scrubber").value = clock;
    $("step").textContent = clock;
    if (playing && clock > previous) Sound.steps(panels, previous, clock, speed());
    // A recording takes every step shown, played or stepped by hand.
    Recorder.frame();
    if (!quiet) followAddress();
  }

  // ---- Playback on one clock.
  function speed() { return Number($("speed").value); }
  function frame(time) {
    if (!playing) return;
    var dt = lastFrame ? (time - lastFrame) / 1000 : 0;
    lastFrame = time;
    carry += dt * speed();
    var whole = Math.floor(carry);
    carry -= whole;
    if (whole > 0) go(clock + whole, true);
    if (clock >= total) { pause(); Recorder.ended(); return; }
    requestAnimationFrame(frame);
  }
  function play() {
    if (clock >= total) go(0, true);
    playing = true; lastFrame = 0; carry = 0;
    $("play").textContent = "pause";
    Sound.resume();
    requestAnimationFrame(frame);
  }
  function pause() {
    playing = false;
    $("play").textContent = "play";
    go(clock);
  }
  function toggle() { if (playing) pause(); else play(); }
  function stepBy(d) { if (playing) pause(); go(clock + d); }

  // ---- Sound: a tone per counted step, its pitch following the value, off by default.
  var Sound = (function () {
    var context = null;
    function on() { return $("sound").checked && !document.hidden; }
    function tone(value, lo, hi, compared, at, length) {
      var share = hi > lo ? (value - lo) / (hi - lo) : 0.5;
      var osc = context.createOscillator(), gain = context.createGain();
      osc.type = compared ? "triangle" : "square";
      osc.frequency.value = 220 * Math.pow(2, 2.5 * share);  // 220 Hz to about 1245 Hz
      gain.gain.setValueAtTime(compared ? 0.12 : 0.05, at);
      gain.gain.exponentialRampToValueAtTime(0.001, at + length);
      osc.connect(gain).connect(context.destination);
      osc.start(at);
      osc.stop(at + length);
    }
    return {
      resume: function () {
        if (!on()) return;
        if (!context) context = new AudioContext();
        context.resume();
      },
      hidden: function () { if (context) { if (document.hidden) context.suspend(); else context.resume(); } },
      // The tones of the counted steps from clock a to b, spread over the frame; at high speeds
      // only as many as can be told apart.
      steps: function (list, a, b, perSecond) {
        if (!on()) return;
        this.resume();
        // At most 12 tones a frame in all, shared by the panels.
        var count = b - a, most = Math.max(1, Math.floor(12 / list.length));
        var length = Math.min(0.12, Math.max(0.02, 1 / perSecond));
        var stride = Math.max(1, Math.ceil(count / most));
        var now = context.currentTime;
        list.forEach(function (p) {
          for (var c = a + 1; c <= b; c += stride) {
            var e = p.trace.events[p.countedAt[c - 1]];
            if (!e || (e.kind !== "assignment" && e.kind !== "comparison")) continue;
            var compared = e.kind === "comparison";
            var v = compared ? e.first.value : e.target.value;
            tone(v, p.lo, p.hi, compared, now + (c - a - 1) / perSecond, length);
          }
        });
      }
    };
  })();

  // ---- Taking it away: the traces' JSON, a PNG of the step, a WebM of the playback.
  function save(name, blob) {
    var link = document.createElement("a");
    link.href = URL.createObjectURL(blob);
    link.download = name;
    document.body.appendChild(link);
    link.click();
    link.remove();
    setTimeout(function () { URL.revokeObjectURL(link.href); }, 10000);
  }
  function baseName() {
    return "sortbench-" + (setup.values ? "values-" + setup.values.length :
                           setup.arrangement + "-" + setup.size + "-" + setup.seed);
  }

  // The panels at this step drawn on a canvas: each panel's figure with its title and counts.
  var Picture = (function () {
    var canvas = document.createElement("canvas");
    var styles = null;
    function svgStyles() {
      if (styles !== null) return styles;
      styles = Array.from(document.styleSheets).map(function (sheet) {
        return Array.from(sheet.cssRules).map(function (r) { return r.cssText; }).join("\n");
      }).join("\n");
      return styles;
    }
    function image(svg) {
      var copy = svg.cloneNode(true);
      var style = document.createElementNS("http://www.w3.org/2000/svg", "style");
      style.textContent = svgStyles();
      copy.insertBefore(style, copy.firstChild);
      var box = svg.viewBox.baseVal;
      copy.setAttribute("width", box.width);
      copy.setAttribute("height", box.height);
      var url = URL.createObjectURL(new Blob([new XMLSerializer().serializeToString(copy)],
                                             {type: "image/svg+xml"}));
      return new Promise(function (resolve, reject) {
        var img = new Image();
        img.onload = function () { URL.revokeObjectURL(url); resolve(img); };
        img.onerror = function () { URL.revokeObjectURL(url); reject(new Error("cannot draw the figure")); };
        img.src = url;
      });
    }
    // The lines of text that fit width, broken between words.
    function wrap(g, text, width) {
      var lines = [], line = "";
      text.split(" ").forEach(function (word) {
        var next = line ? line + " " + word : word;
        if (line && g.measureText(next).width > width) { lines.push(line); line = word; } else line = next;
      });
      if (line) lines.push(line);
      return lines;
    }
    async function draw() {
      var width = 1280, pad = 16, head = 56, lineH = 20;
      var columns = panels.length > 1 ? 2 : 1, rows = Math.ceil(panels.length / columns);
      var cell = (width - pad * (columns + 1)) / columns;
      var images = await Promise.all(panels.map(function (p) { return image(p.view.svg); }));
      var g = canvas.getContext("2d");
      g.font = "16px system-ui, sans-serif";
      var texts = panels.map(function (p) { return wrap(g, SortbenchPlayer.stepText(p.view), cell); });
      // Each row as high as its highest panel: figure, then the step in words.
      var heights = panels.map(function (p, k) {
        return head + cell * images[k].height / images[k].width + pad + texts[k].length * lineH;
      });
      var tops = [pad];
      for (var r = 0; r < rows; r++) {
        tops.push(tops[r] + Math.max.apply(null, heights.slice(r * columns, (r + 1) * columns)) + pad);
      }
      canvas.width = width;
      canvas.height = Math.ceil(tops[rows]);
      g = canvas.getContext("2d");
      g.fillStyle = "#ffffff";
      g.fillRect(0, 0, canvas.width, canvas.height);
      panels.forEach(function (p, k) {
        var x = pad + (k % columns) * (cell + pad), y = tops[Math.floor(k / columns)];
        var s = counts(p), figure = cell * images[k].height / images[k].width;
        g.fillStyle = "#222";
        g.font = "bold 20px system-ui, sans-serif";
        g.fillText(p.trace.methodLabel, x, y + 20);
        g.font = "16px system-ui, sans-serif";
        g.fillText("assignments " + s.assignments + " + comparisons " + s.comparisons +
                   " = clock " + Math.min(clock, SortbenchPlayer.total(p.view)) + " of " + total, x, y + 44);
        g.drawImage(images[k], x, y + head, cell, figure);
        texts[k].forEach(function (line, j) { g.fillText(line, x, y + head + figure + pad + (j + 1) * lineH - 4); });
      });
      return canvas;
    }
    return {canvas: canvas, draw: draw};
  })();

  var Recorder = (function () {
    var recorder = null, chunks = [], busy = false, finished = null;
    return {
      start: async function () {
        await Picture.draw();
        var stream = Picture.canvas.captureStream(30);
        var type = MediaRecorder.isTypeSupported("video/webm;codecs=vp9") ? "video/webm;codecs=vp9" : "video/webm";
        chunks = [];
        recorder = new MediaRecorder(stream, {mimeType: type});
        recorder.ondataavailable = function (e) { if (e.data.size) chunks.push(e.data); };
        var done = new Promise(function (resolve) {
          recorder.onstop = function () { resolve(new Blob(chunks, {type: "video/webm"})); };
        });
        recorder.start(250);
        $("record").textContent = "stop recording";
        if (!playing) play();
        finished = done;
        return done;
      },
      frame: function () {
        if (!recorder || busy) return;
        busy = true;
        Picture.draw().then(function () { busy = false; }, function () { busy = false; });
      },
      ended: function () { this.stop(); },
      stop: function () {
        if (!recorder) return null;
        var r = recorder;
        recorder = null;
        $("record").textContent = "record WebM";
        // The last frame drawn before the recorder closes.
        Picture.draw().then(function () { setTimeout(function () { r.stop(); }, 300); });
        return finished;
      },
      recording: function () { return recorder !== null; }
    };
  })();

  // ---- The controls.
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
        " \u2013 still showing the last good array" : "";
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
    $("sound").addEventListener("change", function () { Sound.resume(); });
    document.addEventListener("visibilitychange", Sound.hidden);
    $("save-json").addEventListener("click", function () {
      panels.forEach(function (p) {
        save(baseName() + "-" + p.method + ".json", new Blob([p.json], {type: "application/json"}));
      });
    });
    $("save-png").addEventListener("click", function () {
      Picture.draw().then(function (canvas) {
        canvas.toBlob(function (blob) { save(baseName() + "-step" + clock + ".png", blob); }, "image/png");
      });
    });
    $("record").addEventListener("click", function () {
      if (Recorder.recording()) { Recorder.stop(); return; }
      Recorder.start().then(function (blob) { save(baseName() + ".webm", blob); });
    });
    document.addEventListener("keydown", function (ev) {
      var tag = ev.target && ev.target.tagName, type = ev.target && ev.target.type;
      var toggles = type === "checkbox" || type === "radio";
      // Keys that type into a box are the box's; so is the space of a button, a list or a switch.
      if (tag === "TEXTAREA" || tag === "INPUT" && type !== "range" && !toggles) return;
      if (ev.key === " " && (tag === "BUTTON" || tag === "SELECT" || toggles)) return;
      var big = ev.shiftKey ? 100 : 1;
      switch (ev.key) {
        case " ": toggle(); break;
        case "ArrowRight": stepBy(big); break;
        case "ArrowLeft": stepBy(-big); break;
        case "Home": stepBy(-total); break;
        case "End": stepBy(total); break;
        default: return;
      }
      ev.preventDefault();
    });
    window.addEventListener("hashchange", function () {
      written = location.hash;
      if (location.hash === address()) return;
      openAddress();
    });
  }

  function openAddress() {
    var asked = setupFromAddress();
    if (asked.problems.length) $("values-message").textContent = asked.problems.join("; ");
    if (asked.setup) setup = asked.setup;
    if (asked.methods) methods = asked.methods;
    showSetup();
    if (asked.problems.length) $("values-message").textContent = asked.problems.join("; ");
    return retrace(asked.step);
  }

  var bytes = moduleBytes();
  var ready = ask({type: "start", bytes: bytes}, [bytes.buffer]).then(function (answer) {
    if (answer.error) { showStatus("the sorting module did not start: " + answer.error); return; }
    info = answer;
    info.arrangements.forEach(function (a) {
      var o = document.createElement("option");
      o.value = a.code; o.textContent = a.label + " (" + a.code + ")";
      $("arrangement").appendChild(o);
    });
    $("largest").textContent = info.largest;
    for (var k = 0; k < MAX_PANELS; k++) methodOptions($("method" + k), methods[k]);
    SPEEDS.forEach(function (s) {
      var o = document.createElement("option");
      o.value = s; o.textContent = s + "/s";
      if (s === 10) o.selected = true;
      $("speed").appendChild(o);
    });
    wire();
    return openAddress();
  });

  // What scripts (and the page test) can ask of the page.
  window.playground = {
    ready: ready,
    state: function () {
      return {setup: setup, methods: methods, clock: clock, total: total,
              panels: panels.map(function (p) { return {method: p.method, counts: counts(p),
                                                          final: {assignments: String(p.counts.assignments),
                                                                  comparisons: String(p.counts.comparisons)}}; })};
    },
    trace: function (setupAsked, method) {
      return ask({type: "trace", setup: setupAsked, methods: [method]}).then(function (a) {
        return a.error ? a : decode(a)[0];
      });
    },
    digests: function (cases) { return ask({type: "digest", cases: cases}); },
    // Types text into the box as a user would; the message beside it and the state after.
    type: function (text) {
      $("values").value = text;
      $("source-values").checked = true;
      return changed().then(function () {
        return {message: $("values-message").textContent, state: window.playground.state()};
      });
    },
    lineSeed: function (seed, line) {
      return ask({type: "lineSeed", seed: seed, line: line}).then(function (a) { return a.seed; });
    },
    go: go,
    record: function (seconds) {
      var blob = Recorder.start();
      setTimeout(function () { Recorder.stop(); }, seconds * 1000);
      return blob;
    },
    picture: function () { return Picture.draw().then(function (c) { return c.toDataURL("image/png"); }); }
  };
})();
