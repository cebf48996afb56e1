// The program's code, fetched by the page itself (Emscripten's instantiateWasm hook), so that a
// failure says which: a page opened from the disk, a server without the file or sending
// something else in its place, a broken network, a file from another build. While it comes the
// page says so (#loading, in place of the picture) with how much has come, and says in words
// when nothing more has come for a few seconds.
function garvokLoading(buttons, failure) {
  'use strict';
  const kWasmFile = 'garvok.wasm';
  const kWasmMagic = [0x00, 0x61, 0x73, 0x6d];
  const kStallMs = 4000;  // this long without a byte is a stall, said as one
  const line = document.getElementById('loading');
  // index.html's own word while garvok.js was coming: this script has come.
  if (typeof garvokScriptCame === 'function') {
    garvokScriptCame();
  }

  function loadProblem(what, todo) {
    return {problem: 'The game could not load ' + kWasmFile + ': ' + what + '. ' + todo};
  }

  function kilobytes(bytes) {
    return Math.round(bytes / 1024) + ' KB';
  }

  // What the line says: how much of the program has come, and whether it has stalled.
  function progress(response) {
    const total = Number(response.headers.get('Content-Length')) || 0;
    let received = 0;
    let lastByte = performance.now();
    function say() {
      const part = total > 0 ? kilobytes(received) + ' of ' + kilobytes(total) +
          ' (' + Math.floor(100 * Math.min(received, total) / total) + '%)'
          : kilobytes(received);
      const still = Math.floor((performance.now() - lastByte) / 1000);
      line.textContent = still * 1000 >= kStallMs
          ? 'The download of the game has stalled: nothing has come for ' + still +
            ' seconds, ' + part + ' so far. It goes on by itself if the connection comes ' +
            'back; else check it and reload the page.'
          : 'Loading the game: ' + part + '.';
    }
    const timer = setInterval(say, 1000);
    say();
    return {
      more: function (bytes) {
        received += bytes;
        lastByte = performance.now();
        say();
      },
      done: function () {
        clearInterval(timer);
      },
    };
  }

  // The response's body, read piece by piece for the line's sake.
  function bodyOf(response) {
    if (!response.body || !response.body.getReader) {
      return response.arrayBuffer();
    }
    const reader = response.body.getReader();
    const shown = progress(response);
    const pieces = [];
    let length = 0;
    function next() {
      return reader.read().then(function (piece) {
        if (piece.done) {
          shown.done();
          const whole = new Uint8Array(length);
          let at = 0;
          for (const part of pieces) {
            whole.set(part, at);
            at += part.length;
          }
          return whole.buffer;
        }
        pieces.push(piece.value);
        length += piece.value.length;
        shown.more(piece.value.length);
        return next();
      }, function (error) {
        shown.done();
        throw error;
      });
    }
    return next();
  }

  function loadProgram(imports, receiveInstance) {
    if (location.protocol === 'file:') {
      failure.fail('The game cannot start from a file opened on the disk: the browser does not ' +
                   'load its ' + kWasmFile + ' from there. Serve the folder instead (for ' +
                   'example with make serve) and open the address it prints.');
      return;
    }
    // Asked of the server each time (a copy in the browser's HTTP cache is taken only while it
    // is still the server's file), so that what a broken server once sent is not played again
    // after it is mended; the offline copy answers before the network does.
    fetch(kWasmFile, {credentials: 'same-origin', cache: 'no-cache'}).catch(function (error) {
      throw loadProblem('the network failed (' + failure.describe(error) + ')',
                        'Check the connection, then reload the page.');
    }).then(function (response) {
      if (!response.ok) {
        throw loadProblem('the server answered ' + response.status + ' ' + response.statusText,
                          'Publish the whole folder, ' + kWasmFile + ' with it, then reload ' +
                          'the page.');
      }
      const type = response.headers.get('Content-Type') || 'no type';
      return bodyOf(response).catch(function (error) {
        throw loadProblem('the network failed (' + failure.describe(error) + ')',
                          'Check the connection, then reload the page.');
      }).then(function (buffer) {
        const start = new Uint8Array(buffer, 0, Math.min(4, buffer.byteLength));
        if (kWasmMagic.some(function (byte, i) { return start[i] !== byte; })) {
          throw loadProblem('the server sent something else in its place (' +
                            type.slice(0, 60) + ')', 'Make it send the file itself, as ' +
                            'application/wasm, then reload the page.');
        }
        return WebAssembly.instantiate(buffer, imports).catch(function (error) {
          throw loadProblem('it does not fit this page (' + failure.describe(error) + ')',
                            'Publish garvok.js and ' + kWasmFile + ' from the same build, ' +
                            'then reload the page.');
        });
      });
    }).then(function (result) {
      line.hidden = true;
      buttons.show(true);
      receiveInstance(result.instance, result.module);
    }).catch(function (reason) {
      line.hidden = true;
      failure.fail(reason && reason.problem ? reason.problem : failure.stopped(reason));
    });
  }

  Module['instantiateWasm'] = function (imports, receiveInstance) {
    loadProgram(imports, receiveInstance);
    return {};
  };

  return {hide: function () { line.hidden = true; }};
}
