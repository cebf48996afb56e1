// The browser side of the page's host (web_host.cpp calls it through EM_JS functions): the
// clock that stands still while the page is hidden, waking the program, the keys, taps and
// buttons, the picture and the speaker, and the messages when the game cannot run. The page
// (index.html) supplies the elements by id: #stage, #picture, #view, #screen, #fullscreen,
// #mute, #esc, #ended, #help, #problem, #esc-hint.
var garvokBrowser = (function () {
  'use strict';

  // ---- The clock: performance.now(), held while the page is hidden, so that the game's time
  // stands still and a player never loses a point unseen.
  const origin = performance.now();
  let heldTotal = 0;  // ms the page has spent hidden
  let hiddenSince = document.hidden ? origin : null;

  function now() {
    const t = hiddenSince !== null ? hiddenSince : performance.now();
    return t - origin - heldTotal;
  }

  function timeOfDay() {
    const d = new Date();
    return ((d.getHours() * 60 + d.getMinutes()) * 60 + d.getSeconds()) * 1000 +
        d.getMilliseconds();
  }

  // ---- Waking the program. It sleeps in js_wait until `resolve` is called: at once for input,
  // else when a timer set for its deadline has fired (a timer that fires a little early is set
  // again for the rest). The program wakes once a deadline: its time is the deadline even when
  // the timer was a millisecond late, so waiting closer would only keep the page busy. It
  // resumes from a message (never straight from a timer), which keeps browsers from clamping
  // its next timer as a nested one.
  let sleeper = null;
  let timer = null;
  let wakePosted = false;
  const channel = new MessageChannel();
  channel.port1.onmessage = function () {
    wakePosted = false;
    if (sleeper !== null) {
      const resolve = sleeper;
      sleeper = null;
      resolve();
    }
  };

  function wakeSoon() {
    if (timer !== null) {
      clearTimeout(timer);
      timer = null;
    }
    if (sleeper !== null && !wakePosted) {
      wakePosted = true;
      channel.port2.postMessage(0);
    }
  }

  function wakeAt(untilMs) {
    const remaining = untilMs - now();
    if (remaining <= 0) {
      wakeSoon();
      return;
    }
    timer = setTimeout(function () {
      timer = null;
      if (hiddenSince === null) {
        wakeAt(untilMs);
      }
    }, Math.ceil(remaining));
  }

  function sleep(untilMs, resolve) {
    sleeper = resolve;
    if (input.length > 0) {
      wakeSoon();
      return;
    }
    if (hiddenSince !== null || untilMs < 0) {
      return;  // until an event, or until the page is shown again
    }
    wakeAt(untilMs);
  }

  // ---- Input, queued for the program's next poll. The numbers are web_host.cpp's.
  const Input = {keyDown: 1, keyUp: 2, releaseAll: 3, tap: 4, escButton: 5};
  const Flag = {shift: 1, ctrl: 2, alt: 4, meta: 8, altGraph: 16, numLock: 32, repeat: 64};
  const kMostQueued = 64;
  const input = [];

  // A page that stops polling (it never does for long) drops new presses beyond kMostQueued,
  // never a release.
  function queue(event) {
    const press = event.kind === Input.keyDown || event.kind === Input.tap ||
        event.kind === Input.escButton;
    if (!press || input.length < kMostQueued) {
      input.push(event);
    }
    wakeSoon();
  }

  function takeInput(keyPtr, keySize, codePtr, codeSize, flagsPtr) {
    const event = input.shift();
    if (event === undefined) {
      return 0;
    }
    stringToUTF8(event.key || '', keyPtr, keySize);
    stringToUTF8(event.code || '', codePtr, codeSize);
    HEAP32[flagsPtr >> 2] = event.flags || 0;
    return event.kind;
  }

  function flagsOf(e) {
    return (e.shiftKey ? Flag.shift : 0) | (e.ctrlKey ? Flag.ctrl : 0) |
        (e.altKey ? Flag.alt : 0) | (e.metaKey ? Flag.meta : 0) |
        (e.getModifierState && e.getModifierState('AltGraph') ? Flag.altGraph : 0) |
        (e.getModifierState && e.getModifierState('NumLock') ? Flag.numLock : 0) |
        (e.repeat ? Flag.repeat : 0);
  }

  // F5 (reload), F11 (fullscreen), F12 (developer tools) and combinations with Ctrl or Meta stay
  // the browser's; the game still sees them when the browser passes them on.
  function browserKeeps(e) {
    return e.key === 'F5' || e.key === 'F11' || e.key === 'F12' || e.ctrlKey || e.metaKey;
  }

  const kModifierKeys = ['Shift', 'Control', 'Alt', 'AltGraph', 'Meta', 'CapsLock', 'NumLock'];

  function onKeyDown(e) {
    if (failed) {
      return;
    }
    if (ended) {
      // A key pressed after the end starts the game again (not the repeats of one held since);
      // the shift keys alone and the browser's own keys do not.
      if (!e.repeat && !browserKeeps(e) && kModifierKeys.indexOf(e.key) < 0) {
        e.preventDefault();
        location.reload();
      }
      return;
    }
    startAudio();
    if ((e.code === 'Enter' || e.code === 'NumpadEnter' || e.key === 'Enter') && e.altKey) {
      e.preventDefault();
      if (!e.repeat) {
        toggleFullscreen();
      }
      return;
    }
    if (!browserKeeps(e)) {
      e.preventDefault();
    }
    queue({kind: Input.keyDown, key: e.key, code: e.code, flags: flagsOf(e)});
  }

  function onKeyUp(e) {
    if (failed || ended) {
      return;
    }
    if (!browserKeeps(e)) {
      e.preventDefault();
    }
    queue({kind: Input.keyUp, key: e.key, code: e.code, flags: flagsOf(e)});
  }

  // Every finger's touch counts, so that two thumbs can take turns; a pinch zooms the page.
  function onTap(e) {
    e.preventDefault();
    if (ended || failed) {
      return;  // the page's own listener starts it again
    }
    startAudio();
    queue({kind: Input.tap});
  }

  // ---- The picture. #screen holds the screen's own pixels; #view shows it in the largest 4:3
  // box that fits the picture's area, on the border colour: its backing store holds the screen
  // enlarged by whole factors with nearest-neighbour sampling, drawn in one pass and only where
  // the screen changed (all of it for a new size); a transform takes it to the box, which the
  // compositor reaches by a smooth reduction of less than one step, at no cost to the page.
  // Every emulated pixel has the same size, with at most one blended device pixel at its edges.
  // The view is a low-latency canvas, which the browser shows without copying it every frame.
  const stage = document.getElementById('stage');
  const picture = document.getElementById('picture');
  const view = document.getElementById('view');
  const screen = document.getElementById('screen');
  const screenContext = screen.getContext('2d');
  const viewContext = view.getContext('2d', {alpha: false, desynchronized: true});
  let image = null;
  let border = '#000000';
  let borderShown = '';
  let imagePending = false;
  let viewPending = false;
  let drawRequested = false;
  let framesDrawn = 0;
  let viewsDrawn = 0;
  let lastDrawAt = 0;  // performance.now() of the last screen drawn
  let areaWidth = 0;   // the picture's area in device pixels
  let areaHeight = 0;
  let pixelRatio = 1;  // device pixels a CSS pixel, as the area was measured
  let viewLayout = '';
  // The part of the screen changed since it was last drawn (x, y, right, bottom), and whether
  // the whole view is to be drawn again (a new size or a new border).
  let changed = null;
  let wholeView = true;

  function present(rgba, width, height, borderRgb, x, y, changedWidth, changedHeight) {
    if (image === null || image.width !== width || image.height !== height) {
      image = new ImageData(width, height);
      wholeView = true;
    }
    const right = x + changedWidth;
    const bottom = y + changedHeight;
    // The rows that changed; the rest of the image is the same already.
    image.data.set(rgba.subarray(4 * y * width, 4 * bottom * width), 4 * y * width);
    border = '#' + borderRgb.toString(16).padStart(6, '0');
    changed = changed === null ? [x, y, right, bottom]
        : [Math.min(changed[0], x), Math.min(changed[1], y), Math.max(changed[2], right),
           Math.max(changed[3], bottom)];
    imagePending = true;
    // At once while the page shows (the program sends at most one screen a wait, and the
    // browser shows the canvas as it is at its next frame); once shown again, else.
    if (hiddenSince === null) {
      draw();
    } else {
      requestDraw();
    }
  }

  function requestDraw() {
    if (!drawRequested) {
      drawRequested = true;
      requestAnimationFrame(onAnimationFrame);
    }
  }

  function onAnimationFrame() {
    drawRequested = false;
    draw();
  }

  function draw() {
    if (imagePending) {
      imagePending = false;
      if (screen.width !== image.width || screen.height !== image.height) {
        screen.width = image.width;
        screen.height = image.height;
      }
      screenContext.putImageData(image, 0, 0, changed[0], changed[1], changed[2] - changed[0],
                                 changed[3] - changed[1]);
      ++framesDrawn;
      lastDrawAt = performance.now();
      viewPending = true;
    }
    if (viewPending) {
      viewPending = false;
      drawView();
    }
    changed = null;
  }

  // The largest 4:3 box in a drawable area, centred, and the whole enlargement factors that
  // make the screen at least that large: the window's rule.
  function fitPicture(width, height, sourceWidth, sourceHeight) {
    let boxWidth = width;
    let boxHeight = height;
    if (width * 3 >= height * 4) {
      boxWidth = Math.min(width, Math.round(height * 4 / 3));
    } else {
      boxHeight = Math.min(height, Math.round(width * 3 / 4));
    }
    return {
      x: Math.floor((width - boxWidth) / 2),
      y: Math.floor((height - boxHeight) / 2),
      width: boxWidth,
      height: boxHeight,
      scaleX: Math.max(1, Math.ceil(boxWidth / sourceWidth)),
      scaleY: Math.max(1, Math.ceil(boxHeight / sourceHeight)),
    };
  }

  function drawView() {
    if (borderShown !== border) {
      borderShown = border;
      picture.style.backgroundColor = border;
    }
    if (image === null || areaWidth === 0 || areaHeight === 0) {
      return;
    }
    const box = fitPicture(areaWidth, areaHeight, screen.width, screen.height);
    const width = screen.width * box.scaleX;
    const height = screen.height * box.scaleY;
    if (view.width !== width || view.height !== height) {
      view.width = width;
      view.height = height;
      wholeView = true;
    }
    // Laid out at whole CSS pixels (layout would round a fractional box), then placed and
    // reduced exactly by a transform, which the compositor applies.
    const layout = width + 'px ' + height + 'px translate(' + box.x / pixelRatio + 'px, ' +
        box.y / pixelRatio + 'px) scale(' + box.width / (width * pixelRatio) + ', ' +
        box.height / (height * pixelRatio) + ')';
    if (layout !== viewLayout) {
      viewLayout = layout;
      view.style.width = width + 'px';
      view.style.height = height + 'px';
      view.style.transform = layout.slice(layout.indexOf('translate'));
    }
    // The part of the screen that changed, or all of it.
    const area = wholeView || changed === null ? [0, 0, screen.width, screen.height] : changed;
    wholeView = false;
    viewContext.imageSmoothingEnabled = false;
    viewContext.drawImage(screen, area[0], area[1], area[2] - area[0], area[3] - area[1],
                          area[0] * box.scaleX, area[1] * box.scaleY,
                          (area[2] - area[0]) * box.scaleX, (area[3] - area[1]) * box.scaleY);
    ++viewsDrawn;
  }

  // The picture's area in device pixels: the larger of the browser's count of them and its CSS
  // size times the device pixel ratio, since some browsers (and emulated devices) count CSS
  // pixels in devicePixelContentBoxSize, which would leave the picture soft.
  let cssWidth = 0;
  let cssHeight = 0;
  let deviceBox = null;
  function fitArea() {
    let width = Math.round(cssWidth * devicePixelRatio);
    let height = Math.round(cssHeight * devicePixelRatio);
    if (deviceBox !== null) {
      width = Math.max(width, deviceBox.inlineSize);
      height = Math.max(height, deviceBox.blockSize);
    }
    if (width !== areaWidth || height !== areaHeight) {
      areaWidth = width;
      areaHeight = height;
      pixelRatio = cssWidth > 0 ? width / cssWidth : devicePixelRatio;
      viewPending = true;
      wholeView = true;
      requestDraw();
    }
  }

  if (typeof ResizeObserver === 'function') {
    const observer = new ResizeObserver(function (entries) {
      const entry = entries[entries.length - 1];
      cssWidth = entry.contentRect.width;
      cssHeight = entry.contentRect.height;
      deviceBox = entry.devicePixelContentBoxSize ? entry.devicePixelContentBoxSize[0] : null;
      fitArea();
    });
    try {
      observer.observe(picture, {box: 'device-pixel-content-box'});
    } catch (error) {
      observer.observe(picture);
    }
  }

  // A new device pixel ratio (the page moved to another screen, or zoomed) with the same size.
  function watchPixelRatio() {
    const query = matchMedia('(resolution: ' + devicePixelRatio + 'dppx)');
    const changed = function () {
      query.removeEventListener('change', changed);
      fitArea();
      watchPixelRatio();
    };
    query.addEventListener('change', changed);
  }
  watchPixelRatio();

  function toggleFullscreen() {
    if (document.fullscreenElement) {
      document.exitFullscreen().catch(function () {});
    } else if (stage.requestFullscreen) {
      stage.requestFullscreen().then(takeEscape).catch(function () {});
    }
  }

  // In fullscreen ESC is the game's where the browser lets the page lock it (holding it still
  // leaves fullscreen); elsewhere a line beside the picture says that it leaves fullscreen first.
  const escHint = document.getElementById('esc-hint');
  function takeEscape() {
    const keyboard = navigator.keyboard;
    if (keyboard && typeof keyboard.lock === 'function') {
      keyboard.lock(['Escape']).catch(function () {
        escHint.hidden = !document.fullscreenElement;
      });
    } else {
      escHint.hidden = false;
    }
  }

  function onFullscreenChange() {
    if (!document.fullscreenElement) {
      escHint.hidden = true;
      if (navigator.keyboard && typeof navigator.keyboard.unlock === 'function') {
        navigator.keyboard.unlock();
      }
    }
  }

  // ---- The speaker: the tone timeline played by one band-limited square oscillator, at the
  // timeline's times plus one constant latency, at the window's level. It starts with the
  // first key or click, as browsers require; the game's pace never waits for it.
  const kLatency = 0.04;             // seconds from the timeline to the oscillator
  const kLevel = 0.2512;             // -12 dBFS
  const kHighestAudible = 19999;     // the 20000 Hz frame tone is silence
  // The audio clock may wander this far (seconds) from the page's; further for this many
  // sounds in a row (a drift, not a passing stall), and the timeline is tied to it afresh.
  const kResyncAfter = 0.03;
  const kResyncStrikes = 8;
  let strikes = 0;
  let resyncs = 0;
  let audio = null;                  // {context, oscillator, gain, master}
  let anchor = 0;                    // the audio clock's time at timeline time 0
  let muted = false;
  let soundsQueued = 0;
  let lastSoundStart = 0;
  const sounds = [];                 // queued sounds not yet over, in timeline seconds

  function startAudio() {
    if (ended || failed) {
      return;  // no sound for a page whose game is over
    }
    if (audio === null) {
      const AudioContextType = window.AudioContext || window.webkitAudioContext;
      if (!AudioContextType) {
        return;
      }
      try {
        const context = new AudioContextType({latencyHint: 'interactive'});
        const oscillator = context.createOscillator();
        oscillator.type = 'square';
        const gain = context.createGain();
        gain.gain.value = 0;
        const master = context.createGain();
        master.gain.value = muted ? 0 : 1;
        oscillator.connect(gain);
        gain.connect(master);
        master.connect(context.destination);
        oscillator.start();
        audio = {context: context, oscillator: oscillator, gain: gain, master: master};
        context.onstatechange = function () {
          if (context.state === 'running') {
            reanchor();
          }
        };
      } catch (error) {
        audio = null;
        return;
      }
    }
    if (audio.context.state !== 'running' && hiddenSince === null) {
      audio.context.resume().catch(function () {});
    }
  }

  function running() {
    return audio !== null && audio.context.state === 'running' && hiddenSince === null;
  }

  // Ties the timeline to the audio clock afresh and schedules what is still to play.
  function reanchor() {
    if (!running()) {
      return;
    }
    const context = audio.context;
    anchor = context.currentTime + kLatency - now() / 1000;
    audio.gain.gain.cancelScheduledValues(0);
    audio.oscillator.frequency.cancelScheduledValues(0);
    audio.gain.gain.setValueAtTime(0, context.currentTime);
    for (const sound of sounds) {
      schedule(sound);
    }
  }

  function schedule(sound) {
    const context = audio.context;
    const start = Math.max(anchor + sound.start, context.currentTime);
    const end = anchor + sound.end;
    if (end <= context.currentTime) {
      return;
    }
    if (!sound.rest && sound.frequency > 0 && sound.frequency <= kHighestAudible) {
      audio.oscillator.frequency.setValueAtTime(sound.frequency, start);
      audio.gain.gain.setValueAtTime(kLevel, start);
    } else {
      audio.gain.gain.setValueAtTime(0, start);
    }
    // Silence after it, unless the next sound (scheduled later, so it wins) starts right there.
    audio.gain.gain.setValueAtTime(0, end);
  }

  function forgetPast() {
    const t = now() / 1000;
    while (sounds.length > 0 && sounds[0].end < t) {
      sounds.shift();
    }
  }

  function soundQueued(start, end, frequency, rest) {
    ++soundsQueued;
    lastSoundStart = start;
    forgetPast();
    const sound = {start: start, end: end, frequency: frequency, rest: rest};
    sounds.push(sound);
    if (!running()) {
      return;
    }
    const expected = anchor + now() / 1000 - kLatency;
    strikes = Math.abs(audio.context.currentTime - expected) > kResyncAfter ? strikes + 1 : 0;
    if (strikes >= kResyncStrikes) {
      strikes = 0;
      ++resyncs;
      reanchor();
    } else {
      schedule(sound);
    }
  }

  function soundStopped(at) {
    for (let i = sounds.length - 1; i >= 0; --i) {
      if (sounds[i].start >= at) {
        sounds.splice(i, 1);
      } else if (sounds[i].end > at) {
        sounds[i].end = at;
      }
    }
    if (running()) {
      const t = Math.max(anchor + at, audio.context.currentTime);
      audio.gain.gain.cancelScheduledValues(t);
      audio.oscillator.frequency.cancelScheduledValues(t);
      audio.gain.gain.setValueAtTime(0, t);
    }
  }

  function closeAudio() {
    if (audio !== null) {
      audio.context.close().catch(function () {});
      audio = null;
    }
  }

  // The Mute button keeps its name; whether the sound is off is its pressed state. The choice is
  // kept in the browser's storage for the next game and the next visit.
  const kMutedKey = 'garvok.muted';
  function storedMuted() {
    try {
      return localStorage.getItem(kMutedKey) === 'true';
    } catch (error) {
      return false;  // storage turned off: the sound starts on
    }
  }

  function setMuted(value) {
    muted = value;
    if (audio !== null) {
      audio.master.gain.value = muted ? 0 : 1;
    }
    muteButton.setAttribute('aria-pressed', muted ? 'true' : 'false');
  }

  function toggleMuted() {
    setMuted(!muted);
    try {
      localStorage.setItem(kMutedKey, muted ? 'true' : 'false');
    } catch (error) {
      // not kept: this game still has it
    }
  }

  // ---- Hiding and showing the page.
  function onVisibilityChange() {
    if (document.hidden) {
      if (hiddenSince === null) {
        hiddenSince = performance.now();
      }
      queue({kind: Input.releaseAll});
      if (audio !== null) {
        audio.gain.gain.cancelScheduledValues(0);
        audio.gain.gain.setValueAtTime(0, audio.context.currentTime);
        audio.context.suspend().catch(function () {});
      }
      return;
    }
    if (hiddenSince !== null) {
      heldTotal += performance.now() - hiddenSince;
      hiddenSince = null;
    }
    if (audio !== null) {
      if (audio.context.state === 'running') {
        reanchor();
      } else {
        audio.context.resume().catch(function () {});
      }
    }
    requestDraw();
    wakeSoon();
  }

  // ---- The end of the program: the canvas keeps its last screen; a key or a press of the
  // pointer after it reloads the page, which starts the game afresh (a fresh time of day for the
  // random generator). The press that ended it does not: its release and click come after.
  let ended = false;
  function touchScreen() {
    return matchMedia('(pointer: coarse)').matches;
  }

  function programEnded(status) {
    if (failed) {
      return;
    }
    ended = true;
    closeAudio();
    document.getElementById('ended').textContent = touchScreen()
        ? 'The game has ended. Tap to start it again.'
        : 'The game has ended. Press a key or click to start it again.';
    document.body.classList.add('ended');
  }

  // ---- When the game cannot run: a message in place of the picture that says what failed and
  // what to do; the buttons, which could do nothing, are hidden and the sound is closed. The
  // first problem is the one told.
  let failed = false;
  const kButtons = ['esc', 'mute', 'fullscreen'];
  function fail(message) {
    if (failed || ended) {
      return;
    }
    failed = true;
    closeAudio();
    const problem = document.getElementById('problem');
    problem.textContent = message;
    problem.hidden = false;
    view.hidden = true;
    escHint.hidden = true;
    for (const id of kButtons) {
      document.getElementById(id).hidden = true;
    }
  }

  function describe(error) {
    if (typeof error === 'number') {
      return 'an uncaught C++ exception';
    }
    const text = error instanceof Error ? error.name + ': ' + error.message : String(error);
    return text.length > 160 ? text.slice(0, 157) + '...' : text || 'no reason given';
  }

  function stopped(error) {
    return 'The game stopped on an error (' + describe(error) + '). Reload the page to start ' +
        'it again.';
  }

  const kWasmFile = 'garvok.wasm';
  const kWasmMagic = [0x00, 0x61, 0x73, 0x6d];

  function loadProblem(what, todo) {
    return {problem: 'The game could not load ' + kWasmFile + ': ' + what + '. ' + todo};
  }

  // The program's code, fetched by the page itself (Emscripten's instantiateWasm hook), so that
  // a failure says which: a page opened from the disk, a server without the file or sending
  // something else in its place, a broken network, a file from another build.
  function loadProgram(imports, receiveInstance) {
    if (location.protocol === 'file:') {
      fail('The game cannot start from a file opened on the disk: the browser does not load ' +
           'its ' + kWasmFile + ' from there. Serve the folder instead (for example with ' +
           'make serve) and open the address it prints.');
      return;
    }
    fetch(kWasmFile, {credentials: 'same-origin'}).catch(function (error) {
      throw loadProblem('the network failed (' + describe(error) + ')',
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
          throw loadProblem('it does not fit this page (' + describe(error) + ')',
                            'Publish garvok.js and ' + kWasmFile + ' from the same build, ' +
                            'then reload the page.');
        });
      });
    }).then(function (result) {
      for (const id of kButtons) {
        document.getElementById(id).hidden = false;
      }
      receiveInstance(result.instance, result.module);
    }).catch(function (reason) {
      fail(reason && reason.problem ? reason.problem : stopped(reason));
    });
  }

  Module['instantiateWasm'] = function (imports, receiveInstance) {
    loadProgram(imports, receiveInstance);
    return {};
  };
  // Emscripten aborts before loading anything when the browser has no WebAssembly.
  Module['onAbort'] = function (what) {
    fail(typeof WebAssembly !== 'object'
         ? 'This browser cannot run the game: it has no WebAssembly, or it is turned off. ' +
           'Open the page in a current Chromium, Firefox or Safari.'
         : stopped(what || 'the program aborted'));
  };
  // The page's only scripts are the game's: an error that reaches the page stopped it.
  window.addEventListener('error', function (e) { fail(stopped(e.error || e.message)); });
  window.addEventListener('unhandledrejection', function (e) { fail(stopped(e.reason)); });

  // ---- Wiring.
  const muteButton = document.getElementById('mute');
  window.addEventListener('keydown', onKeyDown, true);
  window.addEventListener('keyup', onKeyUp, true);
  window.addEventListener('blur', function () { queue({kind: Input.releaseAll}); });
  document.addEventListener('visibilitychange', onVisibilityChange);
  document.addEventListener('fullscreenchange', onFullscreenChange);
  picture.addEventListener('pointerdown', onTap);
  // Touches count as the user's gesture only when they end: start the sound there too.
  picture.addEventListener('pointerup', startAudio);
  function button(id, action) {
    const element = document.getElementById(id);
    // The buttons never take the focus, so the space bar stays the game's.
    element.addEventListener('mousedown', function (e) { e.preventDefault(); });
    element.addEventListener('click', function (e) {
      e.preventDefault();
      if (!ended && !failed) {
        startAudio();
        action();
      }
    });
  }
  button('fullscreen', toggleFullscreen);
  button('mute', toggleMuted);
  button('esc', function () { queue({kind: Input.escButton}); });
  document.addEventListener('pointerdown', function (e) {
    if (ended) {
      e.preventDefault();
      location.reload();
    }
  }, true);
  setMuted(storedMuted());
  // The offline copy (service-worker.js, beside the page), once the page has loaded. A page
  // opened from the disk has none.
  if ('serviceWorker' in navigator && location.protocol !== 'file:') {
    window.addEventListener('load', function () {
      navigator.serviceWorker.register('service-worker.js').catch(function () {});
    });
  }
  if (touchScreen()) {
    document.getElementById('help').textContent =
        'Tap the picture to start a match and to change lanes; the ESC button ends it.';
  }

  return {
    now: now,
    timeOfDay: timeOfDay,
    sleep: sleep,
    takeInput: takeInput,
    present: present,
    soundQueued: soundQueued,
    soundStopped: soundStopped,
    programEnded: programEnded,
    // What the page's tests look at.
    status: function () {
      return {
        time: now(),
        framesDrawn: framesDrawn,
        viewsDrawn: viewsDrawn,
        lastDrawAt: lastDrawAt,
        soundsQueued: soundsQueued,
        lastSoundStart: lastSoundStart,
        audio: audio === null ? 'none' : audio.context.state,
        // The audio clock's time at timeline time 0, and its time now.
        audioAnchor: audio === null ? null : anchor,
        audioTime: audio === null ? null : audio.context.currentTime,
        audioResyncs: resyncs,
        hidden: hiddenSince !== null,
        ended: ended,
        failed: failed,
        muted: muted,
      };
    },
  };
})();
