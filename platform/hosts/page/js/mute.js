// The Mute button. It keeps its name; whether the sound is off is its pressed state. The choice
// is kept in the browser's storage for the next game and the next visit.
function garvokMute(speaker) {
  'use strict';
  const kMutedKey = 'garvok.muted';
  const muteButton = document.getElementById('mute');

  function storedMuted() {
    try {
      return localStorage.getItem(kMutedKey) === 'true';
    } catch (error) {
      return false;  // storage turned off: the sound starts on
    }
  }

  function setMuted(value) {
    speaker.setMuted(value);
    muteButton.setAttribute('aria-pressed', value ? 'true' : 'false');
  }

  function toggle() {
    const muted = !speaker.muted();
    setMuted(muted);
    try {
      localStorage.setItem(kMutedKey, muted ? 'true' : 'false');
    } catch (error) {
      // not kept: this game still has it
    }
  }

  setMuted(storedMuted());

  return {toggle: toggle};
}
