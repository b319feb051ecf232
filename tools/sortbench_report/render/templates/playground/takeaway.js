// Taking it away: the traces' JSON, a PNG of the step, a WebM of the playback.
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
  // The columns the page shows its panels in at its width: the grid's tracks as laid out, or
  // where the page is not laid out (hidden), the columns it would take when wide.
  function pageColumns() {
    var tracks = getComputedStyle($("panels")).gridTemplateColumns || "";
    tracks = tracks.trim();
    var count = /^[0-9.]+px( [0-9.]+px)*$/.test(tracks) ? tracks.split(" ").length : 0;
    return Math.max(1, Math.min(panels.length, count || columnsFor(panels.length)));
  }
  // How the last picture was laid out: its columns and rows, the most lines of step text in
  // each row, and where it put each panel, {x, y, width, figureTop, figureHeight} in the
  // canvas's px.
  var last = {columns: 0, rows: 0, lines: [], boxes: []};
  // room: the lines of step text each row is to have room for at least (a film's, so that its
  // rows stay where they are as the texts change); without it, each row's longest.
  async function draw(room) {
    var width = 1280, pad = 16, titleH = 24, lineH = 20;
    var columns = pageColumns(), rows = Math.ceil(panels.length / columns);
    // One width for every panel, so that the figures, drawn from one width on the page, keep
    // one scale for the values.
    var cell = (width - pad * (columns + 1)) / columns;
    var images = await Promise.all(panels.map(function (p) { return image(p.view.svg); }));
    var g = canvas.getContext("2d");
    var heads = panels.map(function (p) {
      var s = counts(p);
      g.font = "bold 20px system-ui, sans-serif";
      var title = wrap(g, p.trace.methodLabel, cell);
      g.font = "16px system-ui, sans-serif";
      // Broken, when the largest counts the panel reaches would not fit, always at the same
      // place: a film's figures then stay where they are as the counts grow.
      var most = SortbenchPlayer.total(p.view);
      var steps = "assignments " + s.assignments + " + comparisons " + s.comparisons;
      var at = "= clock " + Math.min(clock, most) + " of " + total;
      var said = g.measureText("assignments " + most + " + comparisons " + most + " = clock " +
                               total + " of " + total).width <= cell ? [steps + " " + at] :
        wrap(g, steps, cell).concat(wrap(g, at, cell));
      return {title: title, counts: said};
    });
    var texts = panels.map(function (p) {
      return wrap(g, SortbenchPlayer.stepText(p.view), cell);
    });
    var figures = panels.map(function (p, k) { return cell * images[k].height / images[k].width; });
    // A row's figures start at one height, below the most lines any of its heads takes; the
    // row is as high as its highest panel: head, figure, then the step in words.
    var tops = [pad], headOf = [], lines = [];
    for (var r = 0; r < rows; r++) {
      var row = [];
      for (var k = r * columns; k < Math.min(panels.length, (r + 1) * columns); k++) row.push(k);
      headOf.push(extremes(row.map(function (k) {
        return 32 + titleH * heads[k].title.length + lineH * (heads[k].counts.length - 1);
      })).hi);
      lines.push(extremes(row.map(function (k) { return texts[k].length; })).hi);
      var least = room && room[r] || 0;
      tops.push(tops[r] + extremes(row.map(function (k) {
        return headOf[r] + figures[k] + pad + Math.max(texts[k].length, least) * lineH;
      })).hi + pad);
    }
    canvas.width = width;
    canvas.height = Math.ceil(tops[rows]);
    g = canvas.getContext("2d");
    g.fillStyle = "#ffffff";
    g.fillRect(0, 0, canvas.width, canvas.height);
    var boxes = panels.map(function (p, k) {
      var r = Math.floor(k / columns), x = pad + (k % columns) * (cell + pad), y = tops[r];
      var figureTop = y + headOf[r], line = y + 20;
      g.fillStyle = "#222";
      g.font = "bold 20px system-ui, sans-serif";
      heads[k].title.forEach(function (t, j) { g.fillText(t, x, line + j * titleH); });
      line += heads[k].title.length * titleH;
      g.font = "16px system-ui, sans-serif";
      heads[k].counts.forEach(function (t, j) { g.fillText(t, x, line + j * lineH); });
      g.drawImage(images[k], x, figureTop, cell, figures[k]);
      var below = figureTop + figures[k] + pad - 4;
      texts[k].forEach(function (t, j) { g.fillText(t, x, below + (j + 1) * lineH); });
      return {x: x, y: y, width: cell, figureTop: figureTop, figureHeight: figures[k]};
    });
    last = {columns: columns, rows: rows, lines: lines, boxes: boxes};
    return canvas;
  }
  return {draw: draw, layout: function () { return last; }};
})();

