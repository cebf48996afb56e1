// The end of the program as the page knows it: ended (the game over, or a recording watched to
// its stop line) or failed (the game cannot run); the first of the two is the one that holds.
// And the page started afresh after it. The parts that act on the end (page_life.js,
// failure.js) mark it here; the others only ask.
function garvokEnding() {
  'use strict';
  let ended = false;
  let failed = false;

  // The page's own game: a link that watched a recording does not watch it again.
  function restart(e) {
    e.preventDefault();
    history.replaceState(null, '', location.pathname + location.search);
    location.reload();
  }

  return {
    // Each says whether it took: not after a failure, nor a failure after either.
    markEnded: function () {
      if (failed) {
        return false;
      }
      ended = true;
      return true;
    },
    markFailed: function () {
      if (failed || ended) {
        return false;
      }
      failed = true;
      return true;
    },
    ended: function () { return ended; },
    failed: function () { return failed; },
    over: function () { return ended || failed; },
    restart: restart,
  };
}
