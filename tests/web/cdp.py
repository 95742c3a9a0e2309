"""Drives a headless Chromium through the DevTools protocol over a pipe (standard library only).

The browser reads NUL-terminated JSON messages on its file descriptor 3 and writes its own on
4. One page target is attached with a flat session; the page's console messages, uncaught
exceptions, log entries and the URL of every request it makes are collected as they come.

    with Browser() as browser:
        page = browser.page()
        page.navigate("http://127.0.0.1:8000/")
        page.wait_for("document.querySelector('canvas') !== null")
        page.key("Enter")
        page.screenshot("shot.png", page.element_box("canvas"))
        assert not page.errors()

Also the static server the tests serve a folder with (StaticServer), and the keys by name
(KEYS) as the DOM describes them: `key`, `code`, `keyCode` and `location`.
"""

import base64
import fcntl
import functools
import http.server
import json
import os
import shutil
import subprocess
import tempfile
import threading
import time

CHROMIUM = os.environ.get("QB_CHROMIUM", "/usr/bin/chromium")

# Software WebGL: SwiftShader through ANGLE (WebGL 1.0 on "SwiftShader Device (Subzero)").
# Chromium 156 in headless still falls back to SwiftShader by itself, with a warning that the
# fallback is deprecated; --enable-unsafe-swiftshader asks for it outright, so that a browser
# that drops the fallback keeps WebGL.
FLAGS = [
    "--headless=new",
    "--remote-debugging-pipe",
    "--no-first-run",
    "--no-default-browser-check",
    "--disable-extensions",
    "--disable-background-networking",
    "--disable-component-update",
    "--disable-sync",
    "--enable-unsafe-swiftshader",
    "--use-angle=swiftshader",
    "--use-gl=angle",
    "--window-size=800,600",
    # A hidden or unfocused page gets its animation frames throttled; the game draws on them.
    "--disable-background-timer-throttling",
    "--disable-renderer-backgrounding",
    "--disable-backgrounding-occluded-windows",
]


def _above(fd, lowest):
    """fd moved to a number above lowest (closing the old one)."""
    if fd > lowest:
        return fd
    moved = fcntl.fcntl(fd, fcntl.F_DUPFD, lowest + 1)
    os.close(fd)
    return moved


class ProtocolError(Exception):
    """The browser answered a command with an error, or did not answer in time."""


class Timeout(Exception):
    """A state waited for did not come in time."""


# name: (key, code, keyCode, location). location 1 is the left one of a pair, 2 the right.
KEYS = {
    "Enter": ("Enter", "Enter", 13, 0),
    "Escape": ("Escape", "Escape", 27, 0),
    "Space": (" ", "Space", 32, 0),
    "ArrowUp": ("ArrowUp", "ArrowUp", 38, 0),
    "ArrowDown": ("ArrowDown", "ArrowDown", 40, 0),
    "ArrowLeft": ("ArrowLeft", "ArrowLeft", 37, 0),
    "ArrowRight": ("ArrowRight", "ArrowRight", 39, 0),
    "ControlLeft": ("Control", "ControlLeft", 17, 1),
    "ControlRight": ("Control", "ControlRight", 17, 2),
    "AltLeft": ("Alt", "AltLeft", 18, 1),
}
for _letter in "ABCDEFGHIJKLMNOPQRSTUVWXYZ":
    KEYS["Key" + _letter] = (_letter.lower(), "Key" + _letter, ord(_letter), 0)
for _digit in "0123456789":
    KEYS["Digit" + _digit] = (_digit, "Digit" + _digit, ord(_digit), 0)
    KEYS["Numpad" + _digit] = (_digit, "Numpad" + _digit, 96 + int(_digit), 3)


