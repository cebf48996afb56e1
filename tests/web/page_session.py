"""The real page in headless Chromium: a local web server for the site, the browser driven over
its DevTools protocol on a pipe (--remote-debugging-pipe: requests on fd 3, answers and events on
fd 4, each message JSON ended by a NUL), and the native runner's screens to compare with.

Used by the page tests and the page benchmark. Every process started here is ended by its pid.
"""

import base64
import json
import select
import os
import shutil
import socket
import subprocess
import sys
import tempfile
import time
import urllib.request
import zlib

import browsers


class SessionError(Exception):
    pass


def shows_the_verdict(screen):
    """Whether a screen (width, height, RGB bytes) shows the verdict's panel: its one-pixel
    bright white frame around pixels (69, 70) to (250, 129). The page shows a screen at the
    program's next wait, and the verdict's is the wait for its key: a key that goes down once
    the panel is seen ends the program."""
    width, height, rgb = screen
    if (width, height) != (320, 200):
        return False

    def white(x, y):
        i = 3 * (y * width + x)
        return rgb[i:i + 3] == b"\xff\xff\xff"
    return (all(white(x, 70) and white(x, 129) for x in range(69, 251)) and
            all(white(69, y) and white(250, y) for y in range(70, 130)))


def free_port():
    with socket.socket(socket.AF_INET, socket.SOCK_STREAM) as probe:
        probe.bind(("127.0.0.1", 0))
        return probe.getsockname()[1]


