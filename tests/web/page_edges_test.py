"""The page at its edges, in headless Chromium: a server that answers garvok.wasm wrongly and is
mended, a download that stalls, what the first visit fetches, the keyboard's way to the
buttons, the speaker ready before the first key, the page after the end, and a link that would
unpack to far more than any recording.

Run one test: page_edges_test.py PageEdgesTest.test_the_first_visit_fetches_each_file_once.
Needs GARVOK_SITE (the built site). The test server here runs in the test's own process (a
thread), so that each test can say how it answers and count what it was asked.
"""

import hashlib
import http.server
import os
import random
import re
import threading
import time
import unittest
import base64
import zlib

from page_session import Browser, free_port, shows_the_verdict
from page_test import COUNT_AUDIO_CONTEXTS, SHOWN

SITE = os.environ.get("GARVOK_SITE", "")

# What every build's worker keeps, by the address it is asked for.
SITE_FILES = ["index.html", "manifest.webmanifest", "garvok.js", "garvok.wasm", "icon-192.png",
              "icon-512.png", "icon-maskable-512.png"]

TAB = {"key": "Tab", "code": "Tab", "windowsVirtualKeyCode": 9}
SHIFT_TAB = dict(TAB, modifiers=8)
ENTER = {"key": "Enter", "code": "Enter", "windowsVirtualKeyCode": 13, "text": "\r"}


