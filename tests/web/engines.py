"""The page in each of the three browser engines behind one small set of actions, for the tests
that prove it plays in all of them: Chromium over its DevTools pipe (page_session.Browser),
Firefox over WebDriver BiDi (its own WebSocket, no driver between), and WebKitGTK's MiniBrowser
under a virtual X server over classic WebDriver (WebKitWebDriver, HTTP).

Each engine gives: open_afresh(url), evaluate(expression), await_value(expression),
press(name), click(x, y), reload(), go_offline(), status(), screen_pixels(), wait_for(...),
a `downloads` folder where a download lands whole, and close(). Every process started here
(browser, driver, X server, sound server) is ended by its pid, or by the process group it
leads.
"""

import base64
import ctypes
import http.client
import json
import os
import select
import shutil
import signal
import socket
import struct
import subprocess
import tempfile
import time

import browsers
import page_session
from page_session import SessionError, free_port

ENGINES = ("chromium", "firefox", "webkit")

# What WebDriver's key actions call the keys the tests press.
KEY_VALUES = {"space": " ", "esc": "\ue00c", "a": "a"}


def _expression_as_json(expression):
    """The expression's value carried as JSON text, so that every engine gives it the same way
    (undefined as None)."""
    return f"JSON.stringify(({expression}))"


def _value_of_json(text):
    return None if text is None else json.loads(text)


def _key_actions(name):
    value = KEY_VALUES[name]
    return [{"type": "key", "id": "keyboard",
             "actions": [{"type": "keyDown", "value": value}, {"type": "keyUp", "value": value}]}]


def _click_actions(x, y):
    return [{"type": "pointer", "id": "mouse", "parameters": {"pointerType": "mouse"},
             "actions": [{"type": "pointerMove", "x": int(round(x)), "y": int(round(y)),
                          "origin": "viewport"},
                         {"type": "pointerDown", "button": 0},
                         {"type": "pointerUp", "button": 0}]}]


_libc = ctypes.CDLL(None, use_errno=True)
PR_SET_PDEATHSIG = 1


def _dies_with_the_test():
    """Run in a started process before its program: it is killed when the test's process ends,
    however that ends (killed by a time-out, say), and its own children with it (a browser's
    helpers lose their parent, MiniBrowser its X server)."""
    _libc.prctl(PR_SET_PDEATHSIG, signal.SIGKILL)


def _end_group(process, grace=10):
    """Ends `process` and what it started (it leads its own process group): asked first, then
    told."""
    if process.poll() is None:
        try:
            os.killpg(process.pid, signal.SIGTERM)
        except OSError:
            pass
        try:
            process.wait(timeout=grace)
        except subprocess.TimeoutExpired:
            pass
    try:
        os.killpg(process.pid, signal.SIGKILL)  # whatever of the group is left
    except OSError:
        pass  # none is
    process.wait()


def own_home(folder, **variables):
    """The environment with a home of its own in `folder`, so that a browser keeps its caches,
    settings and downloads there and out of the user's, and talks to no sound server of the
    user's."""
    home = os.path.join(folder, "home")
    config = os.path.join(home, ".config")
    os.makedirs(config, exist_ok=True)
    environment = dict(os.environ)
    for name in ("PULSE_SERVER", "PULSE_COOKIE", "PIPEWIRE_REMOTE", "WAYLAND_DISPLAY",
                 "XDG_RUNTIME_DIR"):
        environment.pop(name, None)
    environment.update(HOME=home, XDG_CONFIG_HOME=config,
                       XDG_CACHE_HOME=os.path.join(home, ".cache"),
                       XDG_DATA_HOME=os.path.join(home, ".local", "share"), **variables)
    return environment


class _Reading:
    """What every engine reads of the page the same way, through evaluate()."""

    status = page_session.Browser.status
    screen_pixels = page_session.Browser.screen_pixels
    wait_for = page_session.Browser.wait_for
    centre_of = page_session.Browser.centre_of
    open_afresh = page_session.Browser.open_afresh

    def finished_downloads(self):
        """The names of the downloads, once none is still being written: an engine writes a
        download under a name of its own (PARTIAL_SUFFIXES) and then moves it to its name,
        where Firefox keeps an empty file meanwhile."""
        names = os.listdir(self.downloads)
        if any(name.endswith(self.PARTIAL_SUFFIXES) for name in names):
            return []
        if any(os.path.getsize(os.path.join(self.downloads, name)) == 0 for name in names):
            return []
        return names


