// Waking the program. It sleeps in js_wait until `resolve` is called: at once for input, else
// when a timer set for its deadline has fired (a timer that fires a little early is set again
// for the rest). The program wakes once a deadline: its time is the deadline even when the
// timer was a millisecond late, so waiting closer would only keep the page busy. It resumes
// from a message (never straight from a timer), which keeps browsers from clamping its next
// timer as a nested one.
function garvokWaking(clock, input) {
  'use strict';
  let sleeper = null;
  let timer = null;
  let wakePosted = false;
  const channel = new MessageChannel();
  channel.port1.onmessage = function () {
    wakePosted = false;
    if (sleeper !== null) {
      const resolve = sleeper;
      sleeper = null;
      resolve();
    }
  };

  function wakeSoon() {
    if (timer !== null) {
      clearTimeout(timer);
      timer = null;
    }
    if (sleeper !== null && !wakePosted) {
      wakePosted = true;
      channel.port2.postMessage(0);
    }
  }

  function wakeAt(untilMs) {
    const remaining = untilMs - clock.now();
    if (remaining <= 0) {
      wakeSoon();
      return;
    }
    timer = setTimeout(function () {
      timer = null;
      if (!clock.held()) {
        wakeAt(untilMs);
      }
    }, Math.ceil(remaining));
  }

  function sleep(untilMs, resolve) {
    sleeper = resolve;
    if (input.waiting()) {
      wakeSoon();
      return;
    }
    if (clock.held() || untilMs < 0) {
      return;  // until an event, or until the page is shown again
    }
    wakeAt(untilMs);
  }

  input.onQueued(wakeSoon);

  return {sleep: sleep, wakeSoon: wakeSoon};
}
