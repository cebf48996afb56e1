// The recordings' links: the page's address without its hash, then #watch= and the recording
// compressed with raw DEFLATE (RFC 1951) in base64url without padding. Made for sharing
// (sharing.js) and for a recording opened after the end (watching.js), read from a page's hash.
function garvokLinks() {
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

  // The recording a #watch= hash holds, refused when it unpacks to more than `most` bytes.
  function recordingOf(hash, most) {
    let packed;
    try {
      packed = fromBase64url(hash.slice(kPrefix.length));
    } catch (error) {
      return Promise.reject(error);
    }
    return streamOf(window.DecompressionStream, 'deflate-raw', 'unpack a recording')
        .then(function (unpacker) {
          return through(packed, unpacker, most).catch(function (error) {
            throw new Error(error instanceof RangeError
                            ? 'its recording is larger than ' + (most >> 20) +
                              ' MB'
                            : 'it is not a compressed recording');
          });
        });
  }

  // Whether `hash` is a link's.
  function isLink(hash) {
    return hash.startsWith(kPrefix);
  }

  return {linkOf: linkOf, recordingOf: recordingOf, isLink: isLink};
}
