// The browser side of the page's host, joined from its parts (the files beside this one, put
// before it in the build) into garvokBrowser: what web_host.cpp calls through its EM_JS
// functions, and what the page's tests look at. Each part wires its own listeners as it is
// made; while it is made it may use only the parts made before it, the others later, from its
// listeners. The page (index.html) supplies the elements by id: #stage, #picture, #view,
// #screen, #fullscreen, #mute, #esc, #ended, #help, #problem, #esc-hint, and for recordings #save,
// #share, #share-link, #share-said, #open, #watching, #watch-status, #timeline, #watch-sound,
// #watch-problem and the #watch-* buttons.
var garvokBrowser = (function () {
  'use strict';
  const parts = {};
  parts.clock = garvokClock();
  parts.waking = garvokWaking(parts);
  parts.picture = garvokPicture(parts);
  garvokPictureArea(parts);
  parts.speaker = garvokSpeaker(parts);
  parts.fullscreen = garvokFullscreen();
  parts.life = garvokPageLife(parts);
  parts.buttons = garvokButtons(parts);
  parts.failure = garvokFailure(parts);
  garvokLoading(parts);
  parts.input = garvokInput(parts);
  parts.mute = garvokMute(parts);
  parts.recording = garvokRecording();
  parts.watching = garvokWatching(parts);
  parts.sharing = garvokSharing(parts);
  parts.sharing.watchHash();

  return {
    now: parts.clock.now,
    timeOfDay: parts.clock.timeOfDay,
    sleep: parts.waking.sleep,
    takeInput: parts.input.takeInput,
    present: parts.picture.present,
    soundQueued: parts.speaker.soundQueued,
    soundStopped: parts.speaker.soundStopped,
    programEnded: function (status, recordingOver) {
      parts.life.programEnded(status, recordingOver);
      parts.watching.ended();
    },
    recordingBegan: parts.recording.began,
    recordingWritten: parts.recording.written,
    recordingText: parts.recording.text,
    watchLength: parts.watching.watchLength,
    watchCopy: parts.watching.watchCopy,
    watchRefused: parts.watching.refused,
    seekTarget: parts.watching.seekTarget,
    sessionBegan: parts.watching.sessionBegan,
    watchShown: parts.watching.watchShown,
    pause: parts.watching.pause,
    status: function () {
      return Object.assign({time: parts.clock.now()}, parts.picture.status(),
                           parts.speaker.status(), {
                             hidden: parts.clock.hidden(),
                             ended: parts.life.ended(),
                             failed: parts.failure.failed(),
                             muted: parts.speaker.muted(),
                           }, parts.watching.status());
    },
  };
})();
