"""The page's core in each of the three browser engines (Chromium, Firefox, WebKitGTK), the same
tests with the engine as a parameter: the title exactly as the native runner draws it, keys that
play a match to its verdict and the end with the sound started by the first of them, a
recording watched from a link to the runner's screen, Save giving the session the runner
replays, and the page reloaded with the network gone.

Run one test in one engine: engines_test.py firefox EngineTest.test_the_title_is_the_native_screen
(the engines: chromium, firefox, webkit). Needs GARVOK_SITE (the built site) and GARVOK_REPLAY
(the native garvok-replay).
"""

import os
import re
import signal
import sys
import tempfile
import time
import unittest

import engines
from page_session import Server, native_screen, session_header, shows_the_verdict
from watch_page_test import MATCH, key_times, link_text

SITE = os.environ.get("GARVOK_SITE", "")
REPLAY = os.environ.get("GARVOK_REPLAY", "")
ENGINE = "chromium"


class EngineTest(unittest.TestCase):
    def setUp(self):
        self.scratch = tempfile.TemporaryDirectory(prefix=f"garvok-{ENGINE}-")
        self.addCleanup(self.scratch.cleanup)
        self.server = Server(SITE)
        self.addCleanup(self.server.stop)
        self.browser = engines.start(ENGINE)
        self.addCleanup(self.browser.close)

    def open(self, hash_part=""):
        self.browser.open_afresh(self.server.origin + "/" + hash_part)
        self.browser.wait_for(
            lambda: self.browser.evaluate(
                "typeof garvokBrowser !== 'undefined' && garvokBrowser.status().framesDrawn > 0"),
            what="the first screen")

    def native(self, *lines):
        return native_screen(REPLAY, list(lines), self.scratch.name)

    def status_when(self, predicate, what, timeout=20):
        return self.browser.wait_for(
            lambda: (lambda s: s if predicate(s) else None)(self.browser.status()),
            timeout=timeout, what=what)

    def assert_same_screen(self, expected, what):
        """The page shows `expected` (a screen reaches the canvas at the next animation frame),
        told apart from it, if not, by how many pixels differ (unittest's diff of the bytes
        would take minutes)."""
        try:
            self.browser.wait_for(lambda: self.browser.screen_pixels() == expected, timeout=5,
                                  what=what)
        except engines.SessionError:
            shown = self.browser.screen_pixels()
            self.assertEqual(shown[:2], expected[:2], what)
            differing = sum(1 for i in range(0, len(shown[2]), 3)
                            if shown[2][i:i + 3] != expected[2][i:i + 3])
            self.assertEqual(differing, 0, f"{what}: {differing} pixels differ")

    def assert_close_to(self, expected, what):
        """All but a twentieth of the pixels as `expected` (the Garvok and the car move with the
        random generator, which the page seeds from the real time of day)."""
        width, height, pixels = expected

        def close():
            shown = self.browser.screen_pixels()
            if shown[:2] != (width, height):
                return None
            return sum(1 for i in range(0, len(pixels), 3)
                       if shown[2][i:i + 3] != pixels[i:i + 3]) < width * height // 20
        self.browser.wait_for(close, what=what)

    def test_the_title_is_the_native_screen(self):
        self.open()
        title = self.native("at 2000 screen SCREEN", "at 2100 key esc")
        self.status_when(lambda s: s["time"] >= 2000, "two seconds on the title")
        self.assert_same_screen(title, "the title")

    def test_keys_play_a_match_and_the_first_starts_the_sound(self):
        self.open()
        # The audio context is made with the page, held until a gesture may start it.
        self.assertEqual(self.browser.status()["audio"], "suspended")
        self.browser.press("space")
        self.status_when(lambda s: s["audio"] == "running", "the sound to run")
        self.assert_close_to(self.native("at 100 key space", "at 1000 screen SCREEN",
                                         "stop 1100"), "the playfield")
        # The audio clock goes on: the sound reaches a device.
        self.status_when(lambda s: s["soundsQueued"] > 10 and (s["audioTime"] or 0) > 0.5,
                         "the frame tones on a running audio clock")
        self.browser.press("a")
        self.browser.press("esc")
        # The verdict's panel: its frame, its dark inside and the Garvok (the result and the
        # parting line hang on the scores, so their rows are left out).
        width, _, verdict = self.native("at 100 key space", "at 1000 key esc",
                                        "at 2000 screen SCREEN", "stop 2100")

        def panel(rgb):
            return [rgb[3 * (y * width + x):3 * (y * width + x) + 3]
                    for y in range(70, 130) for x in range(69, 251)
                    if not (80 <= y <= 87 or 112 <= y <= 119)]
        self.browser.wait_for(lambda: panel(self.browser.screen_pixels()[2]) == panel(verdict),
                              what="the verdict panel")
        # The verdict waits for a key that goes down after it is shown: the panel is shown at
        # that wait.
        self.browser.press("a")
        self.status_when(lambda s: s["ended"], "the program to end")

    def test_a_link_plays_to_its_stop_as_the_runner(self):
        lines = MATCH + ["stop 4500"]
        self.open("#watch=" + link_text(lines))
        status = self.status_when(lambda s: s["watching"], "the recording playing")
        self.assertEqual(status["watchLength"], 4500)
        self.status_when(lambda s: s["ended"], "the recording's end")
        self.assert_same_screen(self.native(*lines, "at 4500 screen SCREEN"), "the stop")

    def test_save_gives_the_session_that_the_runner_replays_to_the_screen_shown(self):
        self.open()
        self.browser.press("space")
        time.sleep(1.0)
        self.browser.press("a")
        time.sleep(0.5)
        self.browser.press("esc")
        # The verdict stands still until a key.
        self.browser.wait_for(lambda: shows_the_verdict(self.browser.screen_pixels()),
                              what="the verdict")
        self.browser.click(*self.browser.centre_of("save"))
        names = self.browser.wait_for(self.browser.finished_downloads, what="the download")
        self.assertEqual(len(names), 1, names)
        self.assertRegex(names[0], r"^garvok-\d{8}-\d{6}\.txt$")
        with open(os.path.join(self.browser.downloads, names[0])) as file:
            text = file.read()
        self.assertRegex(text, "^" + re.escape(session_header(REPLAY)) +
                               r"clock \d\d:\d\d:\d\d\.\d{6}\n")
        self.assertEqual(len(key_times(text)), 3, text)
        # The verdict stands until a key.
        self.assert_same_screen(
            self.native(*text.splitlines(), f"at {key_times(text)[-1] + 5000} screen SCREEN"),
            "the verdict")

    def test_a_reload_offline_shows_the_title(self):
        self.open()
        title = self.native("at 2000 screen SCREEN", "at 2100 key esc")
        # Until the page's service worker has kept the site and controls the page.
        self.assertTrue(self.browser.await_value(
            "navigator.serviceWorker.ready.then((r) => r.active !== null)"))
        self.browser.wait_for(
            lambda: self.browser.evaluate("navigator.serviceWorker.controller !== null"),
            what="the worker to control the page")
        # The network gone: the server stopped, and the page offline where the engine can say so.
        self.server.stop()
        self.browser.go_offline()
        self.browser.evaluate("window.before = true")
        self.browser.reload()
        self.browser.wait_for(
            lambda: self.browser.evaluate(
                "!window.before && typeof garvokBrowser !== 'undefined'"
                " && garvokBrowser.status().time >= 2000"),
            what="two seconds on the title, offline")
        self.assert_same_screen(title, "the title, offline")


if __name__ == "__main__":
    if len(sys.argv) < 2 or sys.argv[1] not in engines.ENGINES:
        sys.exit(f"usage: engines_test.py {{{','.join(engines.ENGINES)}}} [TEST...]")
    ENGINE = sys.argv.pop(1)
    # Ended from outside (CTest's time-out), the test still ends its browser by its cleanups.
    signal.signal(signal.SIGTERM, lambda number, frame: sys.exit(f"ended by signal {number}"))
    unittest.main()
