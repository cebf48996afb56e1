"""The page's recordings in headless Chromium, against the native replay runner: every session
recorded and saved, a recording watched from a link, a file or a drop, paused, taken over and
moved to a moment of it, a session shared as a link; and the recordings the window and the
terminal made (tests/programs/garvok/recordings) watched to the runner's screens.

Run one test: watch_page_test.py WatchPageTest.test_a_link_plays_to_its_stop_as_the_runner.
Needs GARVOK_SITE (the built site) and GARVOK_REPLAY (the native garvok-replay); with
GARVOK_KEEP_SCREENS naming a folder, two screens that differ are left there (shown.ppm,
expected.ppm).
"""

import base64
import os
import re
import subprocess
import tempfile
import time
import unittest
import zlib

from page_session import (Browser, Server, SessionError, native_screen, session_header,
                          shows_the_verdict)

SITE = os.environ.get("GARVOK_SITE", "")
REPLAY = os.environ.get("GARVOK_REPLAY", "")

# The recordings the real hosts made: a folder named without "..", which a file chooser refuses.
RECORDINGS = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), os.pardir,
                                           "programs", "garvok", "recordings"))

# A match: the space bar starts it, lane switches, ESC ends it with a verdict.
MATCH = ["clock 09:15:30.250000", "at 300 key space", "at 1400 key a", "at 2100 key b",
         "at 3000 key esc"]


def recording_file(name):
    return os.path.join(RECORDINGS, name + ".script")


def recording_lines(name):
    with open(recording_file(name)) as file:
        return file.read().splitlines()


def link_text(lines):
    """A recording as the page's links carry it: raw DEFLATE, base64url without padding.
    A byte that is no UTF-8 is written in a line as its surrogate escape ("\\udcff" for FF)."""
    packer = zlib.compressobj(wbits=-15)
    text = ("\n".join(lines) + "\n").encode("utf-8", "surrogateescape")
    packed = packer.compress(text) + packer.flush()
    return base64.urlsafe_b64encode(packed).decode().rstrip("=")


def unpacked(link):
    packed = link.split("#watch=", 1)[1]
    return zlib.decompress(base64.urlsafe_b64decode(packed + "=" * (-len(packed) % 4)),
                           wbits=-15).decode()


def key_times(text):
    return [float(m.group(1)) for m in re.finditer(r"^at ([0-9.]+) key ", text, re.M)]


def after(ms):
    """A moment a microsecond after the program time `ms`, as a script writes it."""
    return f"{(int(round(ms * 1000, 3)) + 1) / 1000:.3f}"


