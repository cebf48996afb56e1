// The keys and taps, queued for the program's next poll (js_take_input), with the page's other
// requests to the program: a recording to watch, a moment of it to go to. The browser's own keys
// stay the browser's, Alt+Enter switches fullscreen, and a key after the end starts the game
// again.
function garvokInput(picture, speaker, fullscreen, ending) {
  'use strict';
  // The numbers are browser_events.h's (browser_events.js, written by the build).
  const Input = garvokInputKind;
  const Flag = garvokInputFlag;
  const kMostQueued = 64;
  const input = [];
  const queuedListeners = [];

  // A page that stops polling (it never does for long) drops new presses beyond kMostQueued,
  // never a release.
  function queue(event) {
    const press = event.kind === Input.keyDown || event.kind === Input.tap ||
        event.kind === Input.escButton;
    if (!press || input.length < kMostQueued) {
      input.push(event);
    }
    for (const listener of queuedListeners) {
      listener();
    }
  }

  function waiting() {
    return input.length > 0;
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

  // The page's controls take the keyboard's focus (Tab goes from one to the next), and then the
  // keys that work them are theirs: Tab itself, Enter and the space bar, and the timeline's
  // keys on the timeline. ESC gives the keys back to the game (the focus goes to the picture).
  // Every other key, and every key while the picture or nothing has the focus, is the game's.
  const kControlKeys = ['Tab', 'Enter', ' '];
  const kTimelineKeys = ['ArrowLeft', 'ArrowRight', 'ArrowUp', 'ArrowDown', 'Home', 'End',
                         'PageUp', 'PageDown'];

  function focusedControl() {
    const focused = document.activeElement;
    return focused instanceof Element && focused !== picture.area &&
        focused.matches('button, input, select, textarea, a[href]') ? focused : null;
  }

  // Alt+Enter still switches fullscreen, and Ctrl and Meta stay the browser's.
  function controlsKey(e) {
    const control = focusedControl();
    if (control === null || e.altKey || e.ctrlKey || e.metaKey) {
      return false;
    }
    return kControlKeys.indexOf(e.key) >= 0 || e.key === 'Escape' ||
        (control.type === 'range' && kTimelineKeys.indexOf(e.key) >= 0);
  }

  // The keys back to the game from a control: the picture has the focus.
  function backToThePicture(e) {
    e.preventDefault();
    picture.area.focus({preventScroll: true});
  }

  function onKeyDown(e) {
    if (ending.failed()) {
      return;
    }
    if (controlsKey(e)) {
      if (e.key === 'Escape') {
        backToThePicture(e);
      }
      return;
    }
    if (ending.ended()) {
      // A key pressed after the end starts the game again (not the repeats of one held since);
      // the shift keys alone and the browser's own keys do not.
      if (!e.repeat && !browserKeeps(e) && kModifierKeys.indexOf(e.key) < 0) {
        ending.restart(e);
      }
      return;
    }
    speaker.start();
    if ((e.code === 'Enter' || e.code === 'NumpadEnter' || e.key === 'Enter') && e.altKey) {
      e.preventDefault();
      if (!e.repeat) {
        fullscreen.toggle();
      }
      return;
    }
    if (!browserKeeps(e)) {
      e.preventDefault();
    }
    queue({kind: Input.keyDown, key: e.key, code: e.code, flags: flagsOf(e)});
  }

  function onKeyUp(e) {
    if (ending.over() || controlsKey(e)) {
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
    if (ending.over()) {
      return;  // the page's own listener starts it again
    }
    speaker.start();
    queue({kind: Input.tap});
  }

  // Every key and button the game holds is let go (the page hid or lost the focus).
  function releaseAll() {
    queue({kind: Input.releaseAll});
  }

  function pressEsc() {
    queue({kind: Input.escButton});
  }

  // A button that stands for a key (the controls of watching): the key goes down and up.
  function pressKey(key, code) {
    queue({kind: Input.keyDown, key: key, code: code, flags: 0});
    queue({kind: Input.keyUp, key: key, code: code, flags: 0});
  }

  // The page has a recording for the program, or a moment of it: asked once however often it
  // changes before the program's next poll (which reads the latest).
  function requestOnce(kind) {
    if (!input.some(function (event) { return event.kind === kind; })) {
      queue({kind: kind});
    }
  }

  window.addEventListener('keydown', onKeyDown, true);
  window.addEventListener('keyup', onKeyUp, true);
  window.addEventListener('blur', releaseAll);
  picture.area.addEventListener('pointerdown', onTap);
  // Touches count as the user's gesture only when they end: start the sound there too.
  picture.area.addEventListener('pointerup', function () { speaker.start(); });

  return {
    takeInput: takeInput,
    waiting: waiting,
    // `listener` is called whenever an event is queued (waking.js wakes the program).
    onQueued: function (listener) { queuedListeners.push(listener); },
    releaseAll: releaseAll,
    pressEsc: pressEsc,
    pressKey: pressKey,
    requestWatch: function () { requestOnce(Input.watch); },
    requestSeek: function () { requestOnce(Input.seek); },
  };
}
