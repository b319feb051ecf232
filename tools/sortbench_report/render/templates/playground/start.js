// Starting: the module loaded in the worker, the controls filled from its tables.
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
  $("most-events").textContent = info.mostEvents >= 1e6 ? info.mostEvents / 1e6 + " million" :
    String(info.mostEvents);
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
  // The trace as the page plays it, its events as a list of the JSON's objects.
  trace: function (setupAsked, method) {
    return ask({type: "trace", setup: setupAsked, methods: [method]}).then(function (a) {
      if (a.error) return a;
      var trace = decode(a)[0], events = [];
      trace.events.forEach(function (e) { events.push(e); });
      trace.events = events;
      return trace;
    });
  },
  // The program's JSON of one trace, as the save button writes it.
  json: function (setupAsked, method) {
    return ask({type: "json", setup: setupAsked, method: method}).then(function (a) {
      return a.error ? a : new TextDecoder().decode(a.bytes);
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
  // The guided tour over the one panel shown (null with several): the player's.
  guide: function () { return Tour.guide(); },
  // The grid's set-up, clock and cells ({method, arrangement, clock, total, counts, view}).
  grid: function () { return Grid.state(); },
  // The film of `steps` steps from the clock shown (all to the end without): a Blob.
  record: function (steps) { return Recorder.start(steps); },
  picture: function () { return Picture.draw().then(function (c) { return c.toDataURL("image/png"); }); },
  // The last picture's columns, rows and each panel's box in it.
  pictureLayout: function () { return Picture.layout(); }
};
