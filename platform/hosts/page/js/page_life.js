// The page's life: hiding and showing it (the game's time, the sound and the keys held stop
// while it is hidden), the end of the program and the restart after it, the line of help for a
// touch screen, and the offline copy (service-worker.js, beside the page).
function garvokPageLife(clock, input, waking, speaker, picture, fullscreen, buttons, ending) {
  'use strict';
  function onVisibilityChange() {
    if (document.hidden) {
      clock.hold();
      input.releaseAll();
      speaker.pause();
      return;
    }
    clock.release();
    speaker.resume();
    picture.requestDraw();
    waking.wakeSoon();
  }

  function touchScreen() {
    return matchMedia('(pointer: coarse)').matches;
  }

  // The end of the program: the canvas keeps its last screen; a key or a press of the pointer
  // after it reloads the page, which starts the game afresh (a fresh time of day for the random
  // generator). The press that ended it does not: its release and click come after.
  // A recording watched to its stop line ends the same way.
  function programEnded(status, recordingOver) {
    if (!ending.markEnded()) {
      return;
    }
    speaker.close();
    buttons.ended();
    fullscreen.hideHint();
    const touch = touchScreen();
    document.getElementById('ended').textContent = recordingOver
        ? (touch ? 'The recording has ended. Tap to start the game.'
                 : 'The recording has ended. Press a key or click to start the game.')
        : (touch ? 'The game has ended. Tap to start it again.'
                 : 'The game has ended. Press a key or click to start it again.');
    document.body.classList.add('ended');
  }

  document.addEventListener('visibilitychange', onVisibilityChange);
  // The page's own controls (Save, Share, Watch a recording) still work after the end.
  document.addEventListener('pointerdown', function (e) {
    const onControl = e.target instanceof Element && e.target.closest('button, input, label');
    if (ending.ended() && !onControl) {
      ending.restart(e);
    }
  }, true);
  // Once the page has loaded; a page opened from the disk has none.
  if ('serviceWorker' in navigator && location.protocol !== 'file:') {
    window.addEventListener('load', function () {
      navigator.serviceWorker.register('service-worker.js').catch(function () {});
    });
  }
  if (touchScreen()) {
    document.getElementById('help').textContent =
        'Tap the picture to start a match and to change lanes; the ESC button ends it.';
  }

  return {programEnded: programEnded};
}
