// Links that play a recording: the page's address without its hash, then #watch= and the
// recording compressed with raw DEFLATE (RFC 1951) in base64url without padding. Share
// (button#share) copies the link of the session played so far to the clipboard, and shows it in
// a field for copying by hand where the clipboard is refused; a page opened with such a link
// (or given one later) watches it at once.
function garvokSharing(parts) {
  'use strict';
  const kPrefix = '#watch=';

  function toBase64url(bytes) {
    let binary = '';
    for (let i = 0; i < bytes.length; i += 0x8000) {
      binary += String.fromCharCode.apply(null, bytes.subarray(i, i + 0x8000));
    }
    return btoa(binary).replace(/\+/g, '-').replace(/\//g, '_').replace(/=+$/, '');
  }

  function fromBase64url(text) {
    if (!/^[A-Za-z0-9_-]*$/.test(text) || text.length % 4 === 1) {
      throw new Error('it is not base64url');
    }
    const binary = atob(text.replace(/-/g, '+').replace(/_/g, '/'));
    const bytes = new Uint8Array(binary.length);
    for (let i = 0; i < binary.length; ++i) {
      bytes[i] = binary.charCodeAt(i);
    }
    return bytes;
  }

  // The bytes through a compression stream, read no further than `most` bytes of its output
  // (a link's recording unpacked: a small link may unpack to far more than any recording).
  function through(bytes, transform, most) {
    const reader = new Blob([bytes]).stream().pipeThrough(transform).getReader();
    const pieces = [];
    let length = 0;
    function next() {
      return reader.read().then(function (piece) {
        if (piece.done) {
          const whole = new Uint8Array(length);
          let at = 0;
          for (const part of pieces) {
            whole.set(part, at);
            at += part.length;
          }
          return whole;
        }
        length += piece.value.length;
        if (most !== undefined && length > most) {
          reader.cancel().catch(function () {});
          throw new RangeError('too large');
        }
        pieces.push(piece.value);
        return next();
      });
    }
    return next();
  }

  function linkOf(bytes) {
    return through(bytes, new CompressionStream('deflate-raw')).then(function (packed) {
      return location.href.split('#')[0] + kPrefix + toBase64url(packed);
    });
  }

  // The recording a #watch= hash holds.
  function recordingOf(hash) {
    let packed;
    try {
      packed = fromBase64url(hash.slice(kPrefix.length));
    } catch (error) {
      return Promise.reject(error);
    }
    return through(packed, new DecompressionStream('deflate-raw'), parts.watching.largest)
        .catch(function (error) {
          throw new Error(error instanceof RangeError
                          ? 'its recording is larger than ' + (parts.watching.largest >> 20) +
                            ' MB'
                          : 'it is not a compressed recording');
        });
  }

  function watchHash() {
    if (!location.hash.startsWith(kPrefix)) {
      return;
    }
    recordingOf(location.hash).then(function (bytes) {
      parts.watching.watch(bytes);
    }, function (error) {
      parts.watching.refuse('the link cannot be read: ' + error.message);
    });
  }

  const field = document.getElementById('share-link');
  const said = document.getElementById('share-said');

  function share() {
    linkOf(parts.recording.bytes()).then(function (link) {
      field.value = link;
      const byHand = function () {
        said.textContent = 'Copy the link by hand:';
        said.hidden = false;
        field.hidden = false;
        field.select();
      };
      if (!navigator.clipboard || !navigator.clipboard.writeText) {
        byHand();
        return;
      }
      navigator.clipboard.writeText(link).then(function () {
        said.textContent = 'The link is copied.';
        said.hidden = false;
        field.hidden = true;
      }, byHand);
    });
  }

  const button = document.getElementById('share');
  button.addEventListener('mousedown', function (e) { e.preventDefault(); });
  button.addEventListener('click', function (e) {
    e.preventDefault();
    share();
  });
  window.addEventListener('hashchange', watchHash);

  return {linkOf: linkOf, watchHash: watchHash};
}
