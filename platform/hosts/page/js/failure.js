// When the game cannot run: a message in place of the picture that says what failed and what to
// do; the buttons, which could do nothing, are hidden and the sound is closed. The first problem
// is the one told. The page's only scripts are the game's: an error that reaches the page, or
// Emscripten's abort, stopped it.
function garvokFailure(speaker, picture, fullscreen, buttons, ending) {
  'use strict';
  function fail(message) {
    if (!ending.markFailed()) {
      return;
    }
    speaker.close();
    document.getElementById('loading').hidden = true;
    const problem = document.getElementById('problem');
    problem.textContent = message;
    problem.hidden = false;
    picture.hide();
    fullscreen.hideHint();
    buttons.show(false);
  }

  function describe(error) {
    if (typeof error === 'number') {
      return 'an uncaught C++ exception';
    }
    const text = error instanceof Error ? error.name + ': ' + error.message : String(error);
    return text.length > 160 ? text.slice(0, 157) + '...' : text || 'no reason given';
  }

  function stopped(error) {
    return 'The game stopped on an error (' + describe(error) + '). Reload the page to start ' +
        'it again.';
  }

  // Emscripten aborts before loading anything when the browser has no WebAssembly.
  Module['onAbort'] = function (what) {
    fail(typeof WebAssembly !== 'object'
         ? 'This browser cannot run the game: it has no WebAssembly, or it is turned off. ' +
           'Open the page in a current Chromium, Firefox or Safari.'
         : stopped(what || 'the program aborted'));
  };
  window.addEventListener('error', function (e) { fail(stopped(e.error || e.message)); });
  window.addEventListener('unhandledrejection', function (e) { fail(stopped(e.reason)); });

  return {
    fail: fail,
    describe: describe,
    stopped: stopped,
  };
}
