// The page's clock: performance.now() from the page's start, held while the page is hidden, so
// that the game's time stands still and a player never loses a point unseen, and while a
// recording being watched is paused; and the time of day, which seeds the game's random
// generator.
function garvokClock() {
  'use strict';
  const origin = performance.now();
  let heldTotal = 0;  // ms the clock has spent held
  let heldSince = null;
  const holds = new Set();  // why it is held: 'hidden', 'paused'

  function now() {
    const t = heldSince !== null ? heldSince : performance.now();
    return t - origin - heldTotal;
  }

  function timeOfDay() {
    const d = new Date();
    return ((d.getHours() * 60 + d.getMinutes()) * 60 + d.getSeconds()) * 1000 +
        d.getMilliseconds();
  }

  function held() {
    return heldSince !== null;
  }

  // The clock stops where it is, for this reason (the page hidden by default), or back at the
  // reading `at` where that is earlier: a recording paused where the program's time stood when
  // the key came, which the clock may have passed since.
  function hold(reason, at) {
    holds.add(reason || 'hidden');
    if (heldSince === null) {
      heldSince = performance.now();
    }
    if (at !== undefined && at < now()) {
      heldSince = origin + heldTotal + at;
    }
  }

  // The reason is gone: the clock goes on from where it stopped once no other holds it.
  function release(reason) {
    holds.delete(reason || 'hidden');
    if (heldSince !== null && holds.size === 0) {
      heldTotal += performance.now() - heldSince;
      heldSince = null;
    }
  }

  if (document.hidden) {
    hold('hidden');
  }

  return {
    now: now,
    timeOfDay: timeOfDay,
    held: held,
    hidden: function () { return holds.has('hidden'); },
    hold: hold,
    release: release,
  };
}
