"""The real page in headless Chromium, served from 127.0.0.1, against the native replay runner.

Run one test: page_test.py PageTest.test_title_shows_the_native_screen. Needs GARVOK_SITE (the
built site) and GARVOK_REPLAY (the native garvok-replay). No test asserts real-time pacing:
headless Chromium stalls now and then by a fraction of a second.
"""

import base64
import json
import os
import struct
import tempfile
import time
import unittest

from page_session import Browser, Server, native_screen

SITE = os.environ.get("GARVOK_SITE", "")
REPLAY = os.environ.get("GARVOK_REPLAY", "")


def differing_pixels(a, b):
    return sum(1 for i in range(0, len(a), 3) if a[i:i + 3] != b[i:i + 3])


# Run in the page: the view canvas against the #screen canvas, device pixel by device pixel.
PICTURE_CHECK = """(() => {
  const view = document.getElementById('view'), screen = document.getElementById('screen');
  const W = screen.width, H = screen.height, vw = view.width, vh = view.height;
  let bw = vw, bh = vh;
  if (vw * 3 >= vh * 4) bw = Math.min(vw, Math.round(vh * 4 / 3));
  else bh = Math.min(vh, Math.round(vw * 3 / 4));
  const bx = Math.floor((vw - bw) / 2), by = Math.floor((vh - bh) / 2);
  const src = screen.getContext('2d').getImageData(0, 0, W, H).data;
  const dst = view.getContext('2d').getImageData(0, 0, vw, vh).data;
  const span = (d, size, source) => {
    const a = d * source / size, b = (d + 1) * source / size;
    const first = Math.floor(a), last = Math.ceil(b) - 1;
    return {pure: first === last, first: first, cover: (b - last) / (b - a)};
  };
  const xs = [], ys = [];
  for (let x = 0; x < bw; ++x) xs.push(span(x, bw, W));
  for (let y = 0; y < bh; ++y) ys.push(span(y, bh, H));
  let pureChecked = 0, pureWrong = 0, blendsChecked = 0, blendsWrong = 0, outsideWrong = 0;
  const blendOk = (v, l, r, cover) => {
    for (let c = 0; c < 3; ++c) {
      if (l[c] === r[c]) { if (Math.abs(v[c] - l[c]) > 2) return false; continue; }
      const w = (v[c] - l[c]) / (r[c] - l[c]);
      if (w < -0.02 || w > 1.02 || Math.abs(w - cover) > 0.3) return false;
    }
    return true;
  };
  const at = (data, width, x, y) => { const i = (y * width + x) * 4;
                                      return [data[i], data[i + 1], data[i + 2]]; };
  for (let y = 0; y < vh; ++y) {
    for (let x = 0; x < vw; ++x) {
      const v = at(dst, vw, x, y);
      if (x < bx || x >= bx + bw || y < by || y >= by + bh) {
        if (v[0] || v[1] || v[2]) ++outsideWrong;
        continue;
      }
      const sx = xs[x - bx], sy = ys[y - by];
      if (sx.pure && sy.pure) {
        ++pureChecked;
        const s = at(src, W, sx.first, sy.first);
        if (s[0] !== v[0] || s[1] !== v[1] || s[2] !== v[2]) ++pureWrong;
      } else if (sx.pure !== sy.pure) {
        const straddle = sx.pure ? sy : sx;
        if (straddle.cover < 0.3 || straddle.cover > 0.7) continue;
        const l = sx.pure ? at(src, W, sx.first, sy.first) : at(src, W, sx.first, sy.first);
        const r = sx.pure ? at(src, W, sx.first, sy.first + 1) : at(src, W, sx.first + 1, sy.first);
        if (l[0] === r[0] && l[1] === r[1] && l[2] === r[2]) continue;
        ++blendsChecked;
        if (!blendOk(v, l, r, straddle.cover)) ++blendsWrong;
      }
    }
  }
  return {view: [vw, vh], box: [bw, bh], pureChecked, pureWrong, blendsChecked, blendsWrong,
          outsideWrong};
})()"""