class SiteServer:
    """The site served from 127.0.0.1 by a thread of this process, as python3's http.server
    serves it (Last-Modified, answers to If-Modified-Since), with what a test asks of it:
    garvok.wasm answered with a page or half of itself while `broken` says so, a file stalled
    after a number of its bytes until `release()`, and every answer counted."""

    def __init__(self, site):
        self.site = site
        self.broken = None       # None, "page" or "half"
        self.stalls = {}         # file name -> bytes sent before it stalls
        self.released = threading.Event()
        self.answers = []        # (path, status, body bytes)
        self.lock = threading.Lock()
        server = self

        class Handler(http.server.SimpleHTTPRequestHandler):
            def __init__(self, *args, **kwargs):
                super().__init__(*args, directory=site, **kwargs)

            def log_message(self, *args):
                pass

            def do_GET(self):
                name = self.path.split("?")[0].lstrip("/")
                if name == "garvok.wasm" and server.broken:
                    return self.send_broken()
                if name in server.stalls:
                    return self.send_stalled(name)
                status = []
                original = self.send_response

                def send_response(code, message=None):
                    status.append(code)
                    original(code, message)
                self.send_response = send_response
                body = self.send_head()
                sent = 0
                if body:
                    try:
                        data = body.read()
                        self.wfile.write(data)
                        sent = len(data)
                    finally:
                        body.close()
                server.answered(self.path, status[0] if status else 0, sent)

            def send_broken(self):
                with open(os.path.join(site, "garvok.wasm"), "rb") as file:
                    whole = file.read()
                if server.broken == "page":
                    with open(os.path.join(site, "index.html"), "rb") as file:
                        data, kind = file.read(), "text/html"
                else:
                    data, kind = whole[:len(whole) // 2], "application/wasm"
                self.send_response(200)
                self.send_header("Content-Type", kind)
                self.send_header("Content-Length", str(len(data)))
                # Long unchanged, as a host's error page may say: fresh for a long while.
                self.send_header("Last-Modified", "Mon, 01 Jan 2024 00:00:00 GMT")
                self.end_headers()
                self.wfile.write(data)
                server.answered(self.path, 200, len(data))

            def send_stalled(self, name):
                with open(os.path.join(site, name), "rb") as file:
                    data = file.read()
                self.send_response(200)
                self.send_header("Content-Type", self.guess_type(name))
                self.send_header("Content-Length", str(len(data)))
                self.send_header("Cache-Control", "no-store")
                self.end_headers()
                first = server.stalls[name]
                self.wfile.write(data[:first])
                self.wfile.flush()
                server.released.wait(60)
                self.wfile.write(data[first:])
                server.answered(self.path, 200, len(data))

        self.port = free_port()
        self.httpd = http.server.ThreadingHTTPServer(("127.0.0.1", self.port), Handler)
        self.httpd.daemon_threads = True
        self.thread = threading.Thread(target=self.httpd.serve_forever, daemon=True)
        self.thread.start()

    @property
    def origin(self):
        return f"http://127.0.0.1:{self.port}"

    def answered(self, path, status, sent):
        with self.lock:
            self.answers.append((path, status, sent))

    def served(self, path):
        """How many times `path` was answered with its body."""
        with self.lock:
            return sum(1 for p, status, _ in self.answers if p == path and status == 200)

    def release(self):
        self.released.set()

    def stop(self):
        self.released.set()
        self.httpd.shutdown()
        self.httpd.server_close()
        self.thread.join(timeout=10)


def sha256_of(name):
    with open(os.path.join(SITE, name), "rb") as file:
        return hashlib.sha256(file.read()).hexdigest()


def packed_link(pieces):
    """A link whose recording is the pieces one after the other, packed as they come."""
    packer = zlib.compressobj(9, zlib.DEFLATED, -15)
    packed = b"".join(packer.compress(piece) for piece in pieces) + packer.flush()
    return base64.urlsafe_b64encode(packed).decode().rstrip("=")


# Every file the page's caches keep, as {address: SHA-256 of its body}.
CACHED = """(async () => {
  const kept = {};
  for (const name of await caches.keys()) {
    const cache = await caches.open(name);
    for (const request of await cache.keys()) {
      const body = await (await cache.match(request)).arrayBuffer();
      kept[request.url] = Array.from(new Uint8Array(await crypto.subtle.digest('SHA-256', body)),
                                     (b) => b.toString(16).padStart(2, '0')).join('');
    }
  }
  return kept;
})()"""

# Whether the page's worker is done with its install, whichever way it went: none left, or one
# that no longer installs.
WORKER_SETTLED = """navigator.serviceWorker.getRegistration().then(
    (r) => !r || (!r.installing && !r.waiting))"""


class PageEdgesTest(unittest.TestCase):
    def setUp(self):
        self.browser = self.new_browser()

    def new_browser(self):
        browser = Browser()
        self.addCleanup(browser.close)
        browser.open_page()
        return browser

    def serve(self):
        server = SiteServer(SITE)
        self.addCleanup(server.stop)
        return server

    def wait_for_the_game(self, browser=None):
        browser = browser or self.browser
        browser.wait_for(
            lambda: browser.evaluate(
                "typeof garvokBrowser !== 'undefined' && garvokBrowser.status().framesDrawn > 0"
                " && !garvokBrowser.status().failed"), what="the game's first screen")

    def wait_for_the_worker(self, browser=None):
        browser = browser or self.browser
        self.assertTrue(browser.await_value(
            "navigator.serviceWorker.ready.then((r) => r.active !== null)"))
        browser.wait_for(lambda: browser.evaluate("navigator.serviceWorker.controller !== null"),
                         what="the worker to control the page")

    def shown(self, element_id, browser=None):
        return (browser or self.browser).evaluate(f"({SHOWN})('{element_id}')")

    def text_of(self, element_id):
        """The element's text, blanks run together ("" until the page has the element)."""
        return " ".join(self.browser.evaluate(
            f"(document.getElementById('{element_id}') || {{}}).textContent || ''").split())

    def key(self, event):
        down = {k: v for k, v in event.items()}
        self.browser.send("Input.dispatchKeyEvent", dict(down, type="keyDown"))
        up = {k: v for k, v in event.items() if k != "text"}
        self.browser.send("Input.dispatchKeyEvent", dict(up, type="keyUp"))

    def focused(self):
        return self.browser.evaluate(
            "document.activeElement === document.body ? 'body' : document.activeElement.id")

    # ---- The offline copy.
    def test_a_broken_answer_is_never_kept_and_a_reload_plays_once_the_server_is_mended(self):
        for broken, said in (("page", "something else in its place"),
                             ("half", "from the same build")):
            with self.subTest(broken=broken):
                browser = self.new_browser()
                server = self.serve()
                server.broken = broken
                browser.open_afresh(server.origin + "/")
                browser.wait_for(lambda: self.shown("problem", browser), what="the message")
                self.assertIn(said, browser.evaluate(
                    "document.getElementById('problem').textContent"))
                # The worker has tried to keep the site while the server was broken.
                browser.wait_for(lambda: server.served("/service-worker.js") > 0,
                                 what="the worker fetched")
                browser.wait_for(lambda: browser.await_value(WORKER_SETTLED),
                                 what="the worker's install over")
                for kept in browser.await_value(CACHED).values():
                    self.assertIn(kept, [sha256_of(name) for name in SITE_FILES])
                # Mended: a plain reload plays, and the worker keeps the build's own files.
                server.broken = None
                browser.send("Page.reload")
                self.wait_for_the_game(browser)
                self.wait_for_the_worker(browser)
                kept = browser.await_value(CACHED)
                expected = {f"{server.origin}/{name}": sha256_of(name) for name in SITE_FILES}
                expected[f"{server.origin}/"] = sha256_of("index.html")
                self.assertEqual(kept, expected)
                # And so does the next, from the offline copy.
                browser.evaluate("window.before = true")
                browser.send("Page.reload")
                browser.wait_for(lambda: browser.evaluate("!window.before"), what="the reload")
                self.wait_for_the_game(browser)

    def test_the_first_visit_fetches_each_file_once(self):
        server = self.serve()
        self.browser.open_afresh(server.origin + "/")
        self.wait_for_the_game()
        self.wait_for_the_worker()
        self.assertEqual(len(self.browser.await_value(CACHED)), len(SITE_FILES) + 1)
        fetched = {}
        for path, status, _ in server.answers:
            if status == 200:
                fetched[path] = fetched.get(path, 0) + 1
        expected = {"/" + name: 1 for name in SITE_FILES if name != "index.html"}
        expected.update({"/": 1, "/service-worker.js": 1})
        self.assertEqual(fetched, expected)
        sizes = sum(os.path.getsize(os.path.join(SITE, name))
                    for name in SITE_FILES + ["service-worker.js"])
        self.assertEqual(sum(sent for _, _, sent in server.answers), sizes)

    # ---- Loading.
    def test_loading_says_so_with_progress_and_a_stall_in_words(self):
        wasm_size = os.path.getsize(os.path.join(SITE, "garvok.wasm"))
        first = 64 << 10
        cases = [
            ("garvok.wasm", first,
             rf"^Loading the game: 64 KB of {round(wasm_size / 1024)} KB "
             rf"\({100 * first // wasm_size}%\)\.$",
             r"^The download of the game has stalled: nothing has come for [4-9] seconds, "
             rf"64 KB of {round(wasm_size / 1024)} KB .* reload the page\.$"),
            ("garvok.js", 4096, r"^Loading the game\.$",
             r"^Still loading the game: garvok\.js has not come after [4-9] seconds\. .*"),
        ]
        for name, sent, loading, stalled in cases:
            with self.subTest(name):
                browser = self.browser = self.new_browser()
                server = self.serve()
                server.stalls[name] = sent
                browser.navigate(server.origin + "/")
                browser.wait_for(lambda: re.match(loading, self.text_of("loading")),
                                 what="the loading line")
                self.assertTrue(self.shown("loading"))
                browser.wait_for(lambda: re.match(stalled, self.text_of("loading")),
                                 timeout=15, what="the stall said")
                server.release()
                self.wait_for_the_game()
                self.assertFalse(self.shown("loading"))

    # ---- The keyboard.
    def test_every_button_is_reached_by_tab_with_a_visible_focus(self):
        server = self.serve()
        self.browser.open_afresh(server.origin + "/")
        self.wait_for_the_game()
        controls = ["esc", "mute", "fullscreen", "save", "share", "open"]
        # The focus comes into the page from the browser's own controls: the first of them.
        self.browser.evaluate("document.getElementById('esc').focus()")
        walked = [self.focused()]
        for _ in controls[1:]:
            self.key(TAB)
            walked.append(self.focused())
        self.assertEqual(walked, controls)
        self.key(SHIFT_TAB)
        self.assertEqual(self.focused(), "share")
        for control in controls:
            with self.subTest(control=control):
                outline = self.browser.evaluate(f"""(() => {{
                  const e = document.getElementById('{control}');
                  e.focus();
                  const shown = e.id === 'open' ? e.closest('label') : e;
                  const style = getComputedStyle(shown);
                  return [style.outlineStyle, parseFloat(style.outlineWidth)];
                }})()""")
                self.assertNotEqual(outline[0], "none")
                self.assertGreaterEqual(outline[1], 2)
        # The focused button's keys are its own: the space bar and Enter press it, and the
        # game hears neither; any other key is still the game's.
        self.browser.evaluate("document.getElementById('mute').focus()")
        pressed = lambda: self.browser.evaluate(
            "document.getElementById('mute').getAttribute('aria-pressed')")
        self.key({"key": " ", "code": "Space", "text": " ", "windowsVirtualKeyCode": 32})
        self.assertEqual(pressed(), "true")
        self.key(ENTER)
        self.assertEqual(pressed(), "false")
        self.key({"key": "a", "code": "KeyA", "text": "a", "windowsVirtualKeyCode": 65})
        self.browser.wait_for(
            lambda: "key a" in self.browser.evaluate("garvokBrowser.recordingText()"),
            what="the letter given to the game")
        # ESC gives the keys back to the game, which does not take it as its own ESC.
        self.key({"key": "Escape", "code": "Escape", "windowsVirtualKeyCode": 27})
        self.assertEqual(self.focused(), "picture")
        # With the picture's focus, Tab is the game's like any key, the space bar too.
        self.key(TAB)
        self.assertEqual(self.focused(), "picture")
        self.key({"key": " ", "code": "Space", "text": " ", "windowsVirtualKeyCode": 32})
        text = self.browser.wait_for(
            lambda: (lambda t: t if "key space" in t else None)(
                self.browser.evaluate("garvokBrowser.recordingText()")), what="the space bar")
        keys = re.findall(r"^at [0-9.]+ key (\S+)", text, re.M)
        self.assertEqual(keys, ["a", "tab", "space"])
        self.assertFalse(self.browser.status()["ended"])

    # ---- The speaker.
    def test_the_audio_context_is_made_before_the_first_key_and_the_key_resumes_it(self):
        self.browser.run_before_the_page(COUNT_AUDIO_CONTEXTS)
        server = self.serve()
        self.browser.open_afresh(server.origin + "/")
        self.wait_for_the_game()
        self.assertEqual(self.browser.evaluate("audioContexts.map((c) => c.state)"),
                         ["suspended"])
        self.key({"key": " ", "code": "Space", "text": " ", "windowsVirtualKeyCode": 32})
        self.browser.wait_for(lambda: self.browser.status()["audio"] == "running",
                              what="the AudioContext running")
        # The key made no other.
        self.assertEqual(self.browser.evaluate("audioContexts.length"), 1)

    # ---- The end.
    def test_after_the_end_only_the_buttons_that_still_work_are_shown(self):
        server = self.serve()
        self.browser.open_afresh(server.origin + "/")
        self.wait_for_the_game()
        every = ["esc", "mute", "fullscreen", "save", "share", "open-label"]
        self.assertEqual([b for b in every if self.shown(b)], every)
        self.browser.press("space")
        time.sleep(0.5)
        self.browser.press("esc")
        # The verdict stands still until a key.
        self.browser.wait_for(lambda: shows_the_verdict(self.browser.screen_pixels()),
                              what="the verdict")
        self.browser.press("a")
        self.browser.wait_for(lambda: self.browser.status()["ended"], what="the end")
        self.assertEqual([b for b in every if self.shown(b)], ["save", "share", "open-label"])

    # ---- Links.
    def peak_renderer_memory(self, browser):
        """The most memory any of the browser's renderers has held (kB of its peak RSS)."""
        processes = browser.send("SystemInfo.getProcessInfo", session=False)["processInfo"]
        peaks = []
        for process in processes:
            if process["type"] != "renderer":
                continue
            try:
                with open(f"/proc/{process['id']}/status") as status:
                    peaks += [int(line.split()[1]) for line in status
                              if line.startswith("VmHWM:")]
            except OSError:
                pass
        self.assertTrue(peaks, processes)
        return max(peaks)

    def test_a_link_that_unpacks_to_a_gigabyte_costs_no_more_than_one_past_the_limit(self):
        # Two links of about the same length (a MiB packed): one that unpacks to just past the
        # page's 4 MB (a MiB that does not pack, then letters), and one to a GiB of letters.
        letters = b"#" * (1 << 20)
        cases = (("just past 4 MB", [random.Random(24).randbytes(1 << 20)] + [letters] * 4),
                 ("a gigabyte", [letters] * 1024))
        peaks = {}
        for name, pieces in cases:
            browser = self.new_browser()
            server = self.serve()
            browser.open_afresh(server.origin + "/#watch=" + packed_link(pieces))
            browser.wait_for(lambda: "its recording is larger than 4 MB" in browser.evaluate(
                "(document.getElementById('watch-problem') || {}).textContent || ''"),
                timeout=60, what=f"the refusal of {name}")
            self.assertFalse(browser.evaluate("garvokBrowser.status().failed"))
            peaks[name] = self.peak_renderer_memory(browser)
        # A generous margin: unpacked whole, the gigabyte took over a gigabyte more.
        self.assertLess(peaks["a gigabyte"], peaks["just past 4 MB"] + 64 * 1024, peaks)


class PageFiguresTest(unittest.TestCase):
    def test_the_readmes_size_of_the_page_is_the_sites(self):
        readme = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..",
                              "README.md")
        with open(readme) as file:
            text = " ".join(file.read().split())
        said = re.search(r"three icons, about (\d+) KB \(about (\d+) KB gzip-compressed", text)
        self.assertIsNotNone(said, "the README's size of the page")
        names = SITE_FILES + ["service-worker.js"]
        whole = packed = 0
        for name in names:
            with open(os.path.join(SITE, name), "rb") as file:
                data = file.read()
            whole += len(data)
            packed += len(zlib.compress(data, 9))
        # "About": within a tenth, as the page changes a little from build to build.
        for figure, size in ((int(said.group(1)), whole / 1000), (int(said.group(2)),
                                                                  packed / 1000)):
            self.assertLess(abs(figure - size), size / 10, (figure, size))


if __name__ == "__main__":
    unittest.main()
