// Sharing a recording by its link (links.js). Share (button#share) copies the link of the
// session played so far to the clipboard, and shows it in a field for copying by hand where the
// clipboard is refused; a page opened with such a link (or given one later) watches it at once.
function garvokSharing(links, recording, watching, failure) {
  'use strict';

  function watchHash() {
    if (!links.isLink(location.hash)) {
      return;
    }
    links.recordingOf(location.hash, watching.largest).then(function (bytes) {
      watching.watch(bytes);
    }, function (error) {
      watching.refuse('the link cannot be read: ' + error.message);
    }).catch(function (error) {
      watching.refuse(failure.describe(error));
    });
  }

  const field = document.getElementById('share-link');
  const said = document.getElementById('share-said');

  function say(text) {
    said.textContent = text;
    said.hidden = false;
  }

  function showByHand() {
    say('Copy the link by hand:');
    field.hidden = false;
    field.select();
  }

  function copied() {
    say('The link is copied.');
    field.hidden = true;
  }

  // The link copied to the clipboard, or shown for copying by hand where the clipboard is
  // refused; where no link can be made, the page says why.
  function share() {
    new Promise(function (resolve) {
      resolve(links.linkOf(recording.bytes()));
    }).then(function (link) {
      field.value = link;
      return new Promise(function (resolve) {
        resolve(navigator.clipboard.writeText(link));
      }).then(copied, showByHand);
    }).catch(function (error) {
      field.hidden = true;
      say('The link cannot be made: ' +
          (error instanceof Error ? error.message : failure.describe(error)) + '.');
    });
  }

  const button = document.getElementById('share');
  button.addEventListener('mousedown', function (e) { e.preventDefault(); });
  button.addEventListener('click', function (e) {
    e.preventDefault();
    share();
  });
  window.addEventListener('hashchange', watchHash);

  return {watchHash: watchHash};
}