class WatchPageTest(unittest.TestCase):
    def setUp(self):
        self.scratch = tempfile.TemporaryDirectory(prefix="garvok-watch-")
        self.addCleanup(self.scratch.cleanup)
        self.server = Server(SITE)
        self.addCleanup(self.server.stop)
        self.browser = Browser()
        self.addCleanup(self.browser.close)
        self.browser.open_page()

    # ---- The page.
    def open(self, hash_part=""):
        self.open_address(self.server.origin + "/" + hash_part)

    def open_address(self, url):
        """The page at `url`, once its script has run and drawn its first screen."""
        self.browser.open_afresh(url)
        self.browser.wait_for(
            lambda: self.browser.evaluate(
                "typeof garvokBrowser !== 'undefined' && garvokBrowser.status().framesDrawn > 0"),
            what="the first screen")

    def watch_link(self, lines):
        self.open("#watch=" + link_text(lines))

    def status_when(self, predicate, what, timeout=20):
        return self.browser.wait_for(
            lambda: (lambda s: s if predicate(s) else None)(self.browser.status()),
            timeout=timeout, what=what)

    def press(self, key, code, vk):
        event = {"key": key, "code": code, "windowsVirtualKeyCode": vk}
        self.browser.send("Input.dispatchKeyEvent", dict(event, type="rawKeyDown"))
        self.browser.send("Input.dispatchKeyEvent", dict(event, type="keyUp"))

    def pause(self):
        self.browser.press("space")
        return self.status_when(lambda s: s["paused"], "the recording paused")

    def seek(self, ms):
        self.browser.evaluate(f"""(() => {{ const t = document.getElementById('timeline');
            t.value = '{ms}'; t.dispatchEvent(new Event('change')); }})()""")
        return self.status_when(lambda s: s["watching"] and s["watchTime"] == ms,
                                f"the recording at {ms} ms")

    def click(self, element_id):
        x, y = self.browser.evaluate(
            f"(() => {{ const r = document.getElementById('{element_id}').getBoundingClientRect();"
            " return [r.x + r.width / 2, r.y + r.height / 2]; })()")
        self.browser.click(x, y)

    def text_of(self, element_id):
        return self.browser.evaluate(f"document.getElementById('{element_id}').textContent")

    def shown(self, element_id):
        return self.browser.evaluate(
            f"document.getElementById('{element_id}').getClientRects().length > 0")

    # ---- The runner.
    def native(self, lines, at):
        return native_screen(REPLAY, list(lines) + [f"at {at} screen SCREEN"], self.scratch.name)

    def assert_same_screen(self, shown, expected, what):
        """Two screens (width, height, RGB), told apart by how many pixels differ (a diff of
        their bytes would take minutes)."""
        self.assertEqual(shown[:2], expected[:2], what)
        differing = sum(1 for i in range(0, len(shown[2]), 3)
                        if shown[2][i:i + 3] != expected[2][i:i + 3])
        if differing and os.environ.get("GARVOK_KEEP_SCREENS"):
            for name, screen in (("shown", shown), ("expected", expected)):
                with open(os.path.join(os.environ["GARVOK_KEEP_SCREENS"], name + ".ppm"),
                          "wb") as file:
                    file.write(b"P6 %d %d 255\n" % screen[:2] + screen[2])
        self.assertEqual(differing, 0, f"{what}: {differing} pixels differ")

    def assert_shows(self, expected, what):
        """The page shows `expected` (a present reaches the canvas at the next animation frame)."""
        try:
            self.browser.wait_for(lambda: self.browser.screen_pixels() == expected, timeout=5,
                                  what=what)
        except SessionError:
            self.assert_same_screen(self.browser.screen_pixels(), expected, what)

    def saved(self):
        """What button#save downloads: (file name, text), each time into a folder of its own."""
        folder = tempfile.mkdtemp(prefix="downloads-", dir=self.scratch.name)
        self.browser.send("Browser.setDownloadBehavior",
                          {"behavior": "allow", "downloadPath": folder}, session=False)
        self.click("save")

        def done():
            names = [n for n in os.listdir(folder) if not n.endswith(".crdownload")]
            return names[0] if names else None
        name = self.browser.wait_for(done, what="the download")
        with open(os.path.join(folder, name)) as file:
            return name, file.read()

    def open_file(self, path):
        """The file chosen with input#open in a page opened afresh."""
        self.open()
        self.choose_file(path)

    def choose_file(self, path):
        """The file chosen with input#open in the page as it is."""
        document = self.browser.send("DOM.getDocument")["root"]["nodeId"]
        node = self.browser.send("DOM.querySelector", {"nodeId": document, "selector": "#open"})
        self.browser.send("DOM.setFileInputFiles", {"files": [path], "nodeId": node["nodeId"]})

    def play_a_match_to_its_verdict(self):
        self.browser.press("space")
        time.sleep(1.0)
        self.browser.press("a")
        time.sleep(0.5)
        self.browser.press("esc")
        # The verdict stands still until a key.
        self.browser.wait_for(lambda: shows_the_verdict(self.browser.screen_pixels()),
                              what="the verdict")

    # ---- The tests.
    def test_save_gives_the_session_that_the_runner_replays_to_the_screen_shown(self):
        self.open()
        self.play_a_match_to_its_verdict()
        name, text = self.saved()
        self.assertRegex(name, r"^garvok-\d{8}-\d{6}\.txt$")
        self.assertRegex(text, "^" + re.escape(session_header(REPLAY)) +
                               r"clock \d\d:\d\d:\d\d\.\d{6}\n")
        self.assertEqual(len(key_times(text)), 3, text)
        # The verdict stands until a key.
        self.assert_shows(self.native(text.splitlines(), key_times(text)[-1] + 5000),
                          "the verdict")

    def test_a_game_played_to_its_end_is_saved_with_its_end_where_the_runner_ends_it(self):
        self.open()
        self.play_a_match_to_its_verdict()
        self.browser.press("a")  # leaves the verdict: the program ends
        self.status_when(lambda s: s["ended"], "the program's end")
        _, text = self.saved()
        lines = text.splitlines()
        # The recording ends with a stop at the end's own time, the key's that left the verdict.
        self.assertEqual(len(key_times(text)), 4, text)
        self.assertEqual(lines[-1], f"stop {lines[-2].split()[1]}", text)
        path = os.path.join(self.scratch.name, "ended.txt")
        with open(path, "w") as file:
            file.write(text)
        replayed = subprocess.run([REPLAY, path], capture_output=True, text=True, check=False)
        self.assertEqual(replayed.returncode, 0, replayed.stderr)
        self.assertEqual(replayed.stdout.splitlines()[-1], f"{float(lines[-1][5:]):.3f} exit 0")

    def test_a_seek_is_the_same_session_and_keeps_its_start_for_the_file_name(self):
        lines = MATCH + ["stop 20000"]
        path = os.path.join(self.scratch.name, "chosen.txt")
        with open(path, "w") as file:
            file.write("\n".join(lines) + "\n")
        self.open_file(path)
        self.status_when(lambda s: s["watching"] and s["watchTime"] > 200, "the recording")
        self.pause()
        name, _ = self.saved()
        # Names are to the second: the seek comes in a later one than the session's start.
        time.sleep(1.1)
        self.seek(3800)
        moved_name, text = self.saved()
        self.assertEqual(moved_name, name)
        # What is saved after the seek is the session as recorded from its start.
        self.assertIn("\nclock 09:15:30.250000\n", text)
        self.assertEqual(key_times(text), key_times("\n".join(lines)))
        self.assert_same_screen(self.native(text.splitlines(), 3800), self.native(lines, 3800),
                                "the saved session at 3800 ms")
        # A new session takes its own start: the same recording chosen again, then the page's
        # own game after ESC.
        time.sleep(1.1)
        self.choose_file(path)
        self.status_when(lambda s: s["watching"] and not s["paused"] and s["watchTime"] < 3800,
                         "the recording chosen again")
        again_name, _ = self.saved()
        self.assertNotEqual(again_name, name)
        time.sleep(1.1)
        self.browser.press("esc")
        self.status_when(lambda s: not s["watching"], "its own game")
        own_name, _ = self.saved()
        self.assertNotEqual(own_name, again_name)
        self.assertRegex(own_name, r"^garvok-\d{8}-\d{6}\.txt$")

    def test_a_browser_without_compression_streams_says_so_and_the_game_goes_on(self):
        self.browser.run_before_the_page(
            "for (const name of ['CompressionStream', 'DecompressionStream']) {"
            " window[name] = function () { throw new TypeError(name + ' is turned off'); }; }")
        lines = MATCH[:3] + ["stop 1800"]
        self.watch_link(lines)
        message = self.browser.wait_for(
            lambda: self.shown("watch-problem") and self.text_of("watch-problem"),
            what="the refusal")
        self.assertEqual(message, "This recording cannot be played: the link cannot be read: "
                                  "this browser cannot unpack a recording")
        self.assertFalse(self.browser.status()["watching"])
        # The page's own game goes on.
        before = self.browser.status()["soundsQueued"]
        self.browser.press("space")
        self.status_when(lambda s: s["soundsQueued"] > before, "the match")
        # Share says why there is no link.
        self.click("share")
        self.browser.wait_for(lambda: self.shown("share-said"), what="the share message")
        self.assertEqual(self.text_of("share-said"),
                         "The link cannot be made: this browser cannot compress a recording.")
        self.assertFalse(self.shown("share-link"))
        self.assertFalse(self.browser.status()["failed"])
        # A file plays without either; once it has ended, another is watched by way of a link,
        # which this browser cannot make: the page says so and stays at the end.
        path = os.path.join(self.scratch.name, "chosen.txt")
        with open(path, "w") as file:
            file.write("\n".join(lines) + "\n")
        self.choose_file(path)
        self.status_when(lambda s: s["ended"], "the chosen recording's end")
        self.assertFalse(self.shown("watch-problem"))
        self.choose_file(path)
        self.browser.wait_for(lambda: self.shown("watch-problem"), what="the refusal at the end")
        self.assertEqual(self.text_of("watch-problem"), "This recording cannot be played: "
                                                        "this browser cannot compress a recording")
        self.assertTrue(self.browser.status()["ended"])
        self.assertFalse(self.browser.status()["failed"])

    def test_a_link_plays_to_its_stop_as_the_runner(self):
        lines = MATCH + ["stop 4500"]
        self.watch_link(lines)
        status = self.status_when(lambda s: s["watching"], "the recording playing")
        self.assertEqual(status["watchLength"], 4500)
        self.assertTrue(self.shown("watching"))
        self.assertRegex(self.text_of("watch-status"), r"^Watching 0:0\d / 0:04 at 1x$")
        # Opened without a gesture, the page says what starts the sound.
        self.assertTrue(self.shown("watch-sound"))
        self.assertEqual(self.text_of("watch-sound"),
                         "The sound starts with a click or a key: browsers ask for one.")
        self.status_when(lambda s: s["ended"], "the recording's end")
        self.assert_same_screen(self.browser.screen_pixels(), self.native(lines, 4500), "the stop")
        self.assertEqual(self.text_of("ended"),
                         "The recording has ended. Press a key or click to start the game.")
        self.assertFalse(self.shown("watching"))
        # A key then starts the page's own game afresh, with a recording of its own: the link is
        # not watched again.
        self.browser.press("a")
        self.browser.wait_for(lambda: self.browser.evaluate(
            "location.hash === '' && typeof garvokBrowser !== 'undefined'"
            " && !garvokBrowser.status().ended && garvokBrowser.status().framesDrawn > 0"),
            what="the page's own game")
        self.assertFalse(self.browser.status()["watching"])
        self.assertNotIn("clock 09:15:30.250000",
                         self.browser.evaluate("garvokBrowser.recordingText()"))

    def test_the_status_moves_on_while_the_game_waits_for_a_key(self):
        # No key: the title waits for one until the stop, and the status still counts the time.
        self.watch_link(["clock 09:15:30.250000", "stop 6000"])
        self.browser.wait_for(
            lambda: self.text_of("watch-status") == "Watching 0:02 / 0:06 at 1x",
            timeout=15, what="the status at two seconds")
        self.assertFalse(self.browser.status()["ended"])

    def test_a_pause_holds_the_time_and_the_picture_at_the_runners_screen(self):
        lines = MATCH + ["stop 20000"]
        self.watch_link(lines)
        self.status_when(lambda s: s["watching"] and s["watchTime"] > 1600, "the match")
        status = self.pause()
        self.assertRegex(self.text_of("watch-status"), r"^Watching 0:0\d / 0:20, paused$")
        # The key was a gesture: the page's sound has begun, and it says nothing of it.
        self.assertFalse(self.shown("watch-sound"))
        held = self.browser.screen_pixels()
        time.sleep(0.5)
        later = self.browser.status()
        self.assertEqual(later["watchTime"], status["watchTime"])
        self.assertEqual(later["soundsQueued"], status["soundsQueued"])
        self.assert_same_screen(self.browser.screen_pixels(), held, "still")
        self.assert_same_screen(held, self.native(lines, after(status["watchTime"])), "paused")
        # Space again plays on.
        self.browser.press("space")
        self.status_when(lambda s: not s["paused"] and s["watchTime"] > status["watchTime"],
                         "the recording playing on")

    def test_a_pause_on_a_busy_page_stands_where_the_programs_time_was(self):
        # The page busy for 100 ms around the key: the program's wait ends late, its time at
        # its deadline while the page's clock has moved on. The pause stands at the program's
        # time: every time the program shows its status while paused (its next wake is the
        # key's release), the time is the one it had when the key came, and so is the picture.
        lines = MATCH + ["stop 20000"]
        self.watch_link(lines)
        self.status_when(lambda s: s["watching"] and s["watchTime"] > 400, "the match")
        self.browser.evaluate("""(() => {
          window.shown = [];
          const show = garvokBrowser.watchShown;
          garvokBrowser.watchShown = function (text, time, length, driving, paused) {
            shown.push([time, paused]);
            return show(text, time, length, driving, paused);
          };
        })()""")
        for attempt in range(5):
            self.browser.evaluate(
                "shown.length = 0; setTimeout(() => { const end = performance.now() + 100;"
                " while (performance.now() < end) {} }, 0)")
            time.sleep(0.05)
            self.pause()
            time.sleep(0.4)
            calls = self.browser.evaluate("shown")
            paused_times = [t for t, paused in calls[[p for _, p in calls].index(True):]]
            self.assertEqual(set(paused_times), {paused_times[0]}, f"pause {attempt}: {calls}")
            status = self.browser.status()
            self.assertEqual(status["watchTime"], paused_times[0])
            self.assert_same_screen(self.browser.screen_pixels(),
                                    self.native(lines, after(status["watchTime"])),
                                    f"pause {attempt}")
            self.browser.press("space")
            self.status_when(lambda s: not s["paused"]
                             and s["watchTime"] > status["watchTime"] + 150,
                             "the recording playing on")

    def test_the_timeline_goes_to_a_moment_forwards_and_backwards(self):
        lines = MATCH + ["stop 20000"]
        self.watch_link(lines)
        self.status_when(lambda s: s["watching"] and s["watchTime"] > 200, "the recording")
        self.pause()
        for moment in (2500, 1000, 3800):
            self.seek(moment)
            self.assert_shows(self.native(lines, moment), f"at {moment} ms")
        # The verdict's tones sound from 3090.896 ms for 132 periods of the timer: a moment
        # inside the first hands it to the speaker, begun that long before, to end as it does in
        # the recording.
        self.browser.evaluate("window.queued = []; (() => { const queue = garvokBrowser.soundQueued;"
                              " garvokBrowser.soundQueued = function (...sound) {"
                              " queued.push(sound); return queue(...sound); }; })()")
        self.seek(3200)
        page_now = self.browser.status()["time"] / 1000
        sounding = [q for q in self.browser.evaluate("queued") if q[2] == 85]
        self.assertTrue(sounding, self.browser.evaluate("queued"))
        start, end = sounding[0][0], sounding[0][1]
        self.assertLess(start, page_now)
        self.assertAlmostEqual(end - start, 132 * 2048 / 1193182, places=4)
        self.assertAlmostEqual(page_now - start, 3.2 - 3.090896, places=4)
        # Still paused there; played on, it goes on from the moment.
        self.assertTrue(self.browser.status()["paused"])
        self.browser.press("space")
        self.status_when(lambda s: s["watchTime"] > 3900, "the recording playing on")

    def test_faster_and_slower_change_the_pace_and_enter_takes_over(self):
        lines = MATCH[:2] + ["stop 60000"]
        self.watch_link(lines)
        self.status_when(lambda s: s["watching"] and s["watchTime"] > 500, "the recording")
        for _ in range(4):  # 2x, 4x, 8x and no further
            self.press("ArrowRight", "ArrowRight", 39)
        self.status_when(lambda s: s["watchText"].endswith(" at 8x"), "8x")
        start = self.browser.status()
        time.sleep(1.0)
        end = self.browser.status()
        self.assertGreater(end["watchTime"] - start["watchTime"], 3 * (end["time"] - start["time"]))
        self.press("ArrowLeft", "ArrowLeft", 37)
        self.status_when(lambda s: s["watchText"].endswith(" at 4x"), "4x")
        # Enter: the game is the player's, and ESC is the game's again.
        self.press("Enter", "Enter", 13)
        self.status_when(lambda s: not s["watching"], "the take-over")
        self.assertFalse(self.shown("watching"))
        self.browser.press("a")
        time.sleep(0.4)
        self.browser.press("esc")
        self.browser.wait_for(lambda: shows_the_verdict(self.browser.screen_pixels()),
                              what="the verdict")
        _, text = self.saved()
        times = key_times(text)
        self.assertEqual(len(times), 3, text)  # the recording's space, the player's a and ESC
        self.assertEqual(times[0], 300)
        self.assert_shows(self.native(text.splitlines(), times[-1] + 5000), "the verdict")

    def test_a_recording_cut_short_hands_over_at_the_games_own_pace(self):
        # Watched at 4x, a recording without a stop line hands the game to the player after its
        # last key, and the game goes on at its own pace, as in the window and the terminal.
        self.watch_link(MATCH[:2] + ["at 6000 key a"])
        self.status_when(lambda s: s["watching"], "the recording")
        for _ in range(2):
            self.press("ArrowRight", "ArrowRight", 39)
        self.status_when(lambda s: s["watchText"].endswith(" at 4x"), "4x")
        start = self.status_when(lambda s: not s["watching"], "the hand-over")
        self.assertLess(start["watchTime"], 7000, "the match goes on past the measure")
        end = self.status_when(lambda s: s["time"] - start["time"] >= 1000, "a second of play")
        self.assertLess(end["watchTime"] - start["watchTime"], 2 * (end["time"] - start["time"]))

    def test_the_buttons_do_what_the_keys_do(self):
        self.watch_link(MATCH[:2] + ["stop 60000"])
        self.status_when(lambda s: s["watching"], "the recording")
        self.click("watch-faster")
        self.click("watch-faster")
        self.status_when(lambda s: s["watchText"].endswith(" at 4x"), "4x")
        self.click("watch-slower")
        self.status_when(lambda s: s["watchText"].endswith(" at 2x"), "2x")
        self.click("watch-pause")
        self.status_when(lambda s: s["paused"], "the pause")
        self.assertEqual(self.text_of("watch-pause"), "Play")
        self.click("watch-pause")
        self.status_when(lambda s: not s["paused"], "playing on")
        # The recording's key at 300 ms has been given before the player takes over: on a quick
        # machine the clicks above may all come before it.
        self.status_when(lambda s: s["watchTime"] > 300, "the recording's key")
        self.click("watch-take-over")
        self.status_when(lambda s: not s["watching"], "the take-over")
        self.assertEqual(key_times(self.browser.evaluate("garvokBrowser.recordingText()")), [300])
        # Watching again, the stop button goes back to the page's own game.
        self.watch_link(MATCH[:2] + ["stop 60000"])
        self.status_when(lambda s: s["watching"], "the recording again")
        self.click("watch-stop")
        self.status_when(lambda s: not s["watching"] and not s["ended"], "its own game")
        self.assertNotIn("clock 09:15:30.250000",
                         self.browser.evaluate("garvokBrowser.recordingText()"))

    def test_esc_stops_watching_and_the_page_plays_its_own_game(self):
        self.watch_link(MATCH + ["stop 60000"])
        self.status_when(lambda s: s["watching"], "the recording")
        self.browser.press("esc")
        self.status_when(lambda s: not s["watching"], "its own game")
        self.assertFalse(self.shown("watching"))
        # A session of its own, on the page's clock, not the recording's.
        text = self.browser.evaluate("garvokBrowser.recordingText()")
        self.assertNotIn("clock 09:15:30.250000", text)
        self.assertEqual(key_times(text), [])
        self.browser.press("space")
        self.browser.wait_for(lambda: key_times(
            self.browser.evaluate("garvokBrowser.recordingText()")), what="the key recorded")

    def test_a_chosen_file_and_a_dropped_file_play(self):
        lines = MATCH[:3] + ["stop 1800"]
        path = os.path.join(self.scratch.name, "chosen.txt")
        with open(path, "w") as file:
            file.write("\n".join(lines) + "\n")
        expected = self.native(lines, 1800)
        self.open_file(path)
        self.status_when(lambda s: s["ended"], "the chosen recording's end")
        self.assert_same_screen(self.browser.screen_pixels(), expected, "the stop")

        self.open()
        text = "\\n".join(lines)
        self.browser.evaluate(f"""(() => {{
            const data = new DataTransfer();
            data.items.add(new File(['{text}\\n'], 'dropped.txt', {{type: 'text/plain'}}));
            for (const kind of ['dragover', 'drop']) {{
              document.getElementById('picture').dispatchEvent(new DragEvent(kind,
                  {{dataTransfer: data, bubbles: true, cancelable: true}}));
            }}
        }})()""")
        self.status_when(lambda s: s["ended"], "the dropped recording's end")
        self.assert_same_screen(self.browser.screen_pixels(), expected, "the stop")

    def test_the_windows_recording_shows_the_runners_screen_at_its_moments(self):
        # Made in the window: a letter, an arrow, Shift and a capital, the space bar, two crashes,
        # ESC in the second one and the verdict, ended by a key at 6788 ms.
        lines = recording_lines("window-crashes-verdict")
        self.watch_link(lines)
        self.status_when(lambda s: s["watching"], "the recording")
        self.pause()
        # In the first crash, in the traffic after the capital, in the second crash, the verdict.
        for moment in (1600, 3400, 4300, 6500):
            self.seek(moment)
            self.assert_shows(self.native(lines, moment), f"at {moment} ms")

    def test_the_terminals_recording_plays_to_its_stop_as_the_runner(self):
        # Made in the terminal: lane changes, a crash, ESC, the verdict from 6447 ms, and the stop
        # line where the terminal was closed. Chosen as it is on disk.
        lines = recording_lines("terminal-verdict-stop")
        self.assertEqual(lines[-1], "stop 7958.616")
        self.open_file(recording_file("terminal-verdict-stop"))
        self.status_when(lambda s: s["watching"], "the recording")
        self.pause()
        # The verdict's wait for a key runs on to the stop line: a moment in it is the verdict,
        # still watched, not the recording's end.
        self.seek(7000)
        self.assert_shows(self.native(lines, 7000), "at 7000 ms")
        # Played on at 8x, it ends at its stop line.
        self.browser.press("space")
        for _ in range(3):  # 2x, 4x, 8x
            self.press("ArrowRight", "ArrowRight", 39)
        self.status_when(lambda s: s["ended"], "the recording's end")
        self.assertEqual(self.browser.status()["watchTime"], 7958.616)
        self.assert_same_screen(self.browser.screen_pixels(), self.native(lines, 7958.616),
                                "the stop")

    def test_share_gives_a_link_that_plays_the_same_session(self):
        self.open()
        self.play_a_match_to_its_verdict()
        verdict = self.browser.screen_pixels()
        recorded = self.browser.evaluate("garvokBrowser.recordingText()")
        self.browser.send("Browser.grantPermissions", {
            "origin": self.server.origin,
            "permissions": ["clipboardReadWrite", "clipboardSanitizedWrite"]}, session=False)
        self.click("share")
        self.browser.wait_for(lambda: self.text_of("share-said") == "The link is copied.",
                              what="the link copied")
        link = self.browser.await_value("navigator.clipboard.readText()")
        self.assertTrue(link.startswith(self.server.origin + "/#watch="), link)
        self.assertEqual(unpacked(link), recorded)
        self.assertFalse(self.shown("share-link"))
        # Where the clipboard is refused, the link is shown for copying by hand.
        self.browser.evaluate("navigator.clipboard.writeText = () => Promise.reject("
                              "new DOMException('refused', 'NotAllowedError'))")
        self.click("share")
        self.browser.wait_for(lambda: self.shown("share-link"), what="the link shown")
        self.assertEqual(self.browser.evaluate("document.getElementById('share-link').value"),
                         link)
        self.assertEqual(self.text_of("share-said"), "Copy the link by hand:")
        self.open_address(link)
        # Cut short (no stop line), it hands over after its last key: the verdict, the player's.
        self.status_when(lambda s: s["framesDrawn"] > 0 and not s["watching"]
                         and s["watchTime"] >= key_times(recorded)[-1], "the shared session")
        self.assert_shows(verdict, "the shared session's verdict")

    def test_a_faulty_recording_is_refused_with_its_message_and_the_page_goes_on(self):
        self.watch_link(["clock 09:15:30.250000", "at 300 key space", "at 200 key <b>x</b>"])
        message = self.browser.wait_for(
            lambda: self.shown("watch-problem") and self.text_of("watch-problem"),
            what="the refusal")
        self.assertRegex(message, r"^This recording cannot be played: the recording:3: ")
        # Shown as text, never as the page's markup.
        self.assertIn("<b>x</b>", message)
        self.assertEqual(self.browser.evaluate(
            "document.getElementById('watch-problem').children.length"), 0)
        self.assertFalse(self.browser.status()["watching"])
        self.assertFalse(self.shown("watching"))
        # The page's own game goes on.
        before = self.browser.status()["soundsQueued"]
        self.browser.press("space")
        self.status_when(lambda s: s["soundsQueued"] > before, "the match")
        # A link that is no recording at all says so too, and one that unpacks to more than the
        # page takes (which would not fit the program's memory) is not unpacked any further.
        for link, said in (("not*base64", "the link cannot be read: it is not base64url"),
                           (link_text(["#" * (5 << 20)]),
                            "the link cannot be read: its recording is larger than 4 MB")):
            self.open("#watch=" + link)
            self.browser.wait_for(lambda: said in self.text_of("watch-problem"),
                                  what=f"the refusal: {said}")
            self.assertFalse(self.browser.status()["failed"])

    def test_a_refusal_shows_bytes_that_are_no_utf8_escaped_as_the_native_programs_do(self):
        # An overlong ESC, a lead past F4, a surrogate half, FF and its stray continuations.
        line = ("at 200 key zz\udce0\udc80\udc9b \udcf5\udcb5\udcb5 \udced\udca0\udc80 "
                "\udcff\udc97\udc9e")
        self.watch_link(["clock 09:15:30.250000", line])
        message = self.browser.wait_for(
            lambda: self.shown("watch-problem") and self.text_of("watch-problem"),
            what="the refusal")
        self.assertIn(r"the recording:2: not a script line: at 200 key "
                      r"zz\xe0\x80\x9b \xf5\xb5\xb5 \xed\xa0\x80 \xff\x97\x9e", message)
        self.assertNotIn("\ufffd", message)


if __name__ == "__main__":
    unittest.main()