class Browser:
    """A headless Chromium of its own, with a fresh profile in a temporary folder."""

    def __init__(self, extra_flags=(), log=None, autoplay=True):
        """autoplay: sound may start before the player presses a key or clicks."""
        self.profile = tempfile.mkdtemp(prefix="qb-chromium-")
        to_browser_r, self._to_browser = os.pipe()
        self._from_browser, from_browser_w = os.pipe()
        # The browser's ends go to 3 and 4 below: moved above those first, so that placing
        # one cannot close the other.
        to_browser_r, from_browser_w = (_above(fd, 4) for fd in (to_browser_r, from_browser_w))
        flags = list(FLAGS) + ["--user-data-dir=" + self.profile] + list(extra_flags)
        if autoplay:
            flags.append("--autoplay-policy=no-user-gesture-required")
        if os.geteuid() == 0:
            # Chromium's sandbox refuses to run as root.
            flags.append("--no-sandbox")
        self._stderr = log if log is not None else subprocess.DEVNULL
        # The browser wants the pipe's ends as its descriptors 3 and 4: a shell puts them there
        # (subprocess passes descriptors on under their own numbers only; dash takes no number above 9).
        place = f'exec "$0" "$@" 3<&{to_browser_r} 4>&{from_browser_w} {to_browser_r}<&- {from_browser_w}>&-'
        self.process = subprocess.Popen(
            ["bash", "-c", place, CHROMIUM] + flags + ["about:blank"],
            stdin=subprocess.DEVNULL,
            stdout=self._stderr,
            stderr=self._stderr,
            pass_fds=(to_browser_r, from_browser_w),
        )
        os.close(to_browser_r)
        os.close(from_browser_w)
        self._next_id = 0
        self._lock = threading.Lock()
        self._cond = threading.Condition(self._lock)
        self._answers = {}
        self._listeners = []  # (session id or None, callback(method, params))
        self._closed = False
        self._reader = threading.Thread(target=self._read, daemon=True)
        self._reader.start()
        try:
            self.send("Target.setDiscoverTargets", {"discover": True})
        except ProtocolError:
            self.close()
            raise

    # --- The pipe --------------------------------------------------------------------------
    def _read(self):
        buffer = b""
        while True:
            try:
                chunk = os.read(self._from_browser, 1 << 16)
            except OSError:
                chunk = b""
            if not chunk:
                break
            buffer += chunk
            while b"\0" in buffer:
                raw, buffer = buffer.split(b"\0", 1)
                self._dispatch(json.loads(raw))
        with self._cond:
            self._closed = True
            self._cond.notify_all()

    def _dispatch(self, message):
        if "id" in message:
            with self._cond:
                self._answers[message["id"]] = message
                self._cond.notify_all()
            return
        for session, callback in list(self._listeners):
            if session is None or session == message.get("sessionId"):
                callback(message["method"], message.get("params", {}))

    def send(self, method, params=None, session=None, timeout=60):
        """Sends a command and returns its result; ProtocolError on an error or no answer."""
        with self._cond:
            self._next_id += 1
            ident = self._next_id
        message = {"id": ident, "method": method, "params": params or {}}
        if session:
            message["sessionId"] = session
        data = json.dumps(message).encode() + b"\0"
        while data:
            data = data[os.write(self._to_browser, data):]
        end = time.monotonic() + timeout
        with self._cond:
            while ident not in self._answers:
                if self._closed:
                    raise ProtocolError(f"{method}: the browser closed the pipe")
                left = end - time.monotonic()
                if left <= 0:
                    raise ProtocolError(f"{method}: no answer in {timeout} s")
                self._cond.wait(left)
            answer = self._answers.pop(ident)
        if "error" in answer:
            raise ProtocolError(f"{method}: {answer['error']}")
        return answer.get("result", {})

    def listen(self, callback, session=None):
        self._listeners.append((session, callback))

    # --- Pages -----------------------------------------------------------------------------
    def page(self, width=800, height=600):
        """The browser's first page, attached and with its events collected; its viewport
        is width x height CSS pixels, one device pixel each."""
        end = time.monotonic() + 30
        while True:
            targets = self.send("Target.getTargets")["targetInfos"]
            pages = [t for t in targets if t["type"] == "page"]
            if pages:
                break
            if time.monotonic() > end:
                raise Timeout("the browser shows no page")
            time.sleep(0.1)
        session = self.send("Target.attachToTarget", {"targetId": pages[0]["targetId"], "flatten": True})
        return Page(self, session["sessionId"], width, height)

    def close(self):
        if self.process.poll() is None:
            try:
                self.send("Browser.close", timeout=10)
            except ProtocolError:
                pass
            try:
                self.process.wait(timeout=10)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait()
        for fd in (self._to_browser, self._from_browser):
            try:
                os.close(fd)
            except OSError:
                pass
        shutil.rmtree(self.profile, ignore_errors=True)

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()


