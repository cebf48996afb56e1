// The browser side of the page's host (web_host.cpp calls it through EM_JS functions): the
// clock that stands still while the page is hidden, waking the program, the keys, taps and
// buttons, the picture and the speaker. The page (index.html) supplies the elements by id:
// #stage, #view, #screen, #fullscreen, #mute, #esc, #ended.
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

  // ---- Waking the program. It sleeps in js_wait until `resolve` is called. The last couple
  // of milliseconds before a deadline are waited by yielding through a message channel, since
  // timers are too coarse for them; resuming from a message (never straight from a timer)
  // keeps browsers from clamping the next timer as a nested one.
  const kYieldStretchMs = 2;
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

  function sleep(untilMs, resolve) {
    sleeper = resolve;
    if (input.length > 0) {
      wakeSoon();
      return;
    }
    if (hiddenSince !== null || untilMs < 0) {
      return;  // until an event, or until the page is shown again
    }
    const remaining = untilMs - now();
    if (remaining <= kYieldStretchMs) {
      wakeSoon();
      return;
    }
    timer = setTimeout(function () {
      timer = null;
      if (hiddenSince === null) {
        wakeSoon();
      }
    }, remaining - kYieldStretchMs);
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
    if (ended) {
      // A key starts the game again; the shift keys alone and the browser's own keys do not.
      if (!browserKeeps(e) && kModifierKeys.indexOf(e.key) < 0) {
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
    if (!browserKeeps(e)) {
      e.preventDefault();
    }
    queue({kind: Input.keyUp, key: e.key, code: e.code, flags: flagsOf(e)});
  }

  function onTap(e) {
    e.preventDefault();
    if (ended) {
      location.reload();
      return;
    }
    startAudio();
    queue({kind: Input.tap});
  }

  // ---- The picture. #screen holds the screen's own pixels; #view shows it in the largest 4:3
  // box that fits the stage, on the border colour: enlarged by whole factors with
  // nearest-neighbour sampling, then reduced smoothly by less than one step, so that every
  // emulated pixel has the same size with at most one blended device pixel at its edges.
  const stage = document.getElementById('stage');
  const view = document.getElementById('view');
  const screen = document.getElementById('screen');
  const screenContext = screen.getContext('2d');
  const viewContext = view.getContext('2d');
  const enlarged = document.createElement('canvas');
  const enlargedContext = enlarged.getContext('2d');
  let image = null;
  let border = '#000000';
  let imagePending = false;
  let drawRequested = false;
  let framesDrawn = 0;
  let lastDrawAt = 0;  // performance.now() of the last screen drawn

  function present(rgba, width, height, borderRgb) {
    if (image === null || image.width !== width || image.height !== height) {
      image = new ImageData(width, height);
    }
    image.data.set(rgba);
    border = '#' + borderRgb.toString(16).padStart(6, '0');
    imagePending = true;
    requestDraw();
  }

  function requestDraw() {
    if (!drawRequested) {
      drawRequested = true;
      requestAnimationFrame(draw);
    }
  }

  function draw() {
    drawRequested = false;
    if (imagePending) {
      imagePending = false;
      if (screen.width !== image.width || screen.height !== image.height) {
        screen.width = image.width;
        screen.height = image.height;
      }
      screenContext.putImageData(image, 0, 0);
      ++framesDrawn;
      lastDrawAt = performance.now();
    }
    drawView();
  }

  // The largest 4:3 box in a drawable area, centred, and the whole enlargement factors that
  // make the screen at least that large: the window's rule.
  function fitPicture(areaWidth, areaHeight, sourceWidth, sourceHeight) {
    let width = areaWidth;
    let height = areaHeight;
    if (areaWidth * 3 >= areaHeight * 4) {
      width = Math.min(areaWidth, Math.round(areaHeight * 4 / 3));
    } else {
      height = Math.min(areaHeight, Math.round(areaWidth * 3 / 4));
    }
    return {
      x: Math.floor((areaWidth - width) / 2),
      y: Math.floor((areaHeight - height) / 2),
      width: width,
      height: height,
      scaleX: Math.max(1, Math.ceil(width / sourceWidth)),
      scaleY: Math.max(1, Math.ceil(height / sourceHeight)),
    };
  }

  function drawView() {
    viewContext.fillStyle = border;
    viewContext.fillRect(0, 0, view.width, view.height);
    if (image === null || view.width === 0 || view.height === 0) {
      return;
    }
    const box = fitPicture(view.width, view.height, screen.width, screen.height);
    const width = screen.width * box.scaleX;
    const height = screen.height * box.scaleY;
    if (enlarged.width !== width || enlarged.height !== height) {
      enlarged.width = width;
      enlarged.height = height;
    }
    enlargedContext.imageSmoothingEnabled = false;
    enlargedContext.drawImage(screen, 0, 0, width, height);
    viewContext.imageSmoothingEnabled = true;
    viewContext.imageSmoothingQuality = 'low';
    viewContext.drawImage(enlarged, box.x, box.y, box.width, box.height);
  }

  // The view canvas covers the stage in device pixels.
  function resizeView(deviceWidth, deviceHeight) {
    if (view.width !== deviceWidth || view.height !== deviceHeight) {
      view.width = deviceWidth;
      view.height = deviceHeight;
    }
    drawView();
  }

  if (typeof ResizeObserver === 'function') {
    new ResizeObserver(function (entries) {
      const entry = entries[entries.length - 1];
      if (entry.devicePixelContentBoxSize) {
        const size = entry.devicePixelContentBoxSize[0];
        resizeView(size.inlineSize, size.blockSize);
      } else {
        const size = entry.contentRect;
        resizeView(Math.round(size.width * devicePixelRatio),
                   Math.round(size.height * devicePixelRatio));
      }
    }).observe(view);
  }

  function toggleFullscreen() {
    if (document.fullscreenElement) {
      document.exitFullscreen().catch(function () {});
    } else if (stage.requestFullscreen) {
      stage.requestFullscreen().catch(function () {});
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

  function setMuted(value) {
    muted = value;
    if (audio !== null) {
      audio.master.gain.value = muted ? 0 : 1;
    }
    muteButton.textContent = muted ? 'Sound on' : 'Sound off';
    muteButton.setAttribute('aria-pressed', muted ? 'true' : 'false');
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

  // ---- The end of the program: the canvas keeps its last screen; a key or a click reloads
  // the page, which starts the game afresh (a fresh time of day for the random generator).
  let ended = false;
  function programEnded(status) {
    ended = true;
    document.getElementById('ended').hidden = false;
    document.body.classList.add('ended');
    if (audio !== null) {
      audio.context.close().catch(function () {});
      audio = null;
    }
  }

  // ---- Wiring.
  const muteButton = document.getElementById('mute');
  window.addEventListener('keydown', onKeyDown, true);
  window.addEventListener('keyup', onKeyUp, true);
  window.addEventListener('blur', function () { queue({kind: Input.releaseAll}); });
  document.addEventListener('visibilitychange', onVisibilityChange);
  view.addEventListener('pointerdown', onTap);
  // Touches count as the user's gesture only when they end: start the sound there too.
  view.addEventListener('pointerup', startAudio);
  view.addEventListener('touchstart', function (e) { e.preventDefault(); }, {passive: false});
  view.addEventListener('touchend', function (e) { e.preventDefault(); startAudio(); },
                        {passive: false});
  function button(id, action) {
    const element = document.getElementById(id);
    // The buttons never take the focus, so the space bar stays the game's.
    element.addEventListener('mousedown', function (e) { e.preventDefault(); });
    element.addEventListener('click', function (e) {
      e.preventDefault();
      if (ended) {
        location.reload();
        return;
      }
      startAudio();
      action();
    });
  }
  button('fullscreen', toggleFullscreen);
  button('mute', function () { setMuted(!muted); });
  button('esc', function () { queue({kind: Input.escButton}); });
  document.addEventListener('click', function () {
    if (ended) {
      location.reload();
    }
  });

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
      };
    },
  };
})();