# Run in the page before the first key: records what the page sends to the speaker (the input
# of its AudioContext's destination) with an AudioWorklet, in blocks stamped with the audio
# clock's time of their first sample, and logs every sound the program queues.
RECORD_SPEAKER = """(() => {
  window.recorded = [];
  window.queued = [];
  const queue = garvokBrowser.soundQueued;
  garvokBrowser.soundQueued = function (start, end, frequency, rest) {
    queued.push({start: start, end: end, frequency: frequency, rest: rest});
    return queue(start, end, frequency, rest);
  };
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

RECORDING = """(() => {
  const blocks = recorded.map((b) => ({at: b.at, rate: b.rate,
    samples: btoa(String.fromCharCode(...new Uint8Array(b.samples.buffer)))}));
  return {blocks: blocks, queued: queued};
})()"""


class PageTest(unittest.TestCase):
    def setUp(self):
        self.scratch = tempfile.TemporaryDirectory(prefix="garvok-page-")
        self.server = Server(SITE)
        self.addCleanup(self.server.stop)
        self.browser = Browser()
        self.addCleanup(self.browser.close)
        self.browser.open_page()
        self.browser.navigate(self.server.origin + "/")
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

    def test_the_picture_is_sharp_at_4_to_3_on_a_fractional_scale(self):
        # A page size where neither axis is a whole multiple of the screen.
        self.browser.send("Emulation.setDeviceMetricsOverride",
                          {"width": 1003, "height": 757, "deviceScaleFactor": 1, "mobile": False})
        self.wait_for_status(lambda s: s["time"] >= 1000, "the title")
        self.browser.wait_for(
            lambda: self.browser.evaluate("document.getElementById('view').width") == 1003,
            what="the view to take the new size")
        time.sleep(0.3)
        check = self.browser.evaluate(PICTURE_CHECK)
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

    def test_alt_enter_switches_fullscreen(self):
        alt_enter = {"key": "Enter", "code": "Enter", "windowsVirtualKeyCode": 13, "modifiers": 1}
        for expected in (True, False):
            self.browser.send("Input.dispatchKeyEvent", dict(alt_enter, type="keyDown"))
            self.browser.send("Input.dispatchKeyEvent", dict(alt_enter, type="keyUp"))
            self.browser.wait_for(
                lambda: self.browser.evaluate(
                    "document.fullscreenElement === document.getElementById('stage')")
                == expected, what=f"fullscreen {'on' if expected else 'off'}")
        # It is not a game key: the title is still waiting.
        self.assertEqual(self.browser.status()["soundsQueued"], 0)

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
        self.browser.evaluate(RECORD_SPEAKER)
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
        # The timeline reaches the speaker one constant latency later, at most 50 ms.
        lead = status["audioAnchor"] + status["time"] / 1000 - status["audioTime"]
        self.assertGreater(lead, 0)
        self.assertLessEqual(lead, 0.05)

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
        self.browser.evaluate(RECORD_SPEAKER)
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

    def test_without_audio_the_game_plays_silently(self):
        # A browser without Web Audio.
        self.browser.evaluate("window.AudioContext = undefined; window.webkitAudioContext = undefined")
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
        self.assertEqual(self.browser.status()["audio"], "none")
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
        # The verdict waits for a key that goes down after it is shown.
        time.sleep(1.0)
        self.browser.press("a")
        self.wait_for_status(lambda s: s["ended"], "the program to end")
        self.assertFalse(self.browser.evaluate("document.getElementById('ended').hidden"))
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
        time.sleep(1.0)
        self.browser.press("a")
        self.wait_for_status(lambda s: s["ended"], "the program to end")
        urls = self.browser.requested_urls()
        self.assertIn(self.server.origin + "/garvok.wasm", urls)
        for url in urls:
            # A data: address names its content itself; it is no request to anywhere.
            if not url.startswith("data:"):
                self.assertTrue(url.startswith(self.server.origin + "/"), url)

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


if __name__ == "__main__":
    unittest.main()
