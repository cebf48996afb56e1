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

  // The bytes fed to a compression stream a small piece at a time, as it asks for them, its
  // output read no further than `most` bytes (a link's recording unpacked: a small link may
  // unpack to far more than any recording). A stream turns each piece it is given into all of
  // its output at once: fed the whole link, it would unpack all of it before the first read,
  // however large. A piece of kPiece bytes unpacks to at most about a thousand times as much.
  const kPiece = 1024;

  function piecesOf(bytes) {
    let at = 0;
    return new ReadableStream({
      pull: function (controller) {
        if (at >= bytes.length) {
          controller.close();
          return;
        }
        controller.enqueue(bytes.slice(at, at + kPiece));
        at += kPiece;
      },
    }, {highWaterMark: 0});
  }

  function through(bytes, transform, most) {
    const reader = piecesOf(bytes).pipeThrough(transform).getReader();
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

  // The browser's stream for `format`, or a rejection that says the browser has none (an old
  // browser lacks them, and a browser may refuse the format).
  function streamOf(Stream, format, doing) {
    return new Promise(function (resolve) {
      resolve(new Stream(format));
    }).catch(function () {
      throw new Error('this browser cannot ' + doing);
    });
  }

  // The session's link; a rejection says why it cannot be made.
  function linkOf(bytes) {
    return streamOf(window.CompressionStream, 'deflate-raw', 'compress a recording')
        .then(function (packer) { return through(bytes, packer); })
        .then(function (packed) {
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
    return streamOf(window.DecompressionStream, 'deflate-raw', 'unpack a recording')
        .then(function (unpacker) {
          return through(packed, unpacker, parts.watching.largest).catch(function (error) {
            throw new Error(error instanceof RangeError
                            ? 'its recording is larger than ' + (parts.watching.largest >> 20) +
                              ' MB'
                            : 'it is not a compressed recording');
          });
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
    }).catch(function (error) {
      parts.watching.refuse(parts.failure.describe(error));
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
      resolve(linkOf(parts.recording.bytes()));
    }).then(function (link) {
      field.value = link;
      return new Promise(function (resolve) {
        resolve(navigator.clipboard.writeText(link));
      }).then(copied, showByHand);
    }).catch(function (error) {
      field.hidden = true;
      say('The link cannot be made: ' +
          (error instanceof Error ? error.message : parts.failure.describe(error)) + '.');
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
