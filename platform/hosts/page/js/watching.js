// Watching a recording in the page: one chosen with input#open or dropped on the page, or a
// link's (links.js, sharing.js), handed to the program, which plays it or refuses it with the
// reader's message (the page goes on as it was). While it plays, the page shows that it does, its time
// and speed, a timeline (input#timeline) that goes to any moment of it, and buttons for what
// the keys do (pause, slower, faster, take over, stop); the pause holds the clock and the sound.
function garvokWatching(clock, input, speaker, recording, links, failure, ending) {
  'use strict';
  // The largest recording the page takes, well within the program's memory: hours of play
  // (ten minutes of a match take about 10 kB).
  const kLargest = 4 << 20;
  let pending = null;   // the recording for the program's next poll
  let handedOver = false;  // the program has taken a recording since the session began
  let seekTo = 0;       // the moment asked for, in ms
  let dragging = false;
  let paused = false;
  const shown = {watching: false, driving: false, text: '', time: 0, length: 0};
  const panel = document.getElementById('watching');
  const line = document.getElementById('watch-status');
  const timeline = document.getElementById('timeline');
  const sound = document.getElementById('watch-sound');
  const problem = document.getElementById('watch-problem');
  const pauseButton = document.getElementById('watch-pause');

  function refuse(message) {
    problem.textContent = 'This recording cannot be played: ' + message;
    problem.hidden = false;
  }

  function tooLarge() {
    refuse('it is larger than ' + (kLargest >> 20) + ' MB');
  }

  function watch(bytes) {
    if (bytes.length > kLargest) {
      tooLarge();
      return;
    }
    problem.hidden = true;
    if (ending.ended()) {
      // The program is over: the page starts again with the recording as its link.
      // Where no link can be made, the page says why and stays as it is.
      links.linkOf(bytes).then(function (link) {
        history.replaceState(null, '', link);
        location.reload();
      }).catch(function (error) {
        refuse(error instanceof Error ? error.message : failure.describe(error));
      });
      return;
    }
    pending = bytes;
    input.requestWatch();
  }

  function watchFile(file) {
    if (file && file.size > kLargest) {
      tooLarge();
    } else if (file) {
      file.arrayBuffer().then(function (buffer) { watch(new Uint8Array(buffer)); },
                              function (error) { refuse(failure.describe(error)); });
    }
  }

  function watchLength() {
    return pending === null ? 0 : pending.length;
  }

  function watchCopy(into) {
    if (pending !== null) {
      into.set(pending.subarray(0, into.length));
      pending = null;
      handedOver = true;
    }
  }

  // The program refused the recording it took: the session goes on as it was.
  function refused(message) {
    handedOver = false;
    refuse(message);
  }

  // A session that watches the recording the last one was playing, with no other taken since,
  // is that recording run again to a moment of it (the timeline): the same session.
  function sessionBegan(watching, lengthMs) {
    if (watching && shown.watching && shown.driving && !handedOver) {
      recording.runAgain();
    }
    handedOver = false;
    shown.watching = watching;
    shown.driving = watching;
    shown.length = lengthMs;
    shown.time = 0;
    panel.hidden = !watching;
    timeline.max = String(Math.round(lengthMs));
    if (!dragging) {
      timeline.value = '0';
    }
  }

  // The program's word on the recording, at every wait while it plays.
  function watchShown(text, timeMs, lengthMs, driving, isPaused) {
    shown.time = timeMs;
    shown.driving = driving;
    if (!driving) {
      panel.hidden = true;  // taken over, or played to its last key: the game is the player's
      return;
    }
    if (text !== shown.text) {
      shown.text = text;
      line.textContent = text;
    }
    if (!dragging) {
      timeline.value = String(Math.round(timeMs));
    }
    pauseButton.textContent = isPaused ? 'Play' : 'Pause';
    // Until a gesture lets the page make its sound (a link opened from elsewhere).
    sound.hidden = speaker.started();
  }

  // Time and sound stand still while the recording is paused, the clock at the reading `at`
  // (the program's time when the pause came).
  function pause(value, at) {
    if (value === paused) {
      return;
    }
    paused = value;
    if (paused) {
      clock.hold('paused', at);
      speaker.pause();
    } else {
      clock.release('paused');
      speaker.resume();
    }
  }

  // Moved by the pointer, the timeline gives the keys back to the game; moved by its keys, it
  // keeps the focus for the next.
  function seek() {
    const byPointer = dragging;
    dragging = false;
    seekTo = Number(timeline.value);
    input.requestSeek();
    if (byPointer) {
      timeline.blur();
    }
  }

  const kButtons = {
    'watch-pause': [' ', 'Space'],
    'watch-slower': ['ArrowLeft', 'ArrowLeft'],
    'watch-faster': ['ArrowRight', 'ArrowRight'],
    'watch-take-over': ['Enter', 'Enter'],
    'watch-stop': ['Escape', 'Escape'],
  };
  for (const id of Object.keys(kButtons)) {
    const button = document.getElementById(id);
    button.addEventListener('mousedown', function (e) { e.preventDefault(); });
    button.addEventListener('click', function (e) {
      e.preventDefault();
      if (!ending.over()) {
        speaker.start();
        input.pressKey(kButtons[id][0], kButtons[id][1]);
      }
    });
  }
  timeline.addEventListener('pointerdown', function () { dragging = true; });
  timeline.addEventListener('change', seek);

  const open = document.getElementById('open');
  open.addEventListener('change', function () {
    watchFile(open.files[0]);
    open.value = '';
    open.blur();
  });
  document.addEventListener('dragover', function (e) {
    if (e.dataTransfer && Array.from(e.dataTransfer.types).indexOf('Files') >= 0) {
      e.preventDefault();
      e.dataTransfer.dropEffect = 'copy';
    }
  });
  document.addEventListener('drop', function (e) {
    if (e.dataTransfer && e.dataTransfer.files.length > 0) {
      e.preventDefault();
      watchFile(e.dataTransfer.files[0]);
    }
  });

  // The program is over (or the recording played to its stop): nothing is left to control.
  function ended() {
    panel.hidden = true;
  }

  return {
    watch: watch,
    ended: ended,
    largest: kLargest,
    refuse: refuse,
    refused: refused,
    watchLength: watchLength,
    watchCopy: watchCopy,
    seekTarget: function () { return seekTo; },
    sessionBegan: sessionBegan,
    watchShown: watchShown,
    pause: pause,
    status: function () {
      return {watching: shown.watching && shown.driving, watchTime: shown.time,
              watchLength: shown.length, watchText: shown.text, paused: paused};
    },
  };
}
