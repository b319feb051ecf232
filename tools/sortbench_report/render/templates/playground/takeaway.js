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
      tops.push(tops[r] + extremes(heights.slice(r * columns, (r + 1) * columns)).hi + pad);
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
