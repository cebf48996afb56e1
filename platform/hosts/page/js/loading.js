// The program's code, fetched by the page itself (Emscripten's instantiateWasm hook), so that a
// failure says which: a page opened from the disk, a server without the file or sending
// something else in its place, a broken network, a file from another build.
function garvokLoading(parts) {
  'use strict';
  const kWasmFile = 'garvok.wasm';
  const kWasmMagic = [0x00, 0x61, 0x73, 0x6d];
  const failure = parts.failure;

  function loadProblem(what, todo) {
    return {problem: 'The game could not load ' + kWasmFile + ': ' + what + '. ' + todo};
  }

  function loadProgram(imports, receiveInstance) {
    if (location.protocol === 'file:') {
      failure.fail('The game cannot start from a file opened on the disk: the browser does not ' +
                   'load its ' + kWasmFile + ' from there. Serve the folder instead (for ' +
                   'example with make serve) and open the address it prints.');
      return;
    }
    fetch(kWasmFile, {credentials: 'same-origin'}).catch(function (error) {
      throw loadProblem('the network failed (' + failure.describe(error) + ')',
                        'Check the connection, then reload the page.');
    }).then(function (response) {
      if (!response.ok) {
        throw loadProblem('the server answered ' + response.status + ' ' + response.statusText,
                          'Publish the whole folder, ' + kWasmFile + ' with it, then reload ' +
                          'the page.');
      }
      const type = response.headers.get('Content-Type') || 'no type';
      return response.arrayBuffer().then(function (buffer) {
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
      parts.buttons.show(true);
      receiveInstance(result.instance, result.module);
    }).catch(function (reason) {
      failure.fail(reason && reason.problem ? reason.problem : failure.stopped(reason));
    });
  }

  Module['instantiateWasm'] = function (imports, receiveInstance) {
    loadProgram(imports, receiveInstance);
    return {};
  };
}
