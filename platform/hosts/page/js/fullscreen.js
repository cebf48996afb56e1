// Fullscreen, by the Fullscreen button or Alt+Enter. In fullscreen ESC is the game's where the
// browser lets the page lock it (Keyboard Lock; holding it still leaves fullscreen); elsewhere a
// line beside the picture says that it leaves fullscreen first.
function garvokFullscreen() {
  'use strict';
  const stage = document.getElementById('stage');
  const escHint = document.getElementById('esc-hint');

  function toggle() {
    if (document.fullscreenElement) {
      document.exitFullscreen().catch(function () {});
    } else if (stage.requestFullscreen) {
      stage.requestFullscreen().then(takeEscape).catch(function () {});
    }
  }

  function takeEscape() {
    const keyboard = navigator.keyboard;
    if (keyboard && typeof keyboard.lock === 'function') {
      keyboard.lock(['Escape']).catch(function () {
        escHint.hidden = !document.fullscreenElement;
      });
    } else {
      escHint.hidden = false;
    }
  }

  function onFullscreenChange() {
    if (!document.fullscreenElement) {
      escHint.hidden = true;
      if (navigator.keyboard && typeof navigator.keyboard.unlock === 'function') {
        navigator.keyboard.unlock();
      }
    }
  }

  document.addEventListener('fullscreenchange', onFullscreenChange);

  return {
    toggle: toggle,
    hideHint: function () { escHint.hidden = true; },
  };
}