# ---- Chromium.
class Chromium(_Reading, page_session.Browser):
    PARTIAL_SUFFIXES = (".crdownload",)

    def __init__(self):
        page_session.Browser.__init__(self)
        self.downloads = os.path.join(self.profile, "downloads")
        try:
            os.mkdir(self.downloads)
            self.open_page()
            self.send("Browser.setDownloadBehavior",
                      {"behavior": "allow", "downloadPath": self.downloads}, session=False)
        except BaseException:
            page_session.Browser.close(self)
            raise

    def reload(self):
        self.send("Page.reload")

    def go_offline(self):
        self.send("Network.emulateNetworkConditions",
                  {"offline": True, "latency": 0, "downloadThroughput": -1,
                   "uploadThroughput": -1})


# ---- Firefox over WebDriver BiDi.
class WebSocket:
    """The client end of a WebSocket (RFC 6455) on 127.0.0.1: text messages, masked as a
    client's must be; pings answered."""

    def __init__(self, port, path, timeout=30):
        self.socket = socket.create_connection(("127.0.0.1", port), timeout=timeout)
        key = base64.b64encode(os.urandom(16)).decode()
        self.socket.sendall(
            (f"GET {path} HTTP/1.1\r\nHost: 127.0.0.1:{port}\r\nUpgrade: websocket\r\n"
             f"Connection: Upgrade\r\nSec-WebSocket-Key: {key}\r\n"
             "Sec-WebSocket-Version: 13\r\n\r\n").encode())
        self._buffer = b""
        while b"\r\n\r\n" not in self._buffer:
            self._fill(timeout)
        head, self._buffer = self._buffer.split(b"\r\n\r\n", 1)
        if not head.startswith(b"HTTP/1.1 101"):
            raise SessionError(f"the browser refused its WebSocket: {head[:80]!r}")

    def _fill(self, timeout):
        ready, _, _ = select.select([self.socket], [], [], timeout)
        if not ready:
            raise SessionError("the browser did not answer")
        chunk = self.socket.recv(1 << 16)
        if not chunk:
            raise SessionError("the browser closed its WebSocket")
        self._buffer += chunk

    def _take(self, count, deadline):
        while len(self._buffer) < count:
            self._fill(max(0.01, deadline - time.monotonic()))
        taken, self._buffer = self._buffer[:count], self._buffer[count:]
        return taken

    def _send_frame(self, opcode, payload):
        mask = os.urandom(4)
        length = len(payload)
        if length < 126:
            header = struct.pack("!BB", 0x80 | opcode, 0x80 | length)
        elif length < 1 << 16:
            header = struct.pack("!BBH", 0x80 | opcode, 0x80 | 126, length)
        else:
            header = struct.pack("!BBQ", 0x80 | opcode, 0x80 | 127, length)
        masked = bytes(b ^ mask[i % 4] for i, b in enumerate(payload))
        self.socket.sendall(header + mask + masked)

    def send(self, text):
        self._send_frame(0x1, text.encode())

    def receive(self, timeout):
        """The next whole text message."""
        deadline = time.monotonic() + timeout
        message = b""
        while True:
            first, second = self._take(2, deadline)
            length = second & 0x7F
            if length == 126:
                length = struct.unpack("!H", self._take(2, deadline))[0]
            elif length == 127:
                length = struct.unpack("!Q", self._take(8, deadline))[0]
            payload = self._take(length, deadline)
            opcode = first & 0x0F
            if opcode == 0x9:
                self._send_frame(0xA, payload)
            elif opcode == 0x8:
                raise SessionError("the browser closed its WebSocket")
            elif opcode in (0x0, 0x1):
                message += payload
                if first & 0x80:
                    return message.decode()

    def close(self):
        self.socket.close()


