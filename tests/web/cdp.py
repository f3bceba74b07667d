"""Headless Chromium driven over the DevTools protocol, for the browser build's tests and benchmarks.

Chromium is found on the PATH (or CHROMIUM); it draws WebGL 2 through SwiftShader. One Browser
holds the process; each Page is a tab of its own, spoken to through a flat session."""

import asyncio
import base64
import functools
import http.server
import json
import os
import re
import shutil
import socket
import struct
import subprocess
import tempfile
import threading
import zlib

import websockets


def chromium_path():
    for name in (os.environ.get("CHROMIUM"), "chromium", "chromium-browser", "google-chrome"):
        if name and shutil.which(name):
            return shutil.which(name)
    raise SystemExit("web tests: no Chromium on the PATH (bash scripts/web.sh installs Debian's)")


def chromium_flags(profile):
    flags = [
        "--headless", "--use-angle=swiftshader", "--enable-unsafe-swiftshader", "--ignore-gpu-blocklist",
        "--no-first-run", "--no-default-browser-check", "--disable-background-networking",
        "--disable-component-update", "--disable-sync", "--disable-quic", "--disable-extensions",
        "--disable-background-timer-throttling", "--disable-renderer-backgrounding",
        "--disable-backgrounding-occluded-windows",
        "--hide-scrollbars", "--mute-audio", f"--user-data-dir={profile}",
    ]
    # Chromium's sandbox refuses to start as root; an ordinary user keeps it.
    if hasattr(os, "geteuid") and os.geteuid() == 0:
        flags.append("--no-sandbox")
    return flags


class Server:
    """The site on 127.0.0.1, on a free port, in a thread of its own."""

    def __init__(self, directory):
        handler = functools.partial(_QuietHandler, directory=directory)
        self.httpd = http.server.ThreadingHTTPServer(("127.0.0.1", 0), handler)
        self.port = self.httpd.server_address[1]
        self.thread = threading.Thread(target=self.httpd.serve_forever, daemon=True)
        self.thread.start()

    def url(self, path=""):
        return f"http://127.0.0.1:{self.port}/{path}"

    def close(self):
        self.httpd.shutdown()
        self.httpd.server_close()


class _QuietHandler(http.server.SimpleHTTPRequestHandler):
    extensions_map = {**http.server.SimpleHTTPRequestHandler.extensions_map, ".wasm": "application/wasm",
                      ".webmanifest": "application/manifest+json", ".js": "text/javascript"}

    def log_message(self, *args):
        pass


class ProtocolError(Exception):
    pass


