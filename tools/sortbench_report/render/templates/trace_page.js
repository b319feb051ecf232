// The trace page's controls: one clock for its panels, the keys, the address's step.
"use strict";
(function () {
  var DATA = JSON.parse(document.getElementById("traces").textContent);
  var container = document.getElementById("panels");
  var panels = DATA.traces.map(function (trace, k) {
    return SortbenchPlayer.create(container, trace, {id: "p" + k, routines: DATA.routines,
                                                    rules: DATA.rules, names: DATA.names});
  });
  var steps = panels.map(SortbenchPlayer.total).reduce(function (a, b) { return Math.max(a, b); }, 0);
  var scrubber = document.getElementById("scrubber");
  var stepOut = document.getElementById("step");
  var announce = document.getElementById("announce");
  scrubber.max = steps;
  document.getElementById("steps").textContent = steps;
  var now = 0, playing = false, carry = 0, last = 0, hashTimer = 0, sayTimer = 0, said = 0;
  var barStep = document.getElementById("bar-step");
  var playButton = document.getElementById("play");
  var speed = document.getElementById("speed");

  // The step read out at most twice a second, and not while playing.
  function say() {
    clearTimeout(sayTimer);
    if (playing) return;
    var wait = Math.max(0, said + 500 - Date.now());
    sayTimer = setTimeout(function () {
      said = Date.now();
      announce.textContent = "clock " + now + ". " + panels.map(function (p) {
        return (panels.length > 1 ? p.trace.methodLabel + ": " : "") + SortbenchPlayer.stepText(p);
      }).join(" ");
    }, wait);
  }

  function go(t, keepHash) {
    now = Math.max(0, Math.min(steps, Math.floor(t)));
    panels.forEach(function (p) { SortbenchPlayer.seek(p, now); SortbenchPlayer.render(p); });
    scrubber.value = now;
    stepOut.textContent = now;
    // The phone's bar: the clock and the step in words on one line, cut short where it must.
    barStep.textContent = now + " \u00b7 " + panels.map(function (p) {
      return (panels.length > 1 ? p.trace.methodLabel + ": " : "") +
        document.getElementById(p.id + "-rule-text").textContent;
    }).join(" \u00b7 ");
    say();
    if (!keepHash) {
      // Once the steps settle: the browser makes each address change a message to itself.
      clearTimeout(hashTimer);
      hashTimer = setTimeout(function () {
        try { history.replaceState(null, "", (guide && guide.address()) || "#step=" + now); } catch (err) { /* file: pages may refuse */ }
      }, 250);
    }
  }

  function frame(time) {
    if (!playing) return;
    var dt = last ? (time - last) / 1000 : 0;
    last = time;
    carry += dt * Number(speed.value);
    var whole = Math.floor(carry);
    carry -= whole;
    if (whole > 0) go(now + whole, true);
    if (now >= steps) { pause(); return; }
    requestAnimationFrame(frame);
  }

  function play() {
    if (now >= steps) go(0, true);
    playing = true; last = 0; carry = 0;
    playButton.textContent = "pause";
    requestAnimationFrame(frame);
  }

  function pause() {
    playing = false;
    playButton.textContent = "play";
    go(now);
  }

  function toggle() { if (playing) pause(); else play(); }
  function stepBy(d) { if (playing) pause(); go(now + d); }
  function faster(d) {
    speed.selectedIndex = Math.max(0, Math.min(speed.options.length - 1, speed.selectedIndex + d));
  }

  playButton.addEventListener("click", toggle);
  document.getElementById("back").addEventListener("click", function () { stepBy(-1); });
  document.getElementById("forward").addEventListener("click", function () { stepBy(1); });
  document.getElementById("first").addEventListener("click", function () { stepBy(-steps); });
  document.getElementById("last").addEventListener("click", function () { stepBy(steps); });
  scrubber.addEventListener("input", function () { if (playing) pause(); go(Number(scrubber.value)); });
  // Caught before any control sees them, so that a focused list or slider does not take the
  // arrows for itself.
  window.addEventListener("keydown", function (ev) {
    if (ev.altKey || ev.ctrlKey || ev.metaKey) return;
    var big = ev.shiftKey ? 100 : 1;
    switch (ev.key) {
      case " ": toggle(); break;
      case "ArrowRight": stepBy(big); break;
      case "ArrowLeft": stepBy(-big); break;
      case "Home": stepBy(-steps); break;
      case "End": stepBy(steps); break;
      case "+": case "=": faster(1); break;
      case "-": faster(-1); break;
      default: return;
    }
    ev.preventDefault();
    ev.stopPropagation();
  }, true);

  // The guided tour, for one routine's page: its stops are that trace's.
  var guide = panels.length === 1 ? SortbenchPlayer.guide(panels[0], {
    go: go, now: function () { return now; }, speed: function () { return Number(speed.value); },
    pause: function () { if (playing) pause(); }}, container) : null;

  function fromHash() {
    if (guide && guide.fromHash(location.hash)) return;
    var m = /(?:^#|&)step=(\d+)/.exec(location.hash);
    go(m ? Number(m[1]) : 0, true);
  }
  window.addEventListener("hashchange", fromHash);
  fromHash();
  // For scripts that drive the page: its panels and its clock.
  window.SortbenchPage = {panels: panels, go: go, steps: steps, guide: guide,
                         now: function () { return now; }};
})();
