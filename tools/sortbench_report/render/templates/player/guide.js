// The guided tour: a few stops a lecturer talks through, found in the trace by the rules in the
// routine's descriptor ("guide"), so that any trace of the routine has them. A stop is
//
//   {"at": {"kind": k, "rule": r, "when": condition}, "say": phrase}   the first event after
//        the previous stop's with that kind and rule where the condition holds (the words
//        module's form, read after the event with the step's values, n and cursor)
//   {"at": "end", "say": phrase}                                        the sorted array
//
// with "ask": {"click": [operand, ...], "question": phrase} for a question: the page stands
// one step before, the student picks the bars of those operands' positions, with the mouse or
// by typing their positions, and the step is played and checked against the trace.

function guideVars(p, s, e) {
  return Object.assign(words(p, s, e), {n: p.n, cursor: s.cursors});
}

function matches(want, p, s, e) {
  if (want.kind && e.kind !== want.kind) return false;
  if (want.rule && e.rule !== want.rule) return false;
  return want.when === undefined || holdsIn(guideVars(p, s, e), want.when);
}

// The stops of panel p's trace: [{plan, index, clock, text, question}], the clock at which
// each is shown. Scanned once, on a state of its own: the panel's is put back untouched. The
// words are said from the state right after the stop's event: at the clock a structure event
// is shown at, a later one may have replaced it.
function stopsOf(p) {
  if (p.stops) return p.stops;
  var plan = p.routine.guide || [], out = [], k = 0;
  var keep = p.state, s = freshState(p), from = 0, seen = 0;
  try {
    for (; k < plan.length && plan[k].at !== "end"; k++) {
      // A stop the trace does not hold is left out; the search for the next goes on from the
      // last stop found.
      var trial = copyState(s), count = seen, found = -1, e = null;
      p.state = trial;  // the words name scratch places by the state's merge
      for (var i = from; i < p.events.length; i++) {
        e = p.events.at(i);
        apply(p, trial, e, i);
        if (counted(e)) count++;
        if (matches(plan[k].at, p, trial, e)) { found = i; break; }
      }
      // A question is asked about a counted step; a structure event is shown with the first
      // step it leads to.
      if (found < 0 || (plan[k].ask && !counted(e))) continue;
      var vars = guideVars(p, trial, e);
      out.push({plan: plan[k], index: found,
                clock: counted(e) ? count : Math.min(count + 1, p.total),
                text: say(vars, plan[k].say),
                question: plan[k].ask ? say(vars, plan[k].ask.question) : ""});
      s = trial; from = found + 1; seen = count;
    }
  } finally {
    p.state = keep;
    p.dirtyAll = true;
    p.dirtyBars.clear(); p.dirtyAux.clear();
  }
  if (k < plan.length) out.push({plan: plan[k], index: p.events.length, clock: p.total, text: null});
  p.stops = out;
  return out;
}

// Where a click on the figure falls: the row and the position under it.
function pointAt(p, ev) {
  var box = p.svg.getBoundingClientRect();
  var x = (ev.clientX - box.left) * p.W / box.width, y = (ev.clientY - box.top) * p.svgHeight / box.height;
  var k = Math.floor(x / p.bw);
  if (k < 0 || k >= p.n) return null;
  for (var r = 0; r < p.rows.length; r++) {
    if (y <= p.rows[r].base + MARK + TICK || r === p.rows.length - 1) return {row: r, k: k};
  }
  return null;
}

function spotName(p, spot) {
  return (spot.row ? p.routine.row.name + " under position " : "position ") + spot.k;
}

function listed(names) {
  return names.length < 2 ? names.join("") :
    names.slice(0, -1).join(", ") + " and " + names[names.length - 1];
}

// A key meant for a box being typed in, which keeps its keys.
function typedIn(ev) {
  var t = ev.target, tag = t && t.tagName;
  return Boolean(t && (t.isContentEditable || tag === "TEXTAREA" ||
                       tag === "INPUT" && /^(text|number|search)$/.test(t.type)));
}

