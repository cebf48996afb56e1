// The browser side of the page's host, joined from its parts (the files beside this one, put
// before it in the build) into garvokBrowser: what web_host.cpp calls through its EM_JS
// functions, and what the page's tests look at. Each part is given the parts it uses when it is
// made, so it is made after them: the parts form a tree, clock, fullscreen, recording, ending and
// links at its leaves. A part that must tell one made later of something offers to call it back
// (input.onQueued, which wakes the program). Each part wires its own listeners as it is made.
// The page (index.html) supplies the elements by id: #stage, #picture, #view, #screen,
// #fullscreen, #mute, #esc, #ended, #help, #problem, #esc-hint, and for recordings #save,
// #share, #share-link, #share-said, #open, #watching, #watch-status, #timeline, #watch-sound,
// #watch-problem and the #watch-* buttons.
var garvokBrowser = (function () {
  'use strict';
  const clock = garvokClock();
  const fullscreen = garvokFullscreen();
  const recording = garvokRecording();
  const ending = garvokEnding();
  const links = garvokLinks();
  const picture = garvokPicture(clock);
  garvokPictureArea(picture);
  const speaker = garvokSpeaker(clock, ending);
  const input = garvokInput(picture, speaker, fullscreen, ending);
  const waking = garvokWaking(clock, input);
  const mute = garvokMute(speaker);
  const buttons = garvokButtons(input, mute, fullscreen, speaker, ending);
  const failure = garvokFailure(speaker, picture, fullscreen, buttons, ending);
  const life = garvokPageLife(clock, input, waking, speaker, picture, fullscreen, buttons, ending);
  garvokLoading(buttons, failure);
  const watching = garvokWatching(clock, input, speaker, recording, links, failure, ending);
  const sharing = garvokSharing(links, recording, watching, failure);
  sharing.watchHash();

  return {
    now: clock.now,
    timeOfDay: clock.timeOfDay,
    sleep: waking.sleep,
    takeInput: input.takeInput,
    present: picture.present,
    soundQueued: speaker.soundQueued,
    soundStopped: speaker.soundStopped,
    programEnded: function (status, recordingOver) {
      life.programEnded(status, recordingOver);
      watching.ended();
    },
    recordingBegan: recording.began,
    recordingWritten: recording.written,
    recordingText: recording.text,
    watchLength: watching.watchLength,
    watchCopy: watching.watchCopy,
    watchRefused: watching.refused,
    seekTarget: watching.seekTarget,
    sessionBegan: watching.sessionBegan,
    watchShown: watching.watchShown,
    pause: watching.pause,
    status: function () {
      return Object.assign({time: clock.now()}, picture.status(), speaker.status(), {
        hidden: clock.hidden(),
        ended: ending.ended(),
        failed: ending.failed(),
        muted: speaker.muted(),
      }, watching.status());
    },
  };
})();
