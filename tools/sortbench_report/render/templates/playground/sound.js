// Sound: a tone per counted step, its pitch following the value, off by default.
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
          var e = p.trace.events.at(p.countedAt[c - 1]);
          if (!e || (e.kind !== "assignment" && e.kind !== "comparison")) continue;
          var compared = e.kind === "comparison";
          var v = compared ? e.first.value : e.target.value;
          tone(v, p.lo, p.hi, compared, now + (c - a - 1) / perSecond, length);
        }
      });
    }
  };
})();
