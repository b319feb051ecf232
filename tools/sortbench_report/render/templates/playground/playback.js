// Playback on one clock.
function speed() { return Number($("speed").value); }
function frame(time) {
  if (!playing) return;
  var dt = lastFrame ? (time - lastFrame) / 1000 : 0;
  lastFrame = time;
  carry += dt * speed();
  var whole = Math.floor(carry);
  carry -= whole;
  if (whole > 0) go(clock + whole, true);
  if (clock >= total) { pause(); return; }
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
function faster(d) {
  var list = $("speed");
  list.selectedIndex = Math.max(0, Math.min(list.options.length - 1, list.selectedIndex + d));
  followAddress();
}
