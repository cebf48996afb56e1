"""The real page in headless Chromium, served from 127.0.0.1, against the native replay runner.

Run one test: page_test.py PageTest.test_title_shows_the_native_screen. Needs GARVOK_SITE (the
built site) and GARVOK_REPLAY (the native garvok-replay). No test asserts real-time pacing:
headless Chromium stalls now and then by a fraction of a second.
"""

import base64
import json
import math
import os
import shutil
import struct
import subprocess
import tempfile
import time
import unittest
import urllib.request

from page_session import Browser, Server, decode_png, native_screen, shows_the_verdict

SITE = os.environ.get("GARVOK_SITE", "")
REPLAY = os.environ.get("GARVOK_REPLAY", "")
# The desktop's icon tool (native), and what versions the page's service worker.
ICONS = os.environ.get("GARVOK_ICONS", "")
CMAKE = os.environ.get("GARVOK_CMAKE", "cmake")
PAGE_SOURCES = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "programs",
                            "garvok-web")


def differing_pixels(a, b):
    return sum(1 for i in range(0, len(a), 3) if a[i:i + 3] != b[i:i + 3])


def check_picture(shot, area, screen):
    """What the page shows (a screenshot) in the picture's area (x, y, width, height in device
    pixels) against the screen's own pixels, device pixel by device pixel: how many pixels inside
    one emulated pixel show it exactly, how many that straddle two blend them by how much of each
    they cover, and how many around the picture are not the border's black."""
    shot_width, _, channels, shown = shot
    ax, ay, vw, vh = area
    W, H, src = screen
    bw, bh = vw, vh
    if vw * 3 >= vh * 4:
        bw = min(vw, round(vh * 4 / 3))
    else:
        bh = min(vh, round(vw * 3 / 4))
    bx, by = (vw - bw) // 2, (vh - bh) // 2

    def span(d, size, source):
        a, b = d * source / size, (d + 1) * source / size
        first, last = math.floor(a), math.ceil(b) - 1
        return first == last, first, (b - last) / (b - a)
    xs = [span(x, bw, W) for x in range(bw)]
    ys = [span(y, bh, H) for y in range(bh)]

    def at_screen(x, y):
        i = 3 * (y * W + x)
        return src[i:i + 3]

    def blend_ok(v, left, right, cover):
        for c in range(3):
            if left[c] == right[c]:
                if abs(v[c] - left[c]) > 2:
                    return False
                continue
            w = (v[c] - left[c]) / (right[c] - left[c])
            if w < -0.02 or w > 1.02 or abs(w - cover) > 0.3:
                return False
        return True

    counts = {"view": [vw, vh], "box": [bw, bh], "pureChecked": 0, "pureWrong": 0,
              "blendsChecked": 0, "blendsWrong": 0, "outsideWrong": 0}
    for y in range(vh):
        row = channels * ((ay + y) * shot_width + ax)
        for x in range(vw):
            i = row + channels * x
            v = shown[i:i + 3]
            if x < bx or x >= bx + bw or y < by or y >= by + bh:
                if v != b"\0\0\0":
                    counts["outsideWrong"] += 1
                continue
            x_pure, x_first, x_cover = xs[x - bx]
            y_pure, y_first, y_cover = ys[y - by]
            if x_pure and y_pure:
                counts["pureChecked"] += 1
                if at_screen(x_first, y_first) != v:
                    counts["pureWrong"] += 1
            elif x_pure != y_pure:
                cover = y_cover if x_pure else x_cover
                if cover < 0.3 or cover > 0.7:
                    continue
                left = at_screen(x_first, y_first)
                right = at_screen(x_first, y_first + 1) if x_pure else \
                    at_screen(x_first + 1, y_first)
                if left == right:
                    continue
                counts["blendsChecked"] += 1
                if not blend_ok(v, left, right, cover):
                    counts["blendsWrong"] += 1
    return counts


# Run in the page before its scripts (the page makes its AudioContext as it starts): records
# what the page sends to the speaker (the input of its AudioContext's destination) with an
# AudioWorklet, in blocks stamped with the audio clock's time of their first sample.
TAP_SPEAKER = """(() => {
  window.recorded = [];
  const tap = `class Tap extends AudioWorkletProcessor {
    constructor() { super(); this.block = new Float32Array(4096); this.filled = 0; this.at = 0; }
    process(inputs) {
      const samples = inputs[0][0] || new Float32Array(128);
      if (this.filled === 0) this.at = currentTime;
      this.block.set(samples, this.filled);
      this.filled += samples.length;
      if (this.filled === this.block.length) {
        this.port.postMessage({at: this.at, rate: sampleRate, samples: this.block.slice(0)});
        this.filled = 0;
      }
      return true;
    }
  }
  registerProcessor('tap', Tap);`;
  const url = URL.createObjectURL(new Blob([tap], {type: 'application/javascript'}));
  const connect = AudioNode.prototype.connect;
  AudioNode.prototype.connect = function (target, ...rest) {
    const result = connect.call(this, target, ...rest);
    if (target instanceof AudioDestinationNode) {
      const source = this;
      source.context.audioWorklet.addModule(url).then(() => {
        const node = new AudioWorkletNode(source.context, 'tap');
        node.port.onmessage = (e) => recorded.push(e.data);
        connect.call(source, node);
        // Its output is silence; connected, the context renders it every quantum.
        connect.call(node, source.context.destination);
      });
    }
    return result;
  };
})()"""