// The tour over panel p of a page: page.go(clock, keepHash) moves the page's clock, page.now()
// reads it, page.speed() is the chosen steps per second and page.pause() stops its playing;
// page.mark(), when the page has one, writes the tour's stop into an address of its own
// (without, the address is the stop alone).
function guide(p, page, before) {
  if (!(p.routine.guide || []).length) return null;  // a routine of one's own has no tour
  // Found when the tour is first opened: a long trace's page shows its first frame first.
  var stops = null;
  var g = {stops: function () { return stops || (stops = stopsOf(p)); },
           active: false, stop: 0, asking: null, picks: [], timer: 0,
           typed: "", row: 0};
  var box = el("section", {id: "guide", "class": "guide", "aria-label": "guided tour"});
  before.parentNode.insertBefore(box, before);
  var start = el("button", {id: "guide-start", type: "button"}, box);
  start.textContent = "guided tour";
  var body = el("div", {"class": "guide-body", hidden: ""}, box);
  var where = el("p", {id: "guide-where", "class": "guide-where"}, body);
  var question = el("p", {id: "guide-question", "class": "guide-question", "aria-live": "polite"}, body);
  var verdict = el("p", {id: "guide-verdict", "class": "guide-verdict", "aria-live": "polite"}, body);
  var typedLine = el("p", {id: "guide-typed", "class": "guide-typed", "aria-live": "polite",
                           hidden: ""}, body);
  var text = el("p", {id: "guide-text", "class": "guide-text", "aria-live": "polite"}, body);
  var buttons = el("div", {"class": "guide-buttons"}, body);
  function button(id, label, title, act) {
    var b = el("button", {id: id, type: "button", title: title}, buttons);
    b.textContent = label;
    b.addEventListener("click", act);
    return b;
  }
  var prev = button("guide-prev", "\u25C0 previous stop", "previous stop (Page Up)", function () { open(g.stop - 1); });
  var next = button("guide-next", "next stop \u25B6", "next stop (Page Down)", function () { open(g.stop + 1, true); });
  var reveal = button("guide-reveal", "show the answer", "play the step without answering", function () { answer(null); });
  button("guide-leave", "leave the tour", "back to the plain player", leave);
  start.addEventListener("click", function () { open(1); });

  function address() { return "#guide=" + g.stop; }
  function mark() {
    if (page.mark) { page.mark(); return; }
    try { history.replaceState(null, "", address()); } catch (err) { /* file: pages may refuse */ }
  }

  // While a question waits the code's position names are hidden: they would give it away.
  function asking(q) {
    g.asking = q;
    p.svg.classList.toggle("asking", Boolean(q));
    g.typed = ""; g.row = 0;
    showTyped("");
  }

  // The keyboard's way to a bar: the position typed so far, outlined over its row, which
  // Enter picks. Drawn over the whole row, so that a bar with nothing stored yet shows it too.
  var ring = null;
  function placeRing() {
    var k = g.typed === "" ? -1 : Number(g.typed);
    if (!ring) ring = svgEl("rect", {"class": "guide-ring", visibility: "hidden"}, p.svg);
    if (k >= 0 && k < p.n) {
      var row = p.rows[g.row];
      ring.setAttribute("x", (k * p.bw + 1).toFixed(2));
      ring.setAttribute("width", Math.max(p.bw - 2, 2).toFixed(2));
      ring.setAttribute("y", row.base - H);
      ring.setAttribute("height", H + MARK);
      ring.setAttribute("visibility", "visible");
    } else ring.setAttribute("visibility", "hidden");
  }
  // The bars move with the figure's width: the outline goes with them.
  p.laidOut = placeRing;
  function showTyped(said) {
    var k = g.typed === "" ? -1 : Number(g.typed);
    placeRing();
    if (g.typed !== "") {
      said = k < p.n ? "typed: " + spotName(p, {row: g.row, k: k}) + ", Enter picks it" :
        "typed: " + g.typed + ", but the positions run from 0 to " + (p.n - 1);
    }
    typedLine.textContent = said;
    typedLine.hidden = !said;
  }

  function unpick() {
    g.picks.forEach(function (spot) { p.rows[spot.row].bars[spot.k].classList.remove("picked"); });
    g.picks = [];
  }

  // A pick taken, or taken back when made before; the last one the question wants answers it.
  function pick(spot) {
    var was = g.picks.findIndex(function (s) { return key(s) === key(spot); });
    if (was >= 0) {
      g.picks.splice(was, 1);
      p.rows[spot.row].bars[spot.k].classList.remove("picked");
      return "taken back: " + spotName(p, spot);
    }
    g.picks.push(spot);
    p.rows[spot.row].bars[spot.k].classList.add("picked");
    if (g.picks.length === g.asking.spots.length) { answer(g.picks.slice()); return ""; }
    return "picked: " + spotName(p, spot) + "; " + (g.asking.spots.length - g.picks.length) +
      " more to pick";
  }

  // Plays the page's clock to target at the chosen speed, though in at most 3 s; a clock
  // moved by anyone else ends the journey where it is.
  function travel(target, then) {
    cancelAnimationFrame(g.timer);
    var from = page.now();
    if (target <= from || !then.play) { page.go(target, true); then(); return; }
    var rate = Math.max(page.speed(), (target - from) / 3), began = 0, shown = from;
    function frame(time) {
      if (page.now() !== shown) return;
      if (!began) began = time;
      shown = Math.min(target, from + Math.floor((time - began) / 1000 * rate));
      page.go(shown, true);
      if (shown < target) g.timer = requestAnimationFrame(frame); else then();
    }
    g.timer = requestAnimationFrame(frame);
  }

  function open(n, play) {
    g.stops();
    if (!stops.length) return;
    n = Math.max(1, Math.min(stops.length, n));
    page.pause();
    unpick();
    g.active = true; g.stop = n; asking(null);
    start.hidden = true; body.hidden = false;
    box.classList.add("on");
    var stop = stops[n - 1], ask = stop.plan.ask;
    where.textContent = "guided tour, stop " + n + " of " + stops.length;
    prev.disabled = n === 1; next.disabled = n === stops.length;
    question.textContent = ""; verdict.textContent = ""; verdict.removeAttribute("data-right");
    text.textContent = "";
    reveal.hidden = true;
    mark();
    var arrive = function () {
      if (g.stop !== n) return;
      if (!ask) { explain(stop); return; }
      var e = p.events.at(stop.index);
      var spots = ask.click.map(function (name) { return e[name] && locate(p, p.state, e[name]); })
        .filter(Boolean).map(function (at) { return {row: at.row === p.rows[0] ? 0 : 1, k: at.k}; });
      if (!spots.length) { page.go(stop.clock, true); explain(stop); return; }
      asking({stop: stop, spots: spots});
      reveal.hidden = false;
      // The keyboard's way said with the question, since nothing else on the page shows it.
      question.textContent = stop.question + " Click " +
        (spots.length === 1 ? "its bar, or type its position and press Enter." :
         "their " + spots.length + " bars, or type each position and press Enter.") +
        (p.rows.length > 1 ? " \u2193 and \u2191 move the typing between the array and the " +
         p.routine.row.name + " row." : "");
    };
    arrive.play = play;
    travel(ask ? stop.clock - 1 : stop.clock, arrive);
  }

  function explain(stop) {
    text.textContent = stop.text !== null ? stop.text : say(guideVars(p, p.state, null), stop.plan.say);
  }

  function key(spot) { return spot.row + ":" + spot.k; }

  // Checks the picks against the trace, plays the step and says what it was.
  function answer(picks) {
    var q = g.asking;
    if (!q) return;
    asking(null);
    reveal.hidden = true;
    page.go(q.stop.clock, true);
    var right = picks && picks.map(key).sort().join() === q.spots.map(key).sort().join();
    var truth = listed(q.spots.map(function (spot) { return spotName(p, spot); }));
    if (!picks) verdict.textContent = "The answer: " + truth + ".";
    else if (right) verdict.textContent = "Right: " + truth + ".";
    else verdict.textContent = "Not this time: you picked " +
      listed(picks.map(function (spot) { return spotName(p, spot); })) + "; the step uses " + truth + ".";
    verdict.setAttribute("data-right", picks ? String(right) : "");
    explain(q.stop);
  }

  p.svg.addEventListener("click", function (ev) {
    if (!g.asking) return;
    var spot = pointAt(p, ev);
    if (!spot) return;
    g.typed = "";
    showTyped(pick(spot));
  });

  // While a question waits: digits type a position, Enter picks it, Backspace and Escape
  // take typing back, and the up and down arrows move it between the rows. The page's keys
  // for playing, caught before these, stay what they are.
  function answerKey(ev) {
    if (/^[0-9]$/.test(ev.key)) {
      if (g.typed.length < 6) g.typed = g.typed === "0" ? ev.key : g.typed + ev.key;
      showTyped("");
    } else if (ev.key === "Enter" && g.typed !== "") {
      // A position past the end stays typed, with the range said, to be corrected.
      var k = Number(g.typed);
      if (k < p.n) { g.typed = ""; showTyped(pick({row: g.row, k: k})); } else showTyped("");
    } else if ((ev.key === "Backspace" || ev.key === "Escape") && g.typed !== "") {
      g.typed = ev.key === "Escape" ? "" : g.typed.slice(0, -1);
      showTyped("");
    } else if ((ev.key === "ArrowDown" || ev.key === "ArrowUp") && p.rows.length > 1) {
      g.row = ev.key === "ArrowDown" ? 1 : 0;
      showTyped(g.typed === "" ? "typing into the " +
                (g.row ? p.routine.row.name + " row" : "array") : "");
    } else return false;
    return true;
  }

  // A presenter's clicker sends Page Down and Page Up.
  function onKey(ev) {
    if (!g.active || ev.altKey || ev.ctrlKey || ev.metaKey || typedIn(ev)) return;
    if (ev.key === "PageDown") open(g.stop + 1, true);
    else if (ev.key === "PageUp") open(g.stop - 1);
    else if (!g.asking || !answerKey(ev)) return;
    ev.preventDefault();
  }
  window.addEventListener("keydown", onKey);

  // The tour taken off the page, when the page puts its panel away or keeps it beside others:
  // a kept panel must not go on asking, with picks shown and clicks that answer.
  function remove() {
    cancelAnimationFrame(g.timer);
    window.removeEventListener("keydown", onKey);
    unpick();
    asking(null);
    box.remove();
    if (ring) ring.remove();
    p.laidOut = null;
    g.active = false;
  }

  function leave() {
    cancelAnimationFrame(g.timer);
    unpick();
    g.active = false; asking(null);
    start.hidden = false; body.hidden = true;
    box.classList.remove("on");
    page.go(page.now());
  }

  // #guide=N opens stop N; any other address leaves the tour.
  function fromHash(hash) {
    var m = /(?:^#|&)guide=(\d+)/.exec(hash);
    if (m && g.stops().length) { open(Number(m[1])); return true; }
    if (g.active) leave();
    return false;
  }

  g.open = open; g.answer = answer; g.leave = leave; g.fromHash = fromHash; g.remove = remove;
  g.address = function () { return g.active ? address() : null; };
  return g;
}

SortbenchPlayer.guide = guide;
