// The guided tour over the one panel shown: the player's own tour, its stops and questions
// found by the routine's rules in the trace of the playground's array. With several panels
// the tour, which follows one routine, is offered once one method is left.
var Tour = (function () {
  var tour = null, note = null;
  var page = {go: function (c, quiet) { go(c, quiet); }, now: function () { return clock; },
              speed: speed, pause: function () { if (playing) pause(); }, mark: followAddress};

  function clear() {
    if (tour) { tour.remove(); tour = null; }
    if (note) { note.remove(); note = null; }
  }

  // Called whenever the panels change: the tour built over the new one and opened at stop
  // `stop` when an address asks for it (0: the address has none); without one, as when the
  // array is changed, a tour under way goes on from the start of the new trace.
  function show(list, stop) {
    var going = tour && tour.active;
    clear();
    var root = $("panels");
    if (list.length === 1) tour = SortbenchPlayer.guide(list[0].view, page, root);
    if (tour) {
      if (stop || stop === undefined && going) tour.open(stop || 1);
      return;
    }
    note = document.createElement("p");
    note.id = "guide-off";
    note.className = "hint";
    var button = document.createElement("button");
    button.type = "button";
    button.disabled = true;
    button.textContent = "guided tour";
    note.appendChild(button);
    note.appendChild(document.createTextNode(list.length > 1 ?
      " The guided tour follows one routine: choose a single method to take it." :
      " This routine has no guided tour."));
    root.parentNode.insertBefore(note, root);
  }

  return {
    show: show,
    // The stop shown, for the address; 0 outside the tour.
    stop: function () { return tour && tour.active ? tour.stop : 0; },
    guide: function () { return tour; }
  };
})();