# Run in the page before the first key: logs every sound the program queues.
LOG_QUEUED = """(() => {
  window.queued = [];
  const queue = garvokBrowser.soundQueued;
  garvokBrowser.soundQueued = function (start, end, frequency, rest) {
    queued.push({start: start, end: end, frequency: frequency, rest: rest});
    return queue(start, end, frequency, rest);
  };
})()"""

RECORDING = """(() => {
  const blocks = recorded.map((b) => ({at: b.at, rate: b.rate,
    samples: btoa(String.fromCharCode(...new Uint8Array(b.samples.buffer)))}));
  return {blocks: blocks, queued: queued};
})()"""


# Run in the page before its scripts: every AudioContext it makes, to see which still run.
COUNT_AUDIO_CONTEXTS = """(() => {
  window.audioContexts = [];
  const Real = window.AudioContext;
  window.AudioContext = class extends Real {
    constructor(...rest) { super(...rest); audioContexts.push(this); }
  };
})()"""

# Run in the page: every call the page makes to lock and unlock keys, passed on to the browser.
RECORD_KEYBOARD_LOCK = """(() => {
  window.locks = [];
  const keyboard = navigator.keyboard;
  const lock = keyboard.lock.bind(keyboard), unlock = keyboard.unlock.bind(keyboard);
  keyboard.lock = (keys) => { locks.push(['lock', keys]); return lock(keys); };
  keyboard.unlock = () => { locks.push(['unlock']); return unlock(); };
})()"""

ALT_ENTER = {"key": "Enter", "code": "Enter", "windowsVirtualKeyCode": 13, "modifiers": 1}

# Whether an element shows: it has boxes on the page.
SHOWN = ("(id) => { const e = document.getElementById(id);"
         " return !!e && e.getClientRects().length > 0; }")