class Server:
    """python3's http.server on a free port of 127.0.0.1, serving `directory`."""

    def __init__(self, directory):
        for _ in range(5):
            self.port = free_port()
            self.process = subprocess.Popen(
                [sys.executable, "-m", "http.server", "--bind", "127.0.0.1",
                 "--directory", directory, str(self.port)],
                stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            if self._wait_until_it_answers():
                return
            self.stop()  # the port was taken meanwhile: try another
        raise SessionError("the web server did not start")

    @property
    def origin(self):
        return f"http://127.0.0.1:{self.port}"

    def _wait_until_it_answers(self):
        deadline = time.monotonic() + 10
        while time.monotonic() < deadline:
            if self.process.poll() is not None:
                return False
            try:
                with urllib.request.urlopen(self.origin + "/", timeout=1) as answer:
                    if answer.status == 200:
                        return True
            except OSError:
                time.sleep(0.05)
        return False

    def stop(self):
        if self.process.poll() is None:
            self.process.terminate()
            try:
                self.process.wait(timeout=5)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait()


class Browser:
    """Headless Chromium with one page, driven over the DevTools pipe."""

    def __init__(self):
        program = browsers.chromium()
        self.profile = tempfile.mkdtemp(prefix="garvok-chromium-")
        to_browser_read, self._to_browser = os.pipe()
        self._from_browser, from_browser_write = os.pipe()
        arguments = [
            program, "--headless=new", "--disable-gpu", "--no-first-run",
            "--disable-background-networking", "--disable-component-update", "--disable-sync",
            "--no-default-browser-check", f"--user-data-dir={self.profile}",
            "--remote-debugging-pipe", "about:blank"]
        if os.geteuid() == 0:
            arguments.insert(1, "--no-sandbox")

        def give_pipe_fds():
            # Through fresh numbers first, so that neither end lands on the other's place.
            reading = os.dup(to_browser_read)
            writing = os.dup(from_browser_write)
            os.dup2(reading, 3)
            os.dup2(writing, 4)

        self.process = subprocess.Popen(
            arguments, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
            pass_fds=(3, 4), preexec_fn=give_pipe_fds)
        os.close(to_browser_read)
        os.close(from_browser_write)
        self._buffer = b""
        self._next_id = 0
        self.events = []
        self.session = None
        self.target = None

    # ---- The protocol.
    def _read_message(self, timeout):
        while b"\0" not in self._buffer:
            ready, _, _ = select.select([self._from_browser], [], [], timeout)
            if not ready:
                raise SessionError("the browser did not answer")
            chunk = os.read(self._from_browser, 1 << 16)
            if not chunk:
                raise SessionError("the browser closed its pipe")
            self._buffer += chunk
        message, self._buffer = self._buffer.split(b"\0", 1)
        return json.loads(message)

    def send(self, method, params=None, session=True, timeout=30):
        self._next_id += 1
        message = {"id": self._next_id, "method": method, "params": params or {}}
        if session and self.session is not None:
            message["sessionId"] = self.session
        os.write(self._to_browser, json.dumps(message).encode() + b"\0")
        deadline = time.monotonic() + timeout
        while True:
            answer = self._read_message(max(0.01, deadline - time.monotonic()))
            if answer.get("id") == self._next_id:
                if "error" in answer:
                    raise SessionError(f"{method}: {answer['error']}")
                return answer.get("result", {})
            if "method" in answer:
                self.events.append(answer)

    def pump_events(self, seconds=0.0):
        """Collects the events that arrive within `seconds`."""
        deadline = time.monotonic() + seconds
        while True:
            try:
                self.events.append(self._read_message(max(0.0, deadline - time.monotonic())))
            except SessionError as error:
                if "did not answer" in str(error):
                    return
                raise

    def open_page(self):
        """Attaches to the browser's page and enables what the tests watch."""
        targets = self.send("Target.getTargets", session=False)["targetInfos"]
        page = next(t for t in targets if t["type"] == "page")
        self.target = page["targetId"]
        self.session = self.send("Target.attachToTarget",
                                 {"targetId": self.target, "flatten": True},
                                 session=False)["sessionId"]
        self.send("Page.enable")
        self.send("Network.enable")
        self.send("Runtime.enable")

    def navigate(self, url):
        self.send("Page.navigate", {"url": url})

    def open_afresh(self, url):
        """Loads `url` by way of a blank page, so that nothing read after it comes from the page
        shown before, even when that was the same address."""
        for address in ("about:blank", url):
            self.navigate(address)
            self.wait_for(lambda: self.evaluate("location.href") == address,
                          what=f"the browser at {address}")

    def await_value(self, expression, timeout=30):
        """The value of a promise the expression gives, once it settles."""
        result = self.send("Runtime.evaluate", {"expression": expression, "returnByValue": True,
                                                "awaitPromise": True}, timeout=timeout)
        if "exceptionDetails" in result:
            raise SessionError(f"{expression}: {result['exceptionDetails']}")
        return result["result"].get("value")

    def evaluate(self, expression):
        result = self.send("Runtime.evaluate",
                           {"expression": expression, "returnByValue": True})
        if "exceptionDetails" in result:
            raise SessionError(f"{expression}: {result['exceptionDetails']}")
        return result["result"].get("value")

    # ---- Input as the user gives it.
    KEYS = {
        "space": {"key": " ", "code": "Space", "text": " ", "windowsVirtualKeyCode": 32},
        "esc": {"key": "Escape", "code": "Escape", "windowsVirtualKeyCode": 27},
        "a": {"key": "a", "code": "KeyA", "text": "a", "windowsVirtualKeyCode": 65},
    }

    def press(self, name):
        key = self.KEYS[name]
        self.send("Input.dispatchKeyEvent", dict(key, type="keyDown"))
        up = {k: v for k, v in key.items() if k != "text"}
        self.send("Input.dispatchKeyEvent", dict(up, type="keyUp"))

    def click(self, x, y):
        for kind in ("mousePressed", "mouseReleased"):
            self.send("Input.dispatchMouseEvent",
                      {"type": kind, "x": x, "y": y, "button": "left", "clickCount": 1})

    def centre_of(self, element_id):
        return self.evaluate(
            f"(() => {{ const r = document.getElementById('{element_id}').getBoundingClientRect();"
            " return [r.x + r.width / 2, r.y + r.height / 2]; })()")

    def run_before_the_page(self, source):
        """Runs `source` in every document this page loads from now on, before its scripts."""
        self.send("Page.addScriptToEvaluateOnNewDocument", {"source": source})

    def accessible_node(self, selector):
        """What assistive technology is told of the element: its role, name and properties."""
        document = self.send("DOM.getDocument")["root"]["nodeId"]
        node = self.send("DOM.querySelector", {"nodeId": document, "selector": selector})
        nodes = self.send("Accessibility.getPartialAXTree",
                          {"nodeId": node["nodeId"], "fetchRelatives": False})["nodes"]
        ax = nodes[0]
        return {
            "role": ax.get("role", {}).get("value"),
            "name": ax.get("name", {}).get("value"),
            "properties": {p["name"]: p["value"].get("value") for p in ax.get("properties", [])},
        }

    def tap(self, x, y):
        self.send("Input.dispatchTouchEvent",
                  {"type": "touchStart", "touchPoints": [{"x": x, "y": y}]})
        self.send("Input.dispatchTouchEvent", {"type": "touchEnd", "touchPoints": []})

    # ---- What the page shows.
    def status(self):
        return self.evaluate("garvokBrowser.status()")

    def screen_pixels(self):
        """The #screen canvas's own pixels: (width, height, RGB bytes)."""
        value = self.evaluate("""(() => {
            const c = document.getElementById('screen');
            const d = c.getContext('2d').getImageData(0, 0, c.width, c.height).data;
            let s = '';
            for (let i = 0; i < d.length; i += 4) s += String.fromCharCode(d[i], d[i+1], d[i+2]);
            return {width: c.width, height: c.height, rgb: btoa(s)};
        })()""")
        return value["width"], value["height"], base64.b64decode(value["rgb"])

    def wait_for(self, predicate, timeout=20, what="the page"):
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            value = predicate()
            if value:
                return value
            time.sleep(0.05)
        raise SessionError(f"timed out waiting for {what}")

    def requested_urls(self):
        self.pump_events(0.2)
        return [e["params"]["request"]["url"] for e in self.events
                if e.get("method") == "Network.requestWillBeSent"]

    def close(self):
        if self.process.poll() is None:
            try:
                self.send("Browser.close", session=False, timeout=5)
            except (SessionError, OSError):
                pass
            try:
                self.process.wait(timeout=10)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait()
        os.close(self._to_browser)
        os.close(self._from_browser)
        shutil.rmtree(self.profile, ignore_errors=True)


def read_png(path):
    """An 8-bit RGB PNG as (width, height, RGB bytes), all five row filters undone."""
    with open(path, "rb") as file:
        width, height, channels, pixels = decode_png(file.read(), path)
    if channels != 3:
        raise SessionError(f"{path}: not 8-bit RGB")
    return width, height, pixels


def decode_png(data, name="the PNG"):
    """An 8-bit RGB or RGBA PNG as (width, height, channels, pixels), the row filters undone."""
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        raise SessionError(f"{name} is not a PNG")
    at = 8
    idat = b""
    width = height = channels = 0
    while at < len(data):
        length = int.from_bytes(data[at:at + 4], "big")
        kind = data[at + 4:at + 8]
        body = data[at + 8:at + 8 + length]
        if kind == b"IHDR":
            width = int.from_bytes(body[0:4], "big")
            height = int.from_bytes(body[4:8], "big")
            if body[8] != 8 or body[9] not in (2, 6) or body[12] != 0:
                raise SessionError(f"{name}: not 8-bit RGB or RGBA without interlace")
            channels = 3 if body[9] == 2 else 4
        elif kind == b"IDAT":
            idat += body
        at += 12 + length
    raw = zlib.decompress(idat)
    stride = width * channels
    rows = []
    previous = bytearray(stride)
    for y in range(height):
        line = raw[y * (stride + 1):(y + 1) * (stride + 1)]
        kind, row = line[0], bytearray(line[1:])
        for i in range(stride):
            left = row[i - channels] if i >= channels else 0
            up = previous[i]
            up_left = previous[i - channels] if i >= channels else 0
            if kind == 1:
                row[i] = (row[i] + left) & 0xFF
            elif kind == 2:
                row[i] = (row[i] + up) & 0xFF
            elif kind == 3:
                row[i] = (row[i] + (left + up) // 2) & 0xFF
            elif kind == 4:
                p = left + up - up_left
                pa, pb, pc = abs(p - left), abs(p - up), abs(p - up_left)
                predictor = left if pa <= pb and pa <= pc else (up if pb <= pc else up_left)
                row[i] = (row[i] + predictor) & 0xFF
        rows.append(bytes(row))
        previous = row
    return width, height, channels, b"".join(rows)


def session_header(replay):
    """The first line of a recording made by this build: the version garvok-replay gives, which
    the page's build shares (a release's, or between releases the one with +dev and the commit)."""
    version = subprocess.run([replay, "--version"], check=True, capture_output=True,
                             text=True).stdout.split()[-1]
    return f"# A session of garvok {version}: replay it with garvok-replay.\n"


def native_screen(replay, script_lines, directory):
    """The native runner's screen at the script's `screen` line, as read_png gives it."""
    script = os.path.join(directory, "native.txt")
    picture = os.path.join(directory, "native.png")
    with open(script, "w") as file:
        file.write("\n".join(line.replace("SCREEN", picture) for line in script_lines) + "\n")
    subprocess.run([replay, script], stdout=subprocess.DEVNULL, check=False)
    return read_png(picture)