# Firefox's own traffic held back (the tests' machine has no network to give it), its first-run
# pages and prompts left out, and downloads saved without asking.
FIREFOX_PREFERENCES = {
    "app.normandy.enabled": False,
    "app.update.disabledForTesting": True,
    "browser.download.always_ask_before_handling_new_types": False,
    "browser.download.folderList": 2,
    "browser.download.useDownloadDir": True,
    "browser.download.start_downloads_in_tmp_dir": False,
    "browser.newtabpage.enabled": False,
    "browser.safebrowsing.downloads.enabled": False,
    "browser.safebrowsing.malware.enabled": False,
    "browser.safebrowsing.phishing.enabled": False,
    "browser.shell.checkDefaultBrowser": False,
    "browser.startup.homepage_override.mstone": "ignore",
    "datareporting.policy.dataSubmissionEnabled": False,
    "extensions.update.enabled": False,
    "messaging-system.rsexperimentloader.enabled": False,
    "network.captive-portal-service.enabled": False,
    "network.connectivity-service.enabled": False,
    "services.settings.server": "data:,#remote-settings-dummy/v1",
    "toolkit.telemetry.reportingpolicy.firstRun": False,
}


class SoundServer:
    """PulseAudio with a null sink alone, on a socket in `folder`: a sound device that takes
    the samples in time and drops them. Firefox plays only to a sound server, and its audio
    clock runs only while it plays; the tests' machine may have none (nor a sound card)."""

    def __init__(self, folder):
        home = os.path.join(folder, "home")
        runtime = os.path.join(folder, "run")
        os.makedirs(home)
        os.makedirs(runtime, mode=0o700)
        self.socket_path = os.path.join(runtime, "sound")
        self.process = subprocess.Popen(
            ["pulseaudio", "--daemonize=no", "--exit-idle-time=-1", "--use-pid-file=no",
             "-n", "--load=module-null-sink sink_name=garvok",
             f"--load=module-native-protocol-unix socket={self.socket_path} auth-anonymous=1"],
            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, start_new_session=True,
            preexec_fn=_dies_with_the_test, env=own_home(folder, XDG_RUNTIME_DIR=runtime))
        deadline = time.monotonic() + 20
        while time.monotonic() < deadline:
            if self.process.poll() is not None:
                break
            try:
                with socket.socket(socket.AF_UNIX, socket.SOCK_STREAM) as probe:
                    probe.connect(self.socket_path)
                return
            except OSError:
                time.sleep(0.05)
        self.stop()
        raise SessionError("the sound server did not start")

    @property
    def address(self):
        return "unix:" + self.socket_path

    def stop(self):
        _end_group(self.process, grace=5)


