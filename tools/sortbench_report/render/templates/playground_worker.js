// The playground's worker: it holds the WebAssembly build of the traced sorting forms, makes the
// arrays and traces them, so that the page stays responsive while a large array is traced.
"use strict";
var sb = null, session = 0, compiled = null;
// The events the panels shown at once may hold in all: each takes some 50 bytes in the page
// (its packed words, the clock's tables), so four quadratic traces of 4096 elements would take
// a tab's memory. Past it the page says so instead of tracing on.
var MOST_EVENTS = 10000000;

function text(pointer) {
  var bytes = new Uint8Array(sb.memory.buffer);
  var end = pointer;
  while (bytes[end] !== 0) end++;
  return new TextDecoder().decode(bytes.subarray(pointer, end));
}

// The names numbered 0, 1, ... until name(k) gives none.
function names(name) {
  var out = [];
  for (var k = 0; name(k); k++) out.push(text(name(k)));
  return out;
}

function table(count, code, label) {
  var rows = [];
  for (var k = 0; k < count(); k++) {
    rows.push({code: text(code(k)), label: text(label(k)).replace(/;$/, "")});
  }
  return rows;
}

function start(bytes) {
  compiled = new WebAssembly.Module(bytes);
  return instantiate(compiled);
}

function instantiate(module) {
  // The module asks the system for nothing it needs here (it writes to memory streams only):
  // every call it imports answers "not supported".
  var imports = {};
  WebAssembly.Module.imports(module).forEach(function (entry) {
    if (entry.kind !== "function") return;
    (imports[entry.module] = imports[entry.module] || {})[entry.name] = function () { return 52; };
  });
  sb = new WebAssembly.Instance(module, imports).exports;
  sb._initialize();
  session = sb.sb_open();
  return {
    largest: sb.sb_largest(),
    methods: table(sb.sb_method_count, sb.sb_method_code, sb.sb_method_label),
    arrangements: table(sb.sb_arrangement_count, sb.sb_arrangement_code, sb.sb_arrangement_label),
    mostEvents: MOST_EVENTS,
    names: {kinds: names(sb.sb_kind_name), places: names(sb.sb_place_name),
            rules: names(sb.sb_rule_name), operators: names(sb.sb_operator_name),
            words: sb.sb_event_words()}
  };
}

function indexOf(rows, code) {
  for (var k = 0; k < rows.length; k++) if (rows[k].code === code) return k;
  return -1;
}

var tables = null;

// Makes the array a set-up asks for in the session; its values, or null.
function makeArray(setup) {
  var at;
  if (setup.values) {
    at = sb.sb_values(session, setup.values.length);
    if (!at) return null;
    // A fresh view: the call may have grown the memory, which detaches older views.
    new Int32Array(sb.memory.buffer, at, setup.values.length).set(setup.values);
    return setup.values.slice();
  }
  at = sb.sb_generate(session, indexOf(tables.arrangements, setup.arrangement), setup.size,
                      setup.seed >>> 0);
  if (!at) return null;
  return Array.from(new Int32Array(sb.memory.buffer, at, setup.size));
}

// The trace of the session's array by method code, as the bytes sortbench-trace writes.
function traceBytes(method) {
  var length = sb.sb_trace(session, indexOf(tables.methods, method));
  if (length < 0) return null;
  return new Uint8Array(sb.memory.buffer, sb.sb_json(session), length);
}

// The trace of the session's array by method code for playing: the JSON without its events and
// the events packed, copied out of the module's memory (only their count past room events);
// null when storage runs out.
function tracePacked(method, room) {
  var count = sb.sb_trace_packed(session, indexOf(tables.methods, method));
  if (count < 0) return null;
  if (count > room) { sb.sb_drop(session); return {events: count}; }
  var head = new TextDecoder().decode(new Uint8Array(sb.memory.buffer, sb.sb_json(session),
                                                     sb.sb_json_length(session)));
  var words = new Int32Array(sb.memory.buffer, sb.sb_events(session),
                             count * sb.sb_event_words()).slice();
  var out = {method: method, head: head, words: words.buffer, events: count,
             assignments: sb.sb_assignments(session), comparisons: sb.sb_comparisons(session)};
  sb.sb_drop(session);
  return out;
}

function millions(count) {
  return count >= 1e6 ? Math.round(count / 1e5) / 10 + " million" : String(count);
}

function hex(buffer) {
  return Array.from(new Uint8Array(buffer), function (b) {
    return (b < 16 ? "0" : "") + b.toString(16);
  }).join("");
}

async function handle(request) {
  switch (request.type) {
    case "start":
      tables = start(request.bytes);
      return tables;
    case "trace": {
      var input = makeArray(request.setup);
      if (!input) return {error: "not enough memory for this array"};
      var traces = [], events = 0;
      for (var k = 0; k < request.methods.length; k++) {
        var one = tracePacked(request.methods[k], MOST_EVENTS - events);
        if (!one) return {error: "not enough memory to trace " + request.methods[k]};
        events += one.events;
        if (events > MOST_EVENTS) {
          return {error: (k ? "these " + (k + 1) + " traces hold " : "the trace of " +
                          request.methods[k] + " holds ") + millions(events) +
                         " events, more than the " + millions(MOST_EVENTS) +
                         " the page plays at once: choose fewer methods or a shorter array"};
        }
        traces.push(one);
      }
      var answer = {input: input, traces: traces};
      answer.transfer = traces.map(function (t) { return t.words; });
      return answer;
    }
    case "json": {
      // The program's JSON of one trace, to save: as bytes, as it may be longer than a string.
      if (!makeArray(request.setup)) return {error: "not enough memory for this array"};
      var json = traceBytes(request.method);
      if (!json) return {error: "not enough memory to write the trace of " + request.method};
      var copy = json.slice();
      sb.sb_drop(session);
      return {bytes: copy.buffer, transfer: [copy.buffer]};
    }
    case "digest": {
      // SHA-256 of each trace's JSON, for checking many traces against the program at once.
      var out = [];
      for (var c = 0; c < request.cases.length; c++) {
        var one = request.cases[c];
        if (!makeArray(one.setup)) return {error: "not enough memory"};
        var data = traceBytes(one.method);
        if (!data) return {error: "not enough memory"};
        out.push(hex(await crypto.subtle.digest("SHA-256", data.slice())));
      }
      return {digests: out};
    }
    case "lineSeed":
      return {seed: sb.sb_line_seed(request.seed >>> 0, request.line) >>> 0};
  }
  return {error: "unknown request " + request.type};
}

self.onmessage = function (event) {
  var request = event.data;
  handle(request).then(function (answer) {
    answer.id = request.id;
    var transfer = answer.transfer || [];
    delete answer.transfer;
    self.postMessage(answer, transfer);
  }, function (error) {
    // A trap (running out of memory, say) may leave the module's memory half-written: the
    // next request gets a fresh instance.
    if (compiled) instantiate(compiled);
    self.postMessage({id: request.id, error: String(error && error.message || error)});
  });
};
