// The speaker: the tone timeline played by one band-limited square oscillator, at the timeline's
// times plus one constant latency, at the window's level. Its audio context is made with the
// page, suspended, and the first key or click resumes it, as browsers require: making a context
// takes tens of milliseconds, which the first key of a match would otherwise wait for. The game's
// pace never waits for it. It is silent and suspended while the page is hidden, and closed for
// good once the game is over.
function garvokSpeaker(clock, ending) {
  'use strict';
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
  let started = false;                // a key or click has let the sound start
  let soundsQueued = 0;
  let lastSoundStart = 0;
  const sounds = [];                 // queued sounds not yet over, in timeline seconds

  // The context and its oscillator, made suspended; false where the browser has none.
  function prepare() {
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
        if (!started) {
          // Browsers make it suspended without a gesture; some let it run: it waits for one.
          context.suspend().catch(function () {});
        }
      } catch (error) {
        audio = null;
      }
    }
    return audio !== null;
  }

  function start() {
    if (ending.over()) {
      return;  // no sound for a page whose game is over
    }
    started = true;
    if (!prepare()) {
      return;
    }
    if (audio.context.state !== 'running' && !clock.held()) {
      audio.context.resume().catch(function () {});
    }
  }

  function running() {
    return started && audio !== null && audio.context.state === 'running' &&
        !clock.held();
  }

  // Ties the timeline to the audio clock afresh and schedules what is still to play.
  function reanchor() {
    if (!running()) {
      return;
    }
    const context = audio.context;
    anchor = context.currentTime + kLatency - clock.now() / 1000;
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
    const t = clock.now() / 1000;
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
    const expected = anchor + clock.now() / 1000 - kLatency;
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

  // The page is hidden: silence at once, and the audio clock stopped with the page's.
  function pause() {
    if (audio !== null) {
      audio.gain.gain.cancelScheduledValues(0);
      audio.gain.gain.setValueAtTime(0, audio.context.currentTime);
      audio.context.suspend().catch(function () {});
    }
  }

  // The page shows again: the timeline tied to the audio clock once it runs.
  function resume() {
    if (audio !== null && started) {
      if (audio.context.state === 'running') {
        reanchor();
      } else {
        audio.context.resume().catch(function () {});
      }
    }
  }

  function close() {
    if (audio !== null) {
      audio.context.close().catch(function () {});
      audio = null;
    }
  }

  function setMuted(value) {
    muted = value;
    if (audio !== null) {
      audio.master.gain.value = muted ? 0 : 1;
    }
  }

  function status() {
    return {
      soundsQueued: soundsQueued,
      lastSoundStart: lastSoundStart,
      audio: audio === null ? 'none' : audio.context.state,
      // The audio clock's time at timeline time 0, and its time now.
      audioAnchor: audio === null ? null : anchor,
      audioTime: audio === null ? null : audio.context.currentTime,
      audioResyncs: resyncs,
    };
  }

  prepare();

  return {
    start: start,
    started: function () { return started; },
    soundQueued: soundQueued,
    soundStopped: soundStopped,
    pause: pause,
    resume: resume,
    close: close,
    setMuted: setMuted,
    muted: function () { return muted; },
    status: status,
  };
}
