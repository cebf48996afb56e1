// The page's clock: performance.now() from the page's start, held while the page is hidden, so
// that the game's time stands still and a player never loses a point unseen; and the time of
// day, which seeds the game's random generator.
function garvokClock() {
  'use strict';
  const origin = performance.now();
  let heldTotal = 0;  // ms the page has spent hidden
  let hiddenSince = document.hidden ? origin : null;

  function now() {
    const t = hiddenSince !== null ? hiddenSince : performance.now();
    return t - origin - heldTotal;
  }

  function timeOfDay() {
    const d = new Date();
    return ((d.getHours() * 60 + d.getMinutes()) * 60 + d.getSeconds()) * 1000 +
        d.getMilliseconds();
  }

  function held() {
    return hiddenSince !== null;
  }

  // The page is hidden: the clock stops where it is.
  function hold() {
    if (hiddenSince === null) {
      hiddenSince = performance.now();
    }
  }

  // The page shows again: the clock goes on from where it stopped.
  function release() {
    if (hiddenSince !== null) {
      heldTotal += performance.now() - hiddenSince;
      hiddenSince = null;
    }
  }

  return {now: now, timeOfDay: timeOfDay, held: held, hold: hold, release: release};
}