class Firefox(_Reading):
    PARTIAL_SUFFIXES = (".part",)

    def __init__(self):
        program = browsers.firefox()
        self.profile = tempfile.mkdtemp(prefix="garvok-firefox-")
        self.downloads = os.path.join(self.profile, "downloads")
        os.mkdir(self.downloads)
        preferences = dict(FIREFOX_PREFERENCES, **{"browser.download.dir": self.downloads})
        with open(os.path.join(self.profile, "user.js"), "w") as file:
            for name, value in preferences.items():
                file.write(f"user_pref({json.dumps(name)}, {json.dumps(value)});\n")
        self.socket = None
        self.process = None
        self._next_id = 0
        try:
            self.sound = SoundServer(os.path.join(self.profile, "sound"))
        except BaseException:
            shutil.rmtree(self.profile, ignore_errors=True)
            raise
        try:
            environment = own_home(self.profile, MOZ_CRASHREPORTER_DISABLE="1",
                                   PULSE_SERVER=self.sound.address)
            self.process = subprocess.Popen(
                [program, "--headless", "--no-remote", "--profile", self.profile,
                 "--remote-debugging-port=0", "about:blank"],
                stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, start_new_session=True,
                preexec_fn=_dies_with_the_test, env=environment)
            self.socket = WebSocket(self._listening_port(), "/session")
            self.send("session.new", {"capabilities": {}})
            self.context = self.send("browsingContext.getTree", {})["contexts"][0]["context"]
        except BaseException:
            self.close()
            raise

    def _listening_port(self):
        """The port Firefox chose, from the file it writes into its profile once it listens."""
        path = os.path.join(self.profile, "WebDriverBiDiServer.json")
        deadline = time.monotonic() + 60
        while time.monotonic() < deadline:
            if self.process.poll() is not None:
                raise SessionError("Firefox ended before it listened")
            try:
                with open(path) as file:
                    return json.load(file)["ws_port"]
            except (OSError, ValueError, KeyError):
                time.sleep(0.05)
        raise SessionError("Firefox did not listen for WebDriver BiDi")

    def send(self, method, params, timeout=30):
        self._next_id += 1
        self.socket.send(json.dumps({"id": self._next_id, "method": method, "params": params}))
        deadline = time.monotonic() + timeout
        while True:
            answer = json.loads(self.socket.receive(max(0.01, deadline - time.monotonic())))
            if answer.get("id") != self._next_id:
                continue  # an event
            if answer.get("type") == "error":
                raise SessionError(f"{method}: {answer.get('error')}: {answer.get('message')}")
            return answer["result"]

    def _script(self, expression, await_promise, timeout=30):
        if await_promise:
            expression = f"Promise.resolve(({expression})).then((v) => JSON.stringify(v))"
        else:
            expression = _expression_as_json(expression)
        result = self.send("script.evaluate",
                           {"expression": expression,
                            "target": {"context": self.context},
                            "awaitPromise": await_promise, "resultOwnership": "none"},
                           timeout=timeout)
        if result["type"] == "exception":
            raise SessionError(f"{expression}: {result['exceptionDetails'].get('text')}")
        return _value_of_json(result["result"].get("value"))

    def evaluate(self, expression):
        return self._script(expression, False)

    def await_value(self, expression, timeout=30):
        return self._script(expression, True, timeout)

    def navigate(self, url):
        self.send("browsingContext.navigate", {"context": self.context, "url": url,
                                               "wait": "complete"})

    def reload(self):
        self.send("browsingContext.reload", {"context": self.context, "wait": "complete"})

    def go_offline(self):
        self.send("emulation.setNetworkConditions",
                  {"networkConditions": {"type": "offline"}, "contexts": [self.context]})

    def press(self, name):
        self.send("input.performActions",
                  {"context": self.context, "actions": _key_actions(name)})

    def click(self, x, y):
        self.send("input.performActions",
                  {"context": self.context, "actions": _click_actions(x, y)})

    def close(self):
        if self.socket is not None:
            try:
                self.send("browser.close", {}, timeout=5)
            except (SessionError, OSError):
                pass
            self.socket.close()
            self.socket = None
        if self.process is not None:
            _end_group(self.process)
            self.process = None
        self.sound.stop()
        shutil.rmtree(self.profile, ignore_errors=True)


# ---- WebKitGTK over classic WebDriver.
class XServer:
    """Xvfb on the first free display, which it picks and names itself once it takes clients."""

    def __init__(self):
        reading, writing = os.pipe()
        self.process = subprocess.Popen(
            ["Xvfb", "-displayfd", str(writing), "-nolisten", "tcp", "-noreset",
             "-screen", "0", "1280x1024x24"],
            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, pass_fds=(writing,),
            start_new_session=True, preexec_fn=_dies_with_the_test)
        os.close(writing)
        number = b""
        try:
            while not number.endswith(b"\n"):
                ready, _, _ = select.select([reading], [], [], 30)
                chunk = os.read(reading, 16) if ready else b""
                if not chunk:
                    raise SessionError("Xvfb did not start")
                number += chunk
        except BaseException:
            self.stop()
            raise
        finally:
            os.close(reading)
        self.display = ":" + number.decode().strip()

    def stop(self):
        _end_group(self.process, grace=5)