class Browser:
    def __init__(self):
        self.profile = tempfile.mkdtemp(prefix="tovrel-chromium-")
        self.proc = None
        self.ws = None
        self.next_id = 0
        self.waiting = {}
        self.listeners = {}  # session id -> callback(method, params)
        self.reader = None

    async def start(self):
        port = _free_port()
        self.proc = subprocess.Popen(
            [chromium_path(), *chromium_flags(self.profile), f"--remote-debugging-port={port}", "about:blank"],
            stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
        url = await asyncio.get_running_loop().run_in_executor(None, self._read_ws_url)
        self.ws = await websockets.connect(url, max_size=256 * 1024 * 1024, ping_interval=None)
        self.reader = asyncio.create_task(self._read())
        return self

    def _read_ws_url(self):
        for line in self.proc.stderr:
            m = re.search(r"DevTools listening on (ws://\S+)", line)
            if m:
                # The rest of Chromium's chatter is not ours to read; keep the pipe from filling.
                threading.Thread(target=lambda: [None for _ in self.proc.stderr], daemon=True).start()
                return m.group(1)
        raise SystemExit("web tests: Chromium exited before it listened (exit %s)" % self.proc.wait())

    async def _read(self):
        async for raw in self.ws:
            msg = json.loads(raw)
            if "id" in msg:
                fut = self.waiting.pop(msg["id"], None)
                if fut and not fut.done():
                    if "error" in msg:
                        fut.set_exception(ProtocolError(msg["error"].get("message", str(msg["error"]))))
                    else:
                        fut.set_result(msg.get("result", {}))
            else:
                cb = self.listeners.get(msg.get("sessionId"))
                if cb:
                    cb(msg["method"], msg.get("params", {}))

    async def send(self, method, params=None, session=None, timeout=120):
        self.next_id += 1
        msg = {"id": self.next_id, "method": method, "params": params or {}}
        if session:
            msg["sessionId"] = session
        fut = asyncio.get_running_loop().create_future()
        self.waiting[self.next_id] = fut
        await self.ws.send(json.dumps(msg))
        return await asyncio.wait_for(fut, timeout)

    async def new_page(self, width, height):
        target = (await self.send("Target.createTarget", {"url": "about:blank"}))["targetId"]
        session = (await self.send("Target.attachToTarget", {"targetId": target, "flatten": True}))["sessionId"]
        page = Page(self, target, session)
        self.listeners[session] = page._event
        for domain in ("Page", "Runtime", "Log"):
            await page.send(domain + ".enable")
        await page.resize(width, height)
        await page.send("Emulation.setTouchEmulationEnabled", {"enabled": True, "maxTouchPoints": 5})
        return page

    async def close(self):
        try:
            if self.ws:
                await self.send("Browser.close", timeout=10)
        except Exception:
            pass
        if self.reader:
            self.reader.cancel()
        if self.proc:
            try:
                self.proc.wait(timeout=10)
            except subprocess.TimeoutExpired:
                self.proc.kill()
        shutil.rmtree(self.profile, ignore_errors=True)


class Page:
    def __init__(self, browser, target, session):
        self.browser = browser
        self.target = target
        self.session = session
        self.errors = []    # console errors and uncaught exceptions, as text
        self.console = []   # every console line
        self.loaded = None

    def _event(self, method, params):
        if method == "Runtime.consoleAPICalled":
            text = " ".join(str(a.get("value", a.get("description", ""))) for a in params.get("args", []))
            self.console.append((params.get("type"), text))
            if params.get("type") == "error":
                self.errors.append("console.error: " + text)
        elif method == "Runtime.exceptionThrown":
            d = params.get("exceptionDetails", {})
            self.errors.append("exception: " + d.get("exception", {}).get("description", d.get("text", "")))
        elif method == "Log.entryAdded":
            e = params.get("entry", {})
            if e.get("level") == "error":
                self.errors.append("log: %s (%s)" % (e.get("text"), e.get("url", "")))
        elif method == "Page.loadEventFired" and self.loaded and not self.loaded.done():
            self.loaded.set_result(True)

    async def send(self, method, params=None, timeout=120):
        return await self.browser.send(method, params, self.session, timeout)

    async def resize(self, width, height):
        await self.send("Emulation.setDeviceMetricsOverride",
                        {"width": width, "height": height, "deviceScaleFactor": 1, "mobile": True,
                         "screenOrientation": {"type": "landscapePrimary" if width >= height else "portraitPrimary",
                                               "angle": 90 if width >= height else 0}})

    async def goto(self, url, reload=False):
        self.loaded = asyncio.get_running_loop().create_future()
        if reload:
            await self.send("Page.reload", {"ignoreCache": False})
        else:
            await self.send("Page.navigate", {"url": url})
        await asyncio.wait_for(self.loaded, 120)

    async def eval(self, expression, timeout=120):
        r = await self.send("Runtime.evaluate", {"expression": expression, "returnByValue": True, "awaitPromise": True},
                            timeout)
        if "exceptionDetails" in r:
            raise ProtocolError("page: " + r["exceptionDetails"].get("exception", {}).get("description", expression))
        return r["result"].get("value")

    async def wait_for(self, expression, timeout=120.0, every=0.02):
        loop = asyncio.get_running_loop()
        end = loop.time() + timeout
        while True:
            value = await self.eval(expression)
            if value:
                return value
            if loop.time() > end:
                raise TimeoutError("waited %.0f s for %s" % (timeout, expression))
            await asyncio.sleep(every)

    async def screenshot(self):
        data = (await self.send("Page.captureScreenshot", {"format": "png"}))["data"]
        return base64.b64decode(data)

    async def touch(self, kind, points):
        await self.send("Input.dispatchTouchEvent",
                        {"type": kind, "touchPoints": [{"x": x, "y": y, "id": i} for i, (x, y) in points]})

    async def close(self):
        await self.browser.send("Target.closeTarget", {"targetId": self.target})


def _free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def decode_png(data):
    """(width, height, rows of RGBA bytes) of an 8-bit RGB or RGBA PNG, as Chromium writes them."""
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        raise ValueError("not a PNG")
    at, idat, width = 8, b"", 0
    while at < len(data):
        length, kind = struct.unpack(">I4s", data[at:at + 8])
        body = data[at + 8:at + 8 + length]
        if kind == b"IHDR":
            width, height, depth, colour = struct.unpack(">IIBB", body[:10])
            if depth != 8 or colour not in (2, 6):
                raise ValueError("PNG of depth %d colour %d" % (depth, colour))
            channels = 4 if colour == 6 else 3
        elif kind == b"IDAT":
            idat += body
        at += 12 + length
    raw = zlib.decompress(idat)
    stride = width * channels
    rows, prev = [], bytearray(stride)
    for y in range(height):
        f = raw[y * (stride + 1)]
        line = bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for i in range(stride):
            a = line[i - channels] if i >= channels else 0
            b = prev[i]
            c = prev[i - channels] if i >= channels else 0
            if f == 1:
                line[i] = (line[i] + a) & 255
            elif f == 2:
                line[i] = (line[i] + b) & 255
            elif f == 3:
                line[i] = (line[i] + (a + b) // 2) & 255
            elif f == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                line[i] = (line[i] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
        prev = line
        if channels == 3:
            rgba = bytearray()
            for i in range(0, stride, 3):
                rgba += line[i:i + 3] + b"\xff"
            line = rgba
        rows.append(bytes(line))
    return width, height, rows
