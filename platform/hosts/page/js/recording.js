// The session's recording, as `garvok --record` writes one: the program sends its text as it
// is written (page_recording.cpp) and the page keeps it, from the session's start, for Save
// (button#save, a file named after the session's start in local time) and Share. A recording
// moved to a moment of it is run again from its start, unseen: that is the same session, and
// keeps its start (watching.js says which).
function garvokRecording() {
  'use strict';
  let pieces = [];
  let started = new Date();
  let startedBefore = started;

  function began() {
    pieces = [];
    startedBefore = started;
    started = new Date();
  }

  // The session just begun is the last one run again.
  function runAgain() {
    started = startedBefore;
  }

  function written(bytes) {
    pieces.push(bytes);
  }

  function bytes() {
    const length = pieces.reduce(function (sum, piece) { return sum + piece.length; }, 0);
    const whole = new Uint8Array(length);
    let at = 0;
    for (const piece of pieces) {
      whole.set(piece, at);
      at += piece.length;
    }
    pieces = [whole];
    return whole;
  }

  function two(n) {
    return String(n).padStart(2, '0');
  }

  // garvok-YYYYMMDD-HHMMSS.txt, as the window names its recordings.
  function fileName() {
    const d = started;
    return 'garvok-' + d.getFullYear() + two(d.getMonth() + 1) + two(d.getDate()) + '-' +
        two(d.getHours()) + two(d.getMinutes()) + two(d.getSeconds()) + '.txt';
  }

  function save() {
    const link = document.createElement('a');
    link.href = URL.createObjectURL(new Blob([bytes()], {type: 'text/plain'}));
    link.download = fileName();
    document.body.appendChild(link);
    link.click();
    link.remove();
    setTimeout(function () { URL.revokeObjectURL(link.href); }, 10000);
  }

  const button = document.getElementById('save');
  button.addEventListener('mousedown', function (e) { e.preventDefault(); });
  button.addEventListener('click', function (e) {
    e.preventDefault();
    save();
  });

  return {
    began: began,
    runAgain: runAgain,
    written: written,
    bytes: bytes,
    text: function () { return new TextDecoder().decode(bytes()); },
    fileName: fileName,
  };
}