class WebKit(_Reading):
    """MiniBrowser under its own X server, driven through WebKitWebDriver."""

    # WebKit names a download's file only once it is whole.
    PARTIAL_SUFFIXES = (".wkdownload",)

    def __init__(self):
        driver, minibrowser = browsers.webkit_driver(), browsers.minibrowser()
        self.home = tempfile.mkdtemp(prefix="garvok-webkit-")
        self.downloads = os.path.join(self.home, "downloads")
        os.mkdir(self.downloads)
        environment = own_home(self.home)
        # WebKit saves downloads in the desktop's download folder, which this names.
        with open(os.path.join(environment["XDG_CONFIG_HOME"], "user-dirs.dirs"), "w") as file:
            file.write(f'XDG_DOWNLOAD_DIR="{self.downloads}"\n')
        self.x_server = None
        self.process = None
        self.session = None
        self._connection = None
        try:
            self.x_server = XServer()
            environment["DISPLAY"] = self.x_server.display
            self._start_driver(driver, environment)
            self.session = self.request("POST", "/session", {"capabilities": {"alwaysMatch": {
                "webkitgtk:browserOptions": {"binary": minibrowser,
                                             "args": ["--automation"]}}}})["sessionId"]
            self.request("POST", f"/session/{self.session}/timeouts",
                         {"script": 30000, "pageLoad": 30000})
        except BaseException:
            self.close()
            raise

    def _start_driver(self, driver, environment):
        for _ in range(5):
            self.port = free_port()
            self.process = subprocess.Popen(
                [driver, f"--port={self.port}"], stdout=subprocess.DEVNULL,
                stderr=subprocess.DEVNULL, env=environment, start_new_session=True,
                preexec_fn=_dies_with_the_test)
            deadline = time.monotonic() + 20
            while time.monotonic() < deadline and self.process.poll() is None:
                try:
                    self.request("GET", "/status", timeout=1)
                    return
                except (OSError, SessionError):
                    time.sleep(0.05)
            _end_group(self.process)  # the port was taken meanwhile: try another
        raise SessionError("WebKitWebDriver did not start")

    def request(self, method, path, body=None, timeout=60):
        """One command, on the one connection kept open to the driver (a connection for each
        of the tests' many quick commands would leave thousands in TIME_WAIT)."""
        if self._connection is None:
            self._connection = http.client.HTTPConnection("127.0.0.1", self.port)
        self._connection.timeout = timeout
        try:
            if self._connection.sock is not None:
                self._connection.sock.settimeout(timeout)
            payload = None if body is None else json.dumps(body)
            self._connection.request(method, path, payload,
                                     {"Content-Type": "application/json; charset=utf-8"})
            answer = self._connection.getresponse()
            data = json.loads(answer.read() or b"{}")
        except BaseException:
            self._connection.close()
            self._connection = None
            raise
        value = data.get("value")
        if answer.status != 200:
            detail = value if not isinstance(value, dict) else \
                f"{value.get('error')}: {value.get('message')}"
            raise SessionError(f"{method} {path}: {detail}")
        return value

    def _in_session(self, method, path, body=None, timeout=60):
        return self.request(method, f"/session/{self.session}{path}", body, timeout)

    def evaluate(self, expression):
        return _value_of_json(self._in_session(
            "POST", "/execute/sync",
            {"script": f"return {_expression_as_json(expression)};", "args": []}))

    def await_value(self, expression, timeout=30):
        # A promise that the script gives back is waited for.
        return _value_of_json(self._in_session(
            "POST", "/execute/sync",
            {"script": f"return Promise.resolve(({expression})).then((v) => JSON.stringify(v));",
             "args": []}, timeout=timeout + 5))

    def navigate(self, url):
        self._in_session("POST", "/url", {"url": url})

    def reload(self):
        self._in_session("POST", "/refresh", {})

    def go_offline(self):
        pass  # WebDriver has no such switch: the server's stopping is the network gone

    def _perform(self, actions):
        self._in_session("POST", "/actions", {"actions": actions})
        self._in_session("DELETE", "/actions")

    def press(self, name):
        self._perform(_key_actions(name))

    def click(self, x, y):
        self._perform(_click_actions(x, y))

    def close(self):
        if self.session is not None:
            try:
                self.request("DELETE", f"/session/{self.session}", timeout=10)
            except (OSError, SessionError):
                pass
            self.session = None
        if self._connection is not None:
            self._connection.close()
            self._connection = None
        if self.process is not None:
            _end_group(self.process)
            self.process = None
        if self.x_server is not None:
            self.x_server.stop()
            self.x_server = None
        shutil.rmtree(self.home, ignore_errors=True)


def start(engine):
    """A browser of `engine` (one of ENGINES) with one page open."""
    return {"chromium": Chromium, "firefox": Firefox, "webkit": WebKit}[engine]()