class Page:
    """One page target: navigation, scripts, input, pictures and what the page reported."""

    def __init__(self, browser, session, width, height):
        self.browser = browser
        self.session = session
        self.console = []  # (level, text) of every console call and log entry
        self.exceptions = []  # text of every uncaught exception
        self.requests = []  # URL of every request the page made
        self._loads = 0
        self._lock = threading.Condition()
        browser.listen(self._event, session)
        for domain in ("Page", "Runtime", "Log", "Network"):
            self.send(domain + ".enable")
        self.send("Page.bringToFront")
        # Headless windows never hold the focus; the page must behave as the focused one.
        self.send("Emulation.setFocusEmulationEnabled", {"enabled": True})
        # The window's size holds the browser's frame too: the viewport is set on its own.
        self.send(
            "Emulation.setDeviceMetricsOverride",
            {"width": width, "height": height, "deviceScaleFactor": 1, "mobile": False},
        )

    def send(self, method, params=None, timeout=60):
        return self.browser.send(method, params, self.session, timeout)

    def _event(self, method, params):
        with self._lock:
            if method == "Runtime.consoleAPICalled":
                text = " ".join(_remote_text(arg) for arg in params.get("args", []))
                self.console.append((params["type"], text))
            elif method == "Runtime.exceptionThrown":
                details = params["exceptionDetails"]
                exception = details.get("exception", {})
                self.exceptions.append(exception.get("description") or details.get("text", "?"))
            elif method == "Log.entryAdded":
                entry = params["entry"]
                self.console.append((entry["level"], f"[{entry['source']}] {entry['text']} {entry.get('url', '')}".strip()))
            elif method == "Network.requestWillBeSent":
                self.requests.append(params["request"]["url"])
            elif method == "Page.loadEventFired":
                self._loads += 1
            self._lock.notify_all()

    # --- Navigation ------------------------------------------------------------------------
    def _until_loaded(self, start, timeout):
        with self._lock:
            loads = self._loads
        start()
        end = time.monotonic() + timeout
        with self._lock:
            while self._loads == loads:
                left = end - time.monotonic()
                if left <= 0:
                    raise Timeout("the page did not finish loading")
                self._lock.wait(left)

    def navigate(self, url, timeout=60):
        """Opens the URL and waits for its load event."""

        def start():
            result = self.send("Page.navigate", {"url": url})
            if result.get("errorText"):
                raise ProtocolError(f"navigating to {url}: {result['errorText']}")

        self._until_loaded(start, timeout)

    def reload(self, timeout=60):
        self._until_loaded(lambda: self.send("Page.reload", {"ignoreCache": False}), timeout)

    # --- Scripts ---------------------------------------------------------------------------
    def evaluate(self, expression, await_promise=False, timeout=60):
        """The expression's value (as JSON); a thrown exception raises ProtocolError."""
        result = self.send(
            "Runtime.evaluate",
            {"expression": expression, "returnByValue": True, "awaitPromise": await_promise},
            timeout,
        )
        if "exceptionDetails" in result:
            details = result["exceptionDetails"]
            text = details.get("exception", {}).get("description") or details.get("text")
            raise ProtocolError(f"evaluating {expression!r}: {text}")
        return result["result"].get("value")

    def wait_for(self, expression, timeout=30, interval=0.1, what=None):
        """Evaluates the expression until it is truthy and returns its value."""
        end = time.monotonic() + timeout
        while True:
            value = self.evaluate(expression)
            if value:
                return value
            if time.monotonic() > end:
                raise Timeout(f"{what or expression} did not come in {timeout} s")
            time.sleep(interval)

    def element_box(self, selector):
        """{x, y, width, height} of the element in CSS pixels, for a screenshot's clip."""
        box = self.evaluate(
            "(() => { const e = document.querySelector(%s); if (!e) return null;"
            " const r = e.getBoundingClientRect();"
            " return {x: r.x, y: r.y, width: r.width, height: r.height}; })()" % json.dumps(selector)
        )
        if box is None:
            raise ProtocolError(f"no element {selector}")
        return box

    # --- Pictures and input ----------------------------------------------------------------
    def screenshot(self, path, clip=None):
        """A PNG of the viewport, or of the clip ({x, y, width, height} in CSS pixels)."""
        params = {"format": "png"}
        if clip is not None:
            params["clip"] = dict(clip, scale=1)
        data = self.send("Page.captureScreenshot", params)["data"]
        with open(path, "wb") as out:
            out.write(base64.b64decode(data))
        return path

    def key_event(self, kind, name, modifiers=0):
        """kind: "keyDown" or "keyUp"; name: one of KEYS; modifiers: the keys held with it
        (1 Alt, 2 Ctrl, 4 Meta, 8 Shift)."""
        key, code, key_code, location = KEYS[name]
        params = {
            "modifiers": modifiers,
            "type": "rawKeyDown" if kind == "keyDown" else "keyUp",
            "key": key,
            "code": code,
            "windowsVirtualKeyCode": key_code,
            "nativeVirtualKeyCode": key_code,
            "location": location,
        }
        self.send("Input.dispatchKeyEvent", params)
        if kind == "keyDown" and len(key) == 1 and not modifiers & 7:
            # A printable key also types its character, as a keyboard's would.
            self.send("Input.dispatchKeyEvent", dict(params, type="char", text=key, unmodifiedText=key))

    def key_down(self, name):
        self.key_event("keyDown", name)

    def key_up(self, name):
        self.key_event("keyUp", name)

    def key(self, name, hold=0.05, pause=0.15, times=1):
        """Presses and releases the key as a person would, then pauses before the next one."""
        for _ in range(times):
            self.key_down(name)
            time.sleep(hold)
            self.key_up(name)
            time.sleep(pause)

    def chord(self, held, name, modifier, hold=0.05, pause=0.15):
        """Presses the key `name` while holding `held`, whose modifier bit is `modifier`
        (as Alt+Enter: chord("AltLeft", "Enter", 1))."""
        self.key_event("keyDown", held, modifier)
        self.key_event("keyDown", name, modifier)
        time.sleep(hold)
        self.key_event("keyUp", name, modifier)
        self.key_event("keyUp", held)
        time.sleep(pause)

    # --- What the page reported ------------------------------------------------------------
    def errors(self):
        """Console errors and uncaught exceptions so far, as text lines."""
        with self._lock:
            lines = [f"console {level}: {text}" for level, text in self.console if level in ("error", "assert")]
            lines += [f"uncaught: {text}" for text in self.exceptions]
        return lines

    def requested(self):
        with self._lock:
            return list(self.requests)


def _remote_text(obj):
    if "value" in obj:
        return str(obj["value"])
    return obj.get("description") or obj.get("unserializableValue") or obj.get("type", "?")


# --- A static server ------------------------------------------------------------------------
class _QuietHandler(http.server.SimpleHTTPRequestHandler):
    extensions_map = dict(http.server.SimpleHTTPRequestHandler.extensions_map, **{".wasm": "application/wasm"})

    def log_message(self, *args):
        pass


class StaticServer:
    """Serves a folder on 127.0.0.1 at a free port, from a thread of this process.

    origin is "http://127.0.0.1:<port>"; the folder's files are at origin + "/" + path.
    """

    def __init__(self, folder):
        handler = functools.partial(_QuietHandler, directory=folder)
        self.httpd = http.server.ThreadingHTTPServer(("127.0.0.1", 0), handler)
        self.origin = "http://127.0.0.1:%d" % self.httpd.server_address[1]
        self._thread = threading.Thread(target=self.httpd.serve_forever, daemon=True)
        self._thread.start()

    def close(self):
        self.httpd.shutdown()
        self.httpd.server_close()

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()

