// The buttons beside the picture (ESC, Mute, Fullscreen): shown once the program has loaded,
// hidden when the game cannot run and once it is over, when they could do nothing. A click
// leaves the focus where it was, so the space bar stays the game's; the keyboard reaches them
// with Tab (input.js).
function garvokButtons(input, mute, fullscreen, speaker, ending) {
  'use strict';
  const kActions = {
    esc: function () { input.pressEsc(); },
    mute: function () { mute.toggle(); },
    fullscreen: function () { fullscreen.toggle(); },
  };

  function wire(id, action) {
    const element = document.getElementById(id);
    element.addEventListener('mousedown', function (e) { e.preventDefault(); });
    element.addEventListener('click', function (e) {
      e.preventDefault();
      if (!ending.over()) {
        speaker.start();
        action();
      }
    });
  }

  // The recording's own controls (recording.js, watching.js, sharing.js) show with them.
  const kAlsoShown = ['save', 'share', 'open-label'];

  function show(shown) {
    for (const id of Object.keys(kActions).concat(kAlsoShown)) {
      document.getElementById(id).hidden = !shown;
    }
  }

  // The game is over: what stays is what still works (Save, Share, Watch a recording).
  function ended() {
    for (const id of Object.keys(kActions)) {
      document.getElementById(id).hidden = true;
    }
  }

  for (const id of Object.keys(kActions)) {
    wire(id, kActions[id]);
  }

  return {show: show, ended: ended};
}