// A WebM file written here from encoded frames, so that each frame's time is the one the
// film gives it and none is lost to a busy machine: one video track (VP8) in clusters that
// each open on a key frame, times in milliseconds.
var WebM = (function () {
  function vint(n) {
    var len = 1;
    while (n >= Math.pow(2, 7 * len) - 1) len++;
    var out = new Uint8Array(len);
    for (var k = len - 1; k >= 0; k--) { out[k] = n % 256; n = Math.floor(n / 256); }
    out[0] |= 1 << (8 - len);
    return out;
  }
  function uint(n) {
    var bytes = [];
    do { bytes.unshift(n % 256); n = Math.floor(n / 256); } while (n > 0);
    return new Uint8Array(bytes);
  }
  function join(parts) {
    var size = 0;
    parts.forEach(function (p) { size += p.length; });
    var out = new Uint8Array(size), at = 0;
    parts.forEach(function (p) { out.set(p, at); at += p.length; });
    return out;
  }
  function id(hex) { return new Uint8Array(hex.match(/../g).map(function (b) { return parseInt(b, 16); })); }
  // An element: its id, its size, its body (bytes, a whole number, a string or a list of elements).
  function element(hex, body) {
    if (typeof body === "number") body = uint(body);
    else if (typeof body === "string") body = new TextEncoder().encode(body);
    else if (Array.isArray(body)) body = join(body);
    return join([id(hex), vint(body.length), body]);
  }
  function float(n) { var b = new DataView(new ArrayBuffer(8)); b.setFloat64(0, n); return new Uint8Array(b.buffer); }
  // frames: [{time (ms), key, data (Uint8Array)}] in order.
  function file(width, height, frames, duration) {
    var clusters = [], cluster = null;
    frames.forEach(function (f) {
      if (f.key || !cluster) { cluster = {time: f.time, blocks: []}; clusters.push(cluster); }
      var head = new Uint8Array(4);
      head[0] = 0x81;  // track 1
      new DataView(head.buffer).setInt16(1, f.time - cluster.time);
      head[3] = f.key ? 0x80 : 0;
      cluster.blocks.push(element("a3", join([head, f.data])));
    });
    return new Blob([
      element("1a45dfa3", [element("4286", 1), element("42f7", 1), element("42f2", 4),
                           element("42f3", 8), element("4282", "webm"), element("4287", 2),
                           element("4285", 2)]),
      element("18538067", [
        element("1549a966", [element("2ad7b1", 1000000), element("4d80", "sortbench"),
                             element("5741", "sortbench"), element("4489", float(duration))]),
        element("1654ae6b", [element("ae", [element("d7", 1), element("73c5", 1), element("83", 1),
                                            element("86", "V_VP8"),
                                            element("e0", [element("b0", width), element("ba", height)])])])
      ].concat(clusters.map(function (c) { return element("1f43b675", [element("e7", c.time)].concat(c.blocks)); })))
    ], {type: "video/webm"});
  }
  return {file: file};
})();

// A film of the playback drawn from the trace: from the clock shown to the end (or `steps`
// steps on), one frame per state the playback shows at the chosen speed: every step up to 60
// steps a second, above that 60 frames a second, each the steps played in its time. Encoded
// as fast as the machine goes, not in real time, so that a slow machine makes the same film.
var Recorder = (function () {
  var RATE = 60;  // frames a second at most
  var KEYS = 2;   // seconds between key frames: a new cluster each, well within its 32 s
  var running = null, cancelled = false;
  async function film(steps) {
    if (!window.VideoEncoder) throw new Error("this browser cannot encode video (no WebCodecs)");
    var v = speed(), rate = Math.min(v, RATE), from = clock >= total ? 0 : clock;
    var to = Math.min(total, steps === undefined ? total : from + steps);
    var frames = [], failure = null;
    go(from, true);
    await Picture.draw();
    // Room in each row for longer step texts than the first frame's.
    var room = Picture.layout().lines.map(function (n) { return n + 4; });
    var first = await Picture.draw(room);
    var width = first.width, height = first.height + first.height % 2;
    var video = document.createElement("canvas");
    video.width = width; video.height = height;
    var g = video.getContext("2d");
    var encoder = new VideoEncoder({
      output: function (chunk) {
        var data = new Uint8Array(chunk.byteLength);
        chunk.copyTo(data);
        frames.push({time: Math.round(chunk.timestamp / 1000), key: chunk.type === "key", data: data});
      },
      error: function (e) { failure = e; }
    });
    encoder.configure({codec: "vp8", width: width, height: height, framerate: rate,
                       bitrate: 2000000});
    var shown = from, k = 0;
    for (;;) {
      var picture = k === 0 ? first : await Picture.draw(room);
      g.fillStyle = "#ffffff"; g.fillRect(0, 0, width, height);
      g.drawImage(picture, 0, 0);
      var frame = new VideoFrame(video, {timestamp: Math.round(k * 1e6 / rate),
                                         duration: Math.round(1e6 / rate)});
      encoder.encode(frame, {keyFrame: k % Math.round(KEYS * rate) === 0});
      frame.close();
      if (failure) throw failure;
      // Kept from running far ahead of the encoder, which holds every frame it is given.
      while (encoder.encodeQueueSize > 4) await new Promise(function (r) { setTimeout(r, 5); });
      if (shown >= to || cancelled) break;
      k += 1;
      var next = Math.min(to, from + Math.floor(k * v / rate));
      while (next === shown) { k += 1; next = Math.min(to, from + Math.floor(k * v / rate)); }
      shown = next;
      go(shown, true);
      if (k % 10 === 0) $("record").textContent = "stop recording (" + Math.round(100 * (shown - from) / Math.max(to - from, 1)) + "%)";
    }
    await encoder.flush();
    encoder.close();
    if (failure) throw failure;
    go(shown);
    return WebM.file(width, height, frames, (k + 1) * 1000 / rate);
  }
  return {
    start: function (steps) {
      if (playing) pause();
      cancelled = false;
      $("record").textContent = "stop recording";
      running = film(steps).finally(function () {
        running = null;
        $("record").textContent = "record WebM";
      });
      running.catch(function (e) { showStatus("cannot record: " + (e && e.message || e)); });
      return running;
    },
    stop: function () { if (running) cancelled = true; return running; },
    recording: function () { return running !== null; }
  };
})();