class PageTest(unittest.TestCase):
    def setUp(self):
        self.scratch = tempfile.TemporaryDirectory(prefix="garvok-page-")
        self.server = Server(SITE)
        self.addCleanup(self.server.stop)
        self.browser = Browser()
        self.addCleanup(self.browser.close)
        self.browser.open_page()
        self.load()

    def load(self):
        self.browser.open_afresh(self.server.origin + "/")
        self.browser.wait_for(
            lambda: self.browser.evaluate(
                "typeof garvokBrowser !== 'undefined' && garvokBrowser.status().framesDrawn > 0"),
            what="the first screen")

    def tearDown(self):
        self.scratch.cleanup()

    def native(self, *lines):
        return native_screen(REPLAY, list(lines), self.scratch.name)

    def wait_for_status(self, predicate, what, timeout=20):
        return self.browser.wait_for(
            lambda: (lambda s: s if predicate(s) else None)(self.browser.status()),
            timeout=timeout, what=what)

    def assert_shows_the_playfield(self):
        """Nearly every pixel as the native runner's playfield (only the Garvok and the car
        move with the random generator, which the page seeds from the real time of day)."""
        width, height, playfield = self.native(
            "at 100 key space", "at 1000 screen SCREEN", "stop 1100")

        def close_to_playfield():
            shown = self.browser.screen_pixels()
            if shown[:2] != (width, height):
                return None
            return differing_pixels(shown[2], playfield) < width * height // 20
        self.browser.wait_for(close_to_playfield, what="the playfield")

    def assert_shows_the_verdict_panel(self):
        """The verdict's panel as the native runner draws it: its frame, its dark inside and
        the Garvok. The result and the parting line depend on the scores and the random
        generator, so their rows are left out."""
        width, _, verdict = self.native(
            "at 100 key space", "at 1000 key esc", "at 2000 screen SCREEN", "stop 2100")

        def panel(rgb):
            return [rgb[3 * (y * width + x):3 * (y * width + x) + 3]
                    for y in range(70, 130) for x in range(69, 251)
                    if not (80 <= y <= 87 or 112 <= y <= 119)]
        expected = panel(verdict)
        self.browser.wait_for(lambda: panel(self.browser.screen_pixels()[2]) == expected,
                              what="the verdict panel")

    def test_title_shows_the_native_screen(self):
        width, height, title = self.native("at 2000 screen SCREEN", "at 2100 key esc")
        self.wait_for_status(lambda s: s["time"] >= 2000, "two seconds on the title")
        self.assertEqual(self.browser.screen_pixels(), (width, height, title))
        # What the canvas shows is the screen's own pixels, not a scaled copy.
        self.assertEqual(
            self.browser.evaluate("(() => { const c = document.getElementById('screen');"
                                  " return [c.width, c.height]; })()"), [width, height])

    def check_what_is_shown(self, width, height, scale):
        """Emulates a page of width x height CSS pixels at `scale` device pixels each, and checks
        what it shows (a screenshot, as composited) against the screen, once the picture has
        taken the new size."""
        self.browser.send("Emulation.setDeviceMetricsOverride",
                          {"width": width, "height": height, "deviceScaleFactor": scale,
                           "mobile": False})
        self.wait_for_status(lambda s: s["time"] >= 1000, "the title")
        area = self.browser.wait_for(lambda: self.browser.evaluate(f"""(() => {{
          const r = document.getElementById('picture').getBoundingClientRect();
          const v = document.getElementById('view');
          return r.width === {width} && v.getBoundingClientRect().width > 0
              && [r.x, r.y, r.width, r.height, v.width, v.height];
        }})()"""), what="the picture to take the new size")
        time.sleep(0.3)
        shot = decode_png(base64.b64decode(
            self.browser.send("Page.captureScreenshot", {"format": "png"})["data"]))
        self.assertEqual(shot[0], width * scale)
        device_area = [round(length * scale) for length in area[:4]]
        check = check_picture(shot, device_area, self.browser.screen_pixels())
        # The backing store holds at least every device pixel of the box.
        self.assertGreaterEqual(area[4], check["box"][0], (area, check))
        self.assertGreaterEqual(area[5], check["box"][1], (area, check))
        return check

    def test_the_picture_is_sharp_at_4_to_3_on_a_fractional_scale(self):
        # A page size where neither axis is a whole multiple of the screen.
        check = self.check_what_is_shown(1003, 757, 1)
        self.assertLess(abs(check["box"][0] / check["box"][1] - 4 / 3), 0.01, check)
        self.assertTrue(check["box"][0] == check["view"][0] or check["box"][1] == check["view"][1],
                        check)
        # Every device pixel inside one emulated pixel shows it exactly; one that straddles two
        # blends them by how much of each it covers (nearest-neighbour sampling would give all
        # of one, and rows of uneven height); around the picture, the border colour.
        self.assertEqual(check["pureWrong"], 0, check)
        self.assertGreater(check["pureChecked"], check["box"][0] * check["box"][1] // 3, check)
        self.assertEqual(check["blendsWrong"], 0, check)
        self.assertGreater(check["blendsChecked"], 1000, check)
        self.assertEqual(check["outsideWrong"], 0, check)

    def test_the_picture_is_sharp_under_a_device_scale_factor(self):
        # An emulated device of twice the pixels: the picture uses them all.
        check = self.check_what_is_shown(701, 523, 2)
        self.assertEqual(check["view"][0], 1402, check)
        self.assertEqual(check["pureWrong"], 0, check)
        self.assertGreater(check["pureChecked"], check["box"][0] * check["box"][1] // 3, check)
        self.assertEqual(check["blendsWrong"], 0, check)
        self.assertEqual(check["outsideWrong"], 0, check)

    def test_the_view_is_drawn_once_a_new_screen_and_never_for_the_same(self):
        # The title stands still: nothing is drawn again.
        self.wait_for_status(lambda s: s["time"] >= 1500, "the title")
        still = self.browser.status()
        time.sleep(1.0)
        later = self.browser.status()
        self.assertEqual((later["framesDrawn"], later["viewsDrawn"]),
                         (still["framesDrawn"], still["viewsDrawn"]))
        # In a match, one pass of the view for each new screen.
        self.browser.press("space")
        self.assert_shows_the_playfield()
        start = self.browser.status()
        time.sleep(1.0)
        end = self.browser.status()
        frames = end["framesDrawn"] - start["framesDrawn"]
        self.assertGreater(frames, 5)
        self.assertEqual(end["viewsDrawn"] - start["viewsDrawn"], frames)

    def switch_fullscreen(self, expected):
        self.browser.send("Input.dispatchKeyEvent", dict(ALT_ENTER, type="keyDown"))
        self.browser.send("Input.dispatchKeyEvent", dict(ALT_ENTER, type="keyUp"))
        self.browser.wait_for(
            lambda: self.browser.evaluate(
                "document.fullscreenElement === document.getElementById('stage')")
            == expected, what=f"fullscreen {'on' if expected else 'off'}")

    def test_alt_enter_switches_fullscreen(self):
        for expected in (True, False):
            self.switch_fullscreen(expected)
        # It is not a game key: the title is still waiting.
        self.assertEqual(self.browser.status()["soundsQueued"], 0)

    def test_fullscreen_takes_esc_for_the_game_with_keyboard_lock(self):
        self.browser.evaluate(RECORD_KEYBOARD_LOCK)
        self.switch_fullscreen(True)
        self.browser.wait_for(lambda: self.browser.evaluate("locks.length") > 0,
                              what="a keyboard lock")
        self.assertEqual(self.browser.evaluate("locks"), [["lock", ["Escape"]]])
        self.assertFalse(self.browser.evaluate(f"({SHOWN})('esc-hint')"))
        # ESC is the game's: it ends the match, and the page stays fullscreen.
        self.browser.press("space")
        self.assert_shows_the_playfield()
        self.browser.press("esc")
        self.assert_shows_the_verdict_panel()
        self.assertTrue(self.browser.evaluate("document.fullscreenElement !== null"))
        self.switch_fullscreen(False)
        self.browser.wait_for(lambda: self.browser.evaluate("locks.length") == 2,
                              what="the keys unlocked")
        self.assertEqual(self.browser.evaluate("locks[1]"), ["unlock"])

    def test_without_keyboard_lock_the_page_says_esc_leaves_fullscreen_first(self):
        self.browser.evaluate("Object.defineProperty(navigator, 'keyboard', {value: undefined})")
        self.assertFalse(self.browser.evaluate(f"({SHOWN})('esc-hint')"))
        self.switch_fullscreen(True)
        hint = self.browser.wait_for(
            lambda: self.browser.evaluate(
                f"({SHOWN})('esc-hint') && document.fullscreenElement.contains("
                "document.getElementById('esc-hint')) && "
                "document.getElementById('esc-hint').textContent"),
            what="the line about ESC beside the picture")
        self.assertIn("ESC leaves fullscreen first", " ".join(hint.split()))
        self.switch_fullscreen(False)
        # Gone with fullscreen (the browser tells the page after it has left it).
        self.browser.wait_for(lambda: not self.browser.evaluate(f"({SHOWN})('esc-hint')"),
                              what="the line about ESC gone")

    def record_speaker(self):
        """The page loaded afresh with its speaker tapped (this and every later load), and the
        sounds the program queues logged from here on."""
        self.browser.run_before_the_page(TAP_SPEAKER)
        self.load()
        self.browser.evaluate(LOG_QUEUED)

    def recorded_sound(self):
        """The recording's last unbroken stretch: (audio time of its first sample, rate,
        samples, the sounds queued). The audio thread may start with a stall; the stretch
        after it counts."""
        recording = self.browser.evaluate(RECORDING)
        blocks = recording["blocks"]
        self.assertTrue(blocks, "nothing was recorded")
        rate = blocks[0]["rate"]
        first = blocks[0]["at"]
        samples = []
        for block in blocks:
            data = base64.b64decode(block["samples"])
            if abs(block["at"] - (first + len(samples) / rate)) > 1.5 / rate:
                first = block["at"]
                samples = []
            samples.extend(struct.unpack(f"<{len(data) // 4}f", data))
        return first, rate, samples, recording["queued"]

    def test_the_speaker_plays_the_tone_timeline(self):
        self.record_speaker()
        self.browser.press("space")
        audible = lambda sound: not sound["rest"] and 0 < sound["frequency"] <= 19999

        # The match goes on without keys until a crash's noise has been played.
        def noise_played():
            status = self.browser.status()
            queued = self.browser.evaluate("queued")
            tones = [q for q in queued if audible(q)]
            return status if len(tones) >= 4 and status["time"] / 1000 > tones[3]["end"] + 0.3 \
                else None
        status = self.browser.wait_for(noise_played, timeout=60, what="a crash's noise")
        # The timeline reaches the speaker one constant latency later, at most 50 ms. One reading
        # also holds whatever stall the audio thread is passing through on a loaded machine, so
        # the latency is the least of a few readings.
        def lead_of(reading):
            return reading["audioAnchor"] + reading["time"] / 1000 - reading["audioTime"]
        leads = [lead_of(status)]
        for _ in range(4):
            time.sleep(0.02)
            leads.append(lead_of(self.browser.status()))
        self.assertGreater(min(leads), 0)
        self.assertLessEqual(min(leads), 0.05, leads)

        first, rate, samples, queued = self.recorded_sound()
        anchor = status["audioAnchor"]
        resynced = self.browser.status()["audioResyncs"] > 0

        def stretch(start, end):
            a = max(0, int((anchor + start - first) * rate))
            b = min(len(samples), int((anchor + end - first) * rate))
            return samples[a:b]

        checked = 0
        onsets = 0
        recorded_until = first + len(samples) / rate
        for index, sound in enumerate(queued):
            if not audible(sound) or anchor + sound["start"] - 0.02 < first \
                    or anchor + sound["end"] > recorded_until:
                continue
            with self.subTest(sound=sound):
                inner = stretch(sound["start"] + 0.003, sound["end"] - 0.003)
                self.assertGreater(len(inner), rate * 0.05)
                # At the window's level: peaks at -12 dBFS, no higher.
                peak = max(abs(x) for x in inner)
                self.assertLessEqual(peak, 0.2512 * 1.02)
                self.assertGreater(peak, 0.2)
                # At its own pitch, from the rising zero crossings.
                rises = [i - inner[i] / (inner[i + 1] - inner[i]) for i in range(len(inner) - 1)
                         if inner[i] < 0 <= inner[i + 1]]
                self.assertGreaterEqual(len(rises), 3)
                measured = (len(rises) - 1) * rate / (rises[-1] - rises[0])
                self.assertLess(abs(measured / sound["frequency"] - 1), 0.01)
                # A tone after silence starts at its own time on the speaker's clock (unless the
                # audio clock drifted meanwhile and the timeline was tied to it afresh): looked
                # for from the end of the last tone before it, or 20 ms before it.
                before = [q for q in queued[:index] if audible(q)]
                quiet_from = max(sound["start"] - 0.02,
                                 before[-1]["end"] + 0.001 if before else sound["start"] - 0.02)
                if sound["start"] - quiet_from >= 0.002 and not resynced:
                    around = stretch(quiet_from, sound["start"] + 0.02)
                    onset = next(i for i, x in enumerate(around) if abs(x) > 0.1)
                    self.assertLess(abs(onset / rate - (sound["start"] - quiet_from)), 0.002)
                    onsets += 1
                checked += 1
        self.assertGreaterEqual(checked, 3)
        if not resynced:
            self.assertGreaterEqual(onsets, 1)
        # The frame tone, 20000 Hz, is silence.
        frames = [q for q in queued if not q["rest"] and q["frequency"] == 20000
                  and first < anchor + q["start"] and anchor + q["end"] < recorded_until]
        self.assertTrue(frames)
        silent = stretch(frames[0]["start"] + 0.002, frames[0]["end"] - 0.002)
        self.assertLess(max(abs(x) for x in silent), 0.001)

    def test_the_mute_button_silences_the_speaker_and_the_game_goes_on(self):
        self.record_speaker()
        x, y = self.centre_of("mute")
        for kind in ("mousePressed", "mouseReleased"):
            self.browser.send("Input.dispatchMouseEvent",
                              {"type": kind, "x": x, "y": y, "button": "left", "clickCount": 1})
        self.assertEqual(self.browser.evaluate("document.getElementById('mute').ariaPressed"),
                         "true")
        self.browser.press("space")
        tones = lambda: [q for q in self.browser.evaluate("queued")
                         if not q["rest"] and 0 < q["frequency"] <= 19999]
        status = self.browser.wait_for(
            lambda: (lambda t, s: s if len(t) >= 2 and s["time"] / 1000 > t[1]["end"] + 0.3
                     else None)(tones(), self.browser.status()),
            timeout=60, what="a crash's noise")
        self.assertEqual(status["audio"], "running")
        first, rate, samples, queued = self.recorded_sound()
        # The recording holds the noise's first tone, and it is silent.
        noise = next(q for q in queued if not q["rest"] and 0 < q["frequency"] <= 19999)
        self.assertLessEqual(first, status["audioAnchor"] + noise["start"])
        self.assertGreaterEqual(first + len(samples) / rate, status["audioAnchor"] + noise["end"])
        self.assertEqual(max(abs(x) for x in samples), 0.0)

    def test_mute_is_kept_across_a_restart_and_a_visit_and_read_as_its_state(self):
        def mute_button():
            node = self.browser.accessible_node("#mute")
            return node["name"], node["properties"].get("pressed")
        self.browser.run_before_the_page(TAP_SPEAKER)
        self.load()
        # The name stays "Mute"; the state is whether it is pressed.
        self.assertEqual(mute_button(), ("Mute", "false"))
        self.browser.click(*self.browser.centre_of("mute"))
        self.assertEqual(mute_button(), ("Mute", "true"))
        # A game played to its end, then started again by a key.
        self.browser.press("space")
        self.assert_shows_the_playfield()
        self.browser.press("esc")
        self.assert_shows_the_verdict_panel()
        self.browser.press("a")
        self.wait_for_status(lambda s: s["ended"], "the program to end")
        self.browser.evaluate("window.before = true")
        self.browser.press("a")
        self.browser.wait_for(
            lambda: self.browser.evaluate(
                "typeof garvokBrowser !== 'undefined' && !window.before"
                " && garvokBrowser.status().framesDrawn > 0"),
            what="the page to start again")
        self.assertEqual(mute_button(), ("Mute", "true"))
        # Still silent in the new game.
        self.browser.evaluate(LOG_QUEUED)
        self.browser.press("space")
        tones = lambda: [q for q in self.browser.evaluate("queued")
                         if not q["rest"] and 0 < q["frequency"] <= 19999]
        self.browser.wait_for(
            lambda: (lambda t, s: len(t) >= 2 and s["time"] / 1000 > t[1]["end"] + 0.3)(
                tones(), self.browser.status()), timeout=60, what="a crash's noise")
        _, _, samples, _ = self.recorded_sound()
        self.assertEqual(max(abs(x) for x in samples), 0.0)
        # And on a later visit, until it is pressed again.
        for pressed in ("true", "false"):
            self.load()
            self.assertEqual(mute_button(), ("Mute", pressed))
            if pressed == "true":
                self.browser.click(*self.browser.centre_of("mute"))

    def test_no_audio_context_runs_after_the_end(self):
        # The press that ends the game, by touch and by mouse: its release comes after the end,
        # and neither it nor its click starts anything.
        touch_point = lambda: [{"x": x, "y": y}]
        ways = {
            "touch": (lambda: self.browser.send("Input.dispatchTouchEvent",
                                                {"type": "touchStart",
                                                 "touchPoints": touch_point()}),
                      lambda: self.browser.send("Input.dispatchTouchEvent",
                                                {"type": "touchEnd", "touchPoints": []})),
            "mouse": tuple(
                (lambda kind: lambda: self.browser.send(
                    "Input.dispatchMouseEvent", {"type": kind, "x": x, "y": y,
                                                 "button": "left", "clickCount": 1}))(kind)
                for kind in ("mousePressed", "mouseReleased")),
        }
        self.browser.run_before_the_page(COUNT_AUDIO_CONTEXTS)
        for way, (press, release) in ways.items():
            with self.subTest(way=way):
                self.load()
                x, y = self.browser.centre_of("view")
                press()
                release()
                self.assert_shows_the_playfield()
                self.browser.click(*self.browser.centre_of("esc"))
                self.assert_shows_the_verdict_panel()
                press()
                self.wait_for_status(lambda s: s["ended"], "the program to end")
                release()
                self.browser.wait_for(
                    lambda: self.browser.evaluate(
                        "audioContexts.every(c => c.state === 'closed')"),
                    what="every AudioContext closed")
                time.sleep(0.5)
                self.assertEqual(self.browser.evaluate("audioContexts.map(c => c.state)"),
                                 ["closed"])
                self.assertTrue(self.browser.status()["ended"], "the page started again")

    def test_the_page_describes_itself_and_lets_a_pinch_zoom(self):
        details = self.browser.evaluate("""(() => ({
          description: document.querySelector('meta[name=description]').content,
          viewport: document.querySelector('meta[name=viewport]').content,
          touchAction: getComputedStyle(document.getElementById('picture')).touchAction,
          // A touch's start on the picture is not cancelled: the browser may zoom.
          touchKept: document.getElementById('view').dispatchEvent(
              new TouchEvent('touchstart', {cancelable: true, bubbles: true})),
        }))()""")
        self.assertGreater(len(details["description"]), 40, details)
        self.assertNotIn("user-scalable", details["viewport"])
        self.assertNotIn("maximum-scale", details["viewport"])
        self.assertIn(details["touchAction"], ("auto", "manipulation", "pinch-zoom"), details)
        self.assertTrue(details["touchKept"], details)
        picture = self.browser.accessible_node("#view")
        self.assertEqual(picture["role"], "image")
        self.assertIn("game", picture["name"])
        ended = self.browser.accessible_node("#ended")
        self.assertEqual(ended["role"], "status")
        self.assertEqual(ended["properties"].get("live"), "polite")

    def test_on_a_touch_screen_the_page_says_tap(self):
        self.browser.send("Emulation.setTouchEmulationEnabled",
                          {"enabled": True, "maxTouchPoints": 5})
        self.load()
        help_text = " ".join(self.browser.evaluate(
            "document.getElementById('help').textContent").split())
        self.assertIn("Tap the picture", help_text)
        self.assertNotIn("key", help_text)
        self.browser.tap(*self.centre_of("view"))
        self.assert_shows_the_playfield()
        self.browser.tap(*self.centre_of("esc"))
        self.assert_shows_the_verdict_panel()
        self.browser.tap(*self.centre_of("view"))
        self.wait_for_status(lambda s: s["ended"], "the program to end")
        self.assertEqual(self.browser.evaluate("document.getElementById('ended').textContent"),
                         "The game has ended. Tap to start it again.")

    def test_without_audio_the_game_plays_silently(self):
        # A browser without Web Audio.
        self.browser.run_before_the_page(
            "window.AudioContext = undefined; window.webkitAudioContext = undefined")
        self.load()
        self.browser.press("space")
        self.assert_shows_the_playfield()
        before = self.browser.status()
        self.wait_for_status(lambda s: s["soundsQueued"] > before["soundsQueued"] + 10,
                             "the frame tones")
        self.assertEqual(self.browser.status()["audio"], "none")

    def test_every_key_is_the_games_but_the_browsers_own(self):
        # Each key as the page receives it: whether its default action is stopped.
        cases = [
            ({"key": " ", "code": "Space"}, True),
            ({"key": "Tab", "code": "Tab"}, True),
            ({"key": "ArrowDown", "code": "ArrowDown"}, True),
            ({"key": "F1", "code": "F1"}, True),
            ({"key": "Backspace", "code": "Backspace"}, True),
            ({"key": "F5", "code": "F5"}, False),
            ({"key": "F11", "code": "F11"}, False),
            ({"key": "F12", "code": "F12"}, False),
            ({"key": "r", "code": "KeyR", "ctrlKey": True}, False),
            ({"key": "c", "code": "KeyC", "metaKey": True}, False),
        ]
        for init, stopped in cases:
            with self.subTest(init):
                init = dict(init, cancelable=True, bubbles=True)
                got = self.browser.evaluate(
                    f"!document.body.dispatchEvent(new KeyboardEvent('keydown', {json.dumps(init)}))")
                self.assertEqual(got, stopped)

    def test_space_starts_a_match_and_a_key_starts_the_sound(self):
        # Made with the page, the AudioContext waits for a gesture.
        self.assertEqual(self.browser.status()["audio"], "suspended")
        self.browser.press("space")
        self.wait_for_status(lambda s: s["audio"] == "running", "the AudioContext to run")
        self.assert_shows_the_playfield()
        status = self.wait_for_status(lambda s: s["soundsQueued"] > 10, "the frame tones")
        self.assertFalse(status["ended"])

    def centre_of(self, element_id):
        return self.browser.evaluate(
            f"(() => {{ const r = document.getElementById('{element_id}').getBoundingClientRect();"
            " return [r.x + r.width / 2, r.y + r.height / 2]; })()")

    def test_a_touch_on_the_picture_starts_a_match_and_the_esc_button_ends_it(self):
        self.browser.tap(*self.centre_of("view"))
        self.assert_shows_the_playfield()
        x, y = self.centre_of("esc")
        for kind in ("mousePressed", "mouseReleased"):
            self.browser.send("Input.dispatchMouseEvent",
                              {"type": kind, "x": x, "y": y, "button": "left", "clickCount": 1})
        self.assert_shows_the_verdict_panel()
        # The button did not take the focus from the game.
        self.assertEqual(self.browser.evaluate("document.activeElement === document.body"), True)

    def test_esc_ends_the_match_and_a_key_starts_the_page_again(self):
        self.browser.press("space")
        self.assert_shows_the_playfield()
        self.browser.press("esc")
        self.assert_shows_the_verdict_panel()
        self.assertFalse(self.browser.status()["ended"])
        # The verdict waits for a key that goes down after it is shown: the panel is shown at
        # that wait.
        self.browser.press("a")
        self.wait_for_status(lambda s: s["ended"], "the program to end")
        # Said in the page's live region.
        self.assertEqual(self.browser.evaluate("document.getElementById('ended').textContent"),
                         "The game has ended. Press a key or click to start it again.")
        last = self.browser.screen_pixels()
        time.sleep(0.5)
        self.assertEqual(self.browser.screen_pixels(), last, "the canvas keeps its last screen")
        # A key then loads the page afresh: the title again, on a new clock.
        self.browser.press("a")
        self.browser.wait_for(
            lambda: self.browser.evaluate(
                "typeof garvokBrowser !== 'undefined' && !garvokBrowser.status().ended"
                " && garvokBrowser.status().framesDrawn > 0"),
            what="the page to start again")

    def test_no_request_leaves_the_origin(self):
        self.browser.press("space")
        self.assert_shows_the_playfield()
        self.browser.press("esc")
        self.browser.wait_for(lambda: shows_the_verdict(self.browser.screen_pixels()),
                              what="the verdict")
        self.browser.press("a")
        self.wait_for_status(lambda s: s["ended"], "the program to end")
        urls = self.browser.requested_urls()
        self.assertIn(self.server.origin + "/garvok.wasm", urls)
        for url in urls:
            # A data: address names its content itself; it is no request to anywhere.
            if not url.startswith("data:"):
                self.assertTrue(url.startswith(self.server.origin + "/"), url)

    def wait_for_the_worker(self):
        """Until the page's service worker has kept the site and controls the page."""
        self.assertTrue(self.browser.await_value(
            "navigator.serviceWorker.ready.then((r) => r.active !== null)"))
        self.browser.wait_for(
            lambda: self.browser.evaluate("navigator.serviceWorker.controller !== null"),
            what="the worker to control the page")

    def test_the_page_is_an_installable_app_with_the_desktops_icons(self):
        self.wait_for_the_worker()
        manifest = self.browser.send("Page.getAppManifest")
        self.assertEqual(manifest["errors"], [])
        data = json.loads(manifest["data"])
        for field in ("name", "short_name", "description", "start_url", "background_color",
                      "theme_color"):
            self.assertTrue(data.get(field), field)
        self.assertIn(data["display"], ("standalone", "fullscreen"))
        # What Chromium asks of a page before it offers to install it.
        self.assertEqual(
            self.browser.send("Page.getInstallabilityErrors")["installabilityErrors"], [])
        with tempfile.TemporaryDirectory(prefix="garvok-icons-") as drawn:
            subprocess.run([ICONS, "--page", drawn], check=True)
            sizes = {}
            for icon in data["icons"]:
                with self.subTest(icon=icon):
                    with urllib.request.urlopen(f"{self.server.origin}/{icon['src']}") as answer:
                        self.assertEqual(answer.headers["Content-Type"], "image/png")
                        width, height, channels, pixels = decode_png(answer.read())
                    self.assertEqual(icon["sizes"], f"{width}x{height}")
                    sizes.setdefault(icon.get("purpose", "any"), []).append(width)
                    # The desktop's tool draws the same picture.
                    with open(os.path.join(drawn, icon["src"]), "rb") as file:
                        self.assertEqual(decode_png(file.read()), (width, height, 4, pixels))
                    if icon.get("purpose") == "maskable":
                        # Opaque to the edges, the car inside the circle every shape keeps.
                        self.assertTrue(all(alpha == 255 for alpha in pixels[3::4]))
                        road = pixels[0:4]
                        centre, radius = width / 2, 0.4 * width
                        outside = [(x, y) for y in range(height) for x in range(width)
                                   if pixels[4 * (y * width + x):4 * (y * width + x) + 4] != road
                                   and (x + 0.5 - centre) ** 2 + (y + 0.5 - centre) ** 2
                                   > radius ** 2]
                        self.assertEqual(outside, [])
                        self.assertNotEqual(pixels.count(road), width * height)
        self.assertEqual(sorted(sizes["any"]), [192, 512])
        self.assertIn("maskable", sizes)

    def test_a_reload_offline_shows_the_title(self):
        width, height, title = self.native("at 2000 screen SCREEN", "at 2100 key esc")
        self.wait_for_the_worker()
        # The network gone: the server stopped and the page offline.
        self.server.stop()
        self.browser.send("Network.emulateNetworkConditions",
                          {"offline": True, "latency": 0, "downloadThroughput": -1,
                           "uploadThroughput": -1})
        self.browser.evaluate("window.before = true")
        self.browser.send("Page.reload")
        self.browser.wait_for(
            lambda: self.browser.evaluate(
                "!window.before && typeof garvokBrowser !== 'undefined'"
                " && garvokBrowser.status().time >= 2000"),
            what="two seconds on the title, offline")
        self.assertEqual(self.browser.screen_pixels(), (width, height, title))

    def test_a_new_build_replaces_the_old(self):
        site = os.path.join(self.scratch.name, "site")
        shutil.copytree(SITE, site)
        server = Server(site)
        self.addCleanup(server.stop)
        self.browser.open_afresh(server.origin + "/")
        self.wait_for_the_worker()
        kept = lambda: self.browser.await_value("caches.keys()")
        first = kept()
        self.assertEqual(len(first), 1, first)
        # The next build: a changed page, and its worker stamped as the build does.
        with open(os.path.join(site, "index.html"), "r+") as file:
            page = file.read().replace("<title>", '<meta name="build" content="next"><title>')
            file.seek(0)
            file.write(page)
        subprocess.run([CMAKE, f"-DSITE={site}",
                        f"-DTEMPLATE={os.path.join(PAGE_SOURCES, 'service-worker.js.in')}",
                        "-P", os.path.join(PAGE_SOURCES, "stamp_worker.cmake")], check=True)
        # A load finds the new worker (the browser looks for it a moment after the load), which
        # keeps the new build in place of the old; the load after it shows the new build.
        self.browser.send("Page.reload")
        now_kept = self.browser.wait_for(
            lambda: (lambda names: names if names != first and len(names) == 1 else None)(
                kept()), what="the new build kept in place of the old")
        self.browser.send("Page.reload")
        self.browser.wait_for(
            lambda: self.browser.evaluate("document.querySelector('meta[name=build]') !== null"),
            what="the new build shown")
        self.assertNotEqual(now_kept, first)

    def test_hiding_the_page_holds_the_game_time(self):
        self.browser.press("space")
        self.assert_shows_the_playfield()
        other = self.browser.send(
            "Target.createTarget", {"url": "about:blank"}, session=False)["targetId"]
        self.browser.send("Target.activateTarget", {"targetId": other}, session=False)
        self.browser.wait_for(
            lambda: self.browser.evaluate("document.visibilityState") == "hidden",
            what="the page to be hidden")
        held = self.browser.status()
        held_screen = self.browser.screen_pixels()
        time.sleep(1.5)
        still = self.browser.status()
        for field in ("time", "framesDrawn", "soundsQueued", "lastSoundStart"):
            self.assertEqual(still[field], held[field], field)
        self.assertEqual(self.browser.screen_pixels(), held_screen)

        self.browser.send("Target.activateTarget", {"targetId": self.browser.target},
                          session=False)
        shown = self.wait_for_status(
            lambda s: not s["hidden"] and s["soundsQueued"] > held["soundsQueued"],
            "the game to go on")
        # It goes on where it stopped: the hidden stretch is not on the game's clock.
        self.assertLess(shown["time"] - held["time"], 1500)
        self.assertGreater(shown["lastSoundStart"], held["lastSoundStart"])


class BrokenPageTest(unittest.TestCase):
    """The page where the game cannot run, each case on its own copy of the site: a message in
    place of the picture says what failed and what to do, and no button is left that does
    nothing."""

    def setUp(self):
        self.scratch = tempfile.TemporaryDirectory(prefix="garvok-broken-")
        self.addCleanup(self.scratch.cleanup)
        self.browser = Browser()
        self.addCleanup(self.browser.close)
        self.browser.open_page()

    def site_copy(self, name):
        site = os.path.join(self.scratch.name, name)
        shutil.copytree(SITE, site)
        return site

    def serve(self, site):
        server = Server(site)
        self.addCleanup(server.stop)
        return server.origin + "/"

    def assert_says(self, url, *fragments):
        """The message at `url` (None: on the page already open) says each of `fragments`."""
        if url is not None:
            self.browser.open_afresh(url)
        shown = self.browser.wait_for(lambda: self.browser.evaluate(f"""(() => {{
          const problem = document.getElementById('problem'), shown = {SHOWN};
          if (!shown('problem')) return null;
          return {{text: problem.textContent, picture: shown('view'),
                   buttons: ['esc', 'mute', 'fullscreen'].filter(shown)}};
        }})()"""), what="the page's message")
        for fragment in fragments:
            self.assertIn(fragment, shown["text"])
        self.assertFalse(shown["picture"], shown)
        self.assertEqual(shown["buttons"], [], shown)
        return shown

    def test_a_program_that_cannot_load_says_why(self):
        def without(site):
            os.remove(os.path.join(site, "garvok.wasm"))

        def html_in_its_place(site):
            shutil.copy(os.path.join(site, "index.html"), os.path.join(site, "garvok.wasm"))

        def cut_short(site):
            path = os.path.join(site, "garvok.wasm")
            with open(path, "rb") as file:
                start = file.read(4096)
            with open(path, "wb") as file:
                file.write(start)

        cases = [
            ("without its .wasm", without, ["answered 404", "Publish the whole folder"]),
            ("a page in its place", html_in_its_place, ["something else in its place"]),
            ("cut short", cut_short, ["CompileError", "from the same build"]),
        ]
        for name, damage, fragments in cases:
            with self.subTest(name):
                site = self.site_copy(name)
                damage(site)
                self.assert_says(self.serve(site), *fragments)
        with self.subTest("opened from the disk"):
            site = self.site_copy("file")
            self.assert_says("file://" + site + "/index.html", "opened on the disk",
                             "make serve")
        with self.subTest("a browser without WebAssembly"):
            self.browser.run_before_the_page("delete window.WebAssembly;")
            self.assert_says(self.serve(self.site_copy("no-wasm")), "has no WebAssembly")

    def test_the_program_failing_says_so(self):
        url = self.serve(SITE)
        # In a match: the page's picture breaks under the running program.
        self.browser.open_afresh(url)
        self.browser.wait_for(
            lambda: self.browser.evaluate(
                "typeof garvokBrowser !== 'undefined' && garvokBrowser.status().framesDrawn > 0"),
            what="the first screen")
        self.browser.evaluate(
            "garvokBrowser.present = () => { throw new Error('the canvas broke'); }")
        self.browser.press("space")
        self.assert_says(None, "stopped on an error", "the canvas broke", "Reload")
        self.assertEqual(self.browser.status()["audio"], "none")
        # At its start.
        self.browser.run_before_the_page(
            "window.ImageData = function () { throw new Error('no pictures'); };")
        self.assert_says(url, "stopped on an error", "no pictures")

    def test_without_javascript_the_page_says_it_needs_it(self):
        self.browser.send("Emulation.setScriptExecutionDisabled", {"value": True})
        self.browser.open_afresh(self.serve(SITE))
        shown = self.browser.wait_for(lambda: self.browser.evaluate(f"""(() => {{
          const line = document.querySelector('noscript p'), shown = {SHOWN};
          return line && line.getClientRects().length > 0 && {{
              text: line.textContent, buttons: ['esc', 'mute', 'fullscreen'].filter(shown),
              loading: shown('loading')}};
        }})()"""), what="the line about JavaScript")
        self.assertIn("needs JavaScript", shown["text"])
        self.assertEqual(shown["buttons"], [])
        self.assertFalse(shown["loading"], "a page that cannot load says it is loading")


if __name__ == "__main__":
    unittest.main()
