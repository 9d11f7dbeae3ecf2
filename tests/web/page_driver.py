"""The page's site served on loopback and a browser driven by a program, for the page's tests and
its figures: Debian's headless Chromium (Selenium and its DevTools protocol), Firefox ESR
(puppeteer-core over WebDriver BiDi, through tests/web/firefox_bridge.js) or WebKitGTK's
MiniBrowser (Selenium and WebKitWebDriver), these two on an Xvfb of their own. Each browser
object answers Selenium's WebDriver interface, so a test's keys, elements, frames and windows
read the same in all three; what lies beyond that interface (scripts run before a page's own,
emulated screens and touches, switching scripts off) goes through the functions here, and an
engine that cannot do it skips the test, saying so."""

import argparse
import atexit
import contextlib
import functools
import http.server
import itertools
import json
import os
import pathlib
import shutil
import subprocess
import sys
import tempfile
import threading
import time
import unittest

from selenium import webdriver
from selenium.common.exceptions import StaleElementReferenceException, WebDriverException
from selenium.webdriver.chrome.options import Options as ChromiumOptions
from selenium.webdriver.common.actions.action_builder import ActionBuilder
from selenium.webdriver.common.actions.interaction import POINTER_TOUCH
from selenium.webdriver.remote.webdriver import WebDriver as RemoteWebDriver
from selenium.webdriver.webkitgtk.options import Options as WebKitOptions

ENGINES = ("chromium", "firefox", "webkit")
# The browser's window, room for the picture at twice its size.
WINDOW = (900, 1000)
# How long a test waits for what the page is to show, with room for a loaded machine.
TIMEOUT = 15.0
POLL = 0.05

HERE = pathlib.Path(__file__).resolve().parent
MINIBROWSER = "/usr/lib/x86_64-linux-gnu/webkit2gtk-4.1/MiniBrowser"


def wait_until(predicate, what, timeout=TIMEOUT):
    """Polls until predicate returns something true and returns it; fails naming what. A look
    that meets an element of a document since replaced (the page loaded anew meanwhile) counts
    as one that found nothing yet."""
    deadline = time.monotonic() + timeout
    while True:
        try:
            value = predicate()
        except StaleElementReferenceException:
            value = None
        if value:
            return value
        if time.monotonic() > deadline:
            raise AssertionError(f"timed out waiting for {what}")
        time.sleep(POLL)


# ---- scripts before a page's own, where the engine cannot add them itself ------------------------

# Scripts the server puts at the head of every HTML page it serves, by number, in order: WebKit's
# driver has no way to run a script in a page before the page's own. They are one file of the
# server, so that the page's own rules for scripts let it run, and of one address, read anew at
# every load: the page's service worker keeps the page as it was first served, with the tag in it,
# but not that file, which it leaves to the network.
_injected = {}
_injection_numbers = itertools.count(1)
_INJECTED_SCRIPT = "/.page-driver/injected.js"
# What a page says on its console, kept for reading where the driver cannot read the console.
CONSOLE_CATCHER = """
window.pageDriverConsole = [];
{
  const error = console.error;
  console.error = function (...args) {
    window.pageDriverConsole.push(args.map(String).join(' '));
    return error.apply(this, args);
  };
  addEventListener('error', e => window.pageDriverConsole.push('Uncaught ' + e.message));
  addEventListener('unhandledrejection',
                   e => window.pageDriverConsole.push('Uncaught (in promise) ' + e.reason));
}
"""
# A frame's answer to a script its parent sends it, for a driver that can look into a frame only
# by focusing it; FRAME_ASK, run in the parent with the frame element and the script, sends it.
FRAME_HELPER = """
addEventListener('message', event => {
  if (event.data && typeof event.data.pageDriverScript === 'string') {
    const value = new Function(event.data.pageDriverScript)();
    event.source.postMessage({pageDriverAnswer: event.data.asked, value}, '*');
  }
});
"""
FRAME_ASK = """
const [frame, script, done] = arguments;
const asked = Math.random();
addEventListener('message', function answer(event) {
  if (event.data && event.data.pageDriverAnswer === asked) {
    removeEventListener('message', answer);
    done(event.data.value);
  }
});
frame.contentWindow.postMessage({pageDriverScript: script, asked}, '*');
"""


def _with_injected(html):
    """The page with the injected scripts first in it, after its doctype and head tags."""
    tags = f'<script src="{_INJECTED_SCRIPT}"></script>'
    lower = html.lower()
    at = 0
    for opening in ("<!doctype", "<html", "<head"):
        found = lower.find(opening, at)
        if found >= 0:
            at = lower.index(">", found) + 1
    return html[:at] + tags + html[at:]


class QuietHandler(http.server.SimpleHTTPRequestHandler):
    def log_message(self, *args):
        pass

    def do_GET(self):
        if not _injected:
            return super().do_GET()
        if self.path == _INJECTED_SCRIPT:
            scripts = "\n;\n".join(_injected[number] for number in sorted(_injected))
            return self._answer(scripts, "text/javascript")
        path = pathlib.Path(self.translate_path(self.path))
        if path.is_dir():
            path = path / "index.html"
        if path.suffix == ".html" and path.is_file():
            return self._answer(_with_injected(path.read_text(encoding="utf-8")), "text/html")
        return super().do_GET()

    def _answer(self, text, kind):
        if text is None:
            self.send_error(404)
            return
        body = text.encode()
        self.send_response(200)
        self.send_header("Content-Type", f"{kind}; charset=utf-8")
        self.send_header("Content-Length", str(len(body)))
        self.send_header("Cache-Control", "no-store")  # the scripts of this moment, never kept
        self.end_headers()
        self.wfile.write(body)


def serve(site, handler_class=QuietHandler):
    """A static server on loopback, on a port of its own, in a thread."""
    handler = functools.partial(handler_class, directory=site)
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), handler)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    return server


def cannot(what):
    """Skips the test: the engine in use has no way to do what it needs."""
    raise unittest.SkipTest(f"{engine.name} cannot {what}")


# ---- the engines -------------------------------------------------------------------------------

_display = None


def on_a_display_of_its_own():
    """Points DISPLAY at an Xvfb of this process's own with a window manager, started the first
    time: a browser window there has the focus that a player's has, which the page's focus line
    and full screen depend on, and that a headless Firefox never gets."""
    global _display
    if _display is None:
        from harness.xserver import XServer, require_x_tools
        require_x_tools(window_manager=True)
        _display = XServer(size=(WINDOW[0] + 200, WINDOW[1] + 200), window_manager=True)
        atexit.register(_display.close)
        os.environ["DISPLAY"] = _display.name


@contextlib.contextmanager
def another_tab_in_front(browser):
    game = browser.current_window_handle
    browser.switch_to.new_window("tab")
    try:
        yield
    finally:
        browser.close()
        browser.switch_to.window(game)


class Engine:
    """What most engines do: a page hidden behind another tab, a frame's script run by switching
    to the frame, touch screens emulated; why not where one cannot."""
    hidden = staticmethod(another_tab_in_front)
    no_touch_screen = None

    @staticmethod
    def in_frame(browser, frame, script):
        browser.switch_to.frame(frame)
        try:
            return browser.execute_script(script)
        finally:
            browser.switch_to.default_content()


class Chromium(Engine):
    name = "chromium"
    tools = (("chromium", "chromium"), ("chromedriver", "chromium-driver"))

    @staticmethod
    def start(profile, phone=False):
        del phone  # DevTools emulates a phone in any window
        options = ChromiumOptions()
        for argument in ("--headless", "--disable-gpu", "--no-first-run",
                         "--disable-background-networking", "--disable-component-update",
                         "--disable-sync", f"--user-data-dir={profile}",
                         f"--window-size={WINDOW[0]},{WINDOW[1]}"):
            options.add_argument(argument)
        if os.geteuid() == 0:
            options.add_argument("--no-sandbox")  # Chromium refuses its sandbox to root
        options.set_capability("goog:loggingPrefs", {"browser": "ALL"})
        return webdriver.Chrome(options=options)

    @staticmethod
    def add_preload(browser, source):
        return browser.execute_cdp_cmd("Page.addScriptToEvaluateOnNewDocument",
                                       {"source": source})["identifier"]

    @staticmethod
    def remove_preload(browser, script):
        browser.execute_cdp_cmd("Page.removeScriptToEvaluateOnNewDocument", {"identifier": script})

    @staticmethod
    def emulate(browser, width, height, ratio, phone):
        browser.execute_cdp_cmd("Emulation.setDeviceMetricsOverride", {
            "width": width, "height": height, "deviceScaleFactor": ratio, "mobile": phone})
        # A screen without touch after a phone's has none left either.
        browser.execute_cdp_cmd("Emulation.setTouchEmulationEnabled",
                                {"enabled": phone, "maxTouchPoints": 5})

    @staticmethod
    def end_emulation(browser):
        browser.execute_cdp_cmd("Emulation.clearDeviceMetricsOverride", {})
        browser.execute_cdp_cmd("Emulation.setTouchEmulationEnabled", {"enabled": False})

    @staticmethod
    def touch(browser, kind, points):
        fingers = [{"x": x, "y": y, "id": i} for i, (x, y) in enumerate(points)]
        browser.execute_cdp_cmd("Input.dispatchTouchEvent", {"type": kind, "touchPoints": fingers})

    @staticmethod
    @contextlib.contextmanager
    def without_scripts(browser):
        browser.execute_cdp_cmd("Emulation.setScriptExecutionDisabled", {"value": True})
        try:
            yield browser
        finally:
            browser.execute_cdp_cmd("Emulation.setScriptExecutionDisabled", {"value": False})


class BridgeExecutor:
    """Selenium's commands sent to tests/web/firefox_bridge.js instead of a driver's server."""

    def __init__(self):
        environment = dict(os.environ, PUPPETEER_SKIP_DOWNLOAD="1")
        self.process = subprocess.Popen(["node", str(HERE / "firefox_bridge.js")],
                                        stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                        env=environment, text=True)
        self.numbers = itertools.count(1)

    def execute(self, command, params):
        number = next(self.numbers)
        params = {k: v for k, v in (params or {}).items() if k != "sessionId"}
        self.process.stdin.write(json.dumps({"id": number, "command": command,
                                             "params": params}) + "\n")
        self.process.stdin.flush()
        line = self.process.stdout.readline()
        if not line:
            raise WebDriverException(f"the Firefox bridge ended ({self.process.wait()}) "
                                     f"during {command}")
        answer = json.loads(line)
        if "error" in answer:
            return {"status": 500,
                    "value": {"error": answer["error"], "message": answer["message"]}}
        return {"status": 0, "value": answer["value"]}

    def close(self):
        self.process.stdin.close()
        try:
            self.process.wait(timeout=TIMEOUT)
        except subprocess.TimeoutExpired:
            self.process.kill()
            self.process.wait()


class FirefoxDriver(RemoteWebDriver):
    """Debian's Firefox behind Selenium's interface, through the bridge."""

    def __init__(self, profile, phone):
        self.start_options = {"profile": profile, "phone": phone}
        super().__init__(command_executor=BridgeExecutor())

    def start_session(self, capabilities, browser_profile=None):
        del capabilities, browser_profile
        answer = self.execute("newSession", self.start_options)["value"]
        self.session_id = answer["sessionId"]
        self.caps = answer["capabilities"]

    def bridge(self, command, **params):
        return self.execute(command, params)["value"]

    def quit(self):
        try:
            self.execute("quit")
        finally:
            self.command_executor.close()


def w3c_touch(browser, kind, points):
    """A touch as WebDriver's actions give it, one pointer of type touch per finger; the fingers
    of a touch that began stay down between calls until it ends."""
    builder = ActionBuilder(browser)
    count = browser.fingers_down if kind == "touchEnd" else len(points)
    fingers = [builder.add_pointer_input(POINTER_TOUCH, f"finger{i}") for i in range(count)]
    if kind == "touchEnd":
        for finger in fingers:
            finger.create_pointer_up(button=0)
        browser.fingers_down = 0
    else:
        for finger, (x, y) in zip(fingers, points):
            finger.create_pointer_move(duration=0, x=int(x), y=int(y))
            if kind == "touchStart":
                finger.create_pointer_down(button=0)
        if kind == "touchStart":
            browser.fingers_down = len(points)
    builder.perform()


class Firefox(Engine):
    name = "firefox"
    tools = (("/usr/bin/firefox-esr", "firefox-esr"), ("node", "nodejs"))

    @staticmethod
    def start(profile, phone=False):
        on_a_display_of_its_own()
        browser = FirefoxDriver(profile, phone)
        browser.fingers_down = 0
        return browser

    @staticmethod
    def add_preload(browser, source):
        return browser.bridge("addPreload", source=source)

    @staticmethod
    def remove_preload(browser, script):
        browser.bridge("removePreload", identifier=script)

    @staticmethod
    def emulate(browser, width, height, ratio, phone):
        if width == 0:
            width, height = browser.execute_script("return [innerWidth, innerHeight]")
        # Firefox has no mobile mode; a phone's touch screen is the profile's (see start).
        del phone
        browser.bridge("setViewport", width=width, height=height, deviceScaleFactor=ratio)

    @staticmethod
    def end_emulation(browser):
        browser.bridge("clearViewport")

    touch = staticmethod(w3c_touch)

    @staticmethod
    def without_scripts(browser):
        del browser
        cannot("read a page with scripts switched off: the scripts of its protocol stop too, and "
               "this Firefox has no protocol command to switch off the page's alone")


class WebKitDriver(webdriver.WebKitGTK):
    """MiniBrowser, its console read from what the injected catcher kept."""

    def get_log(self, log_type):
        del log_type
        said = self.execute_script(
            "const said = window.pageDriverConsole || []; window.pageDriverConsole = [];"
            "return said;")
        return [{"level": "SEVERE", "message": line} for line in said]


class WebKit(Engine):
    name = "webkit"
    tools = (("WebKitWebDriver", "webkit2gtk-driver"), (MINIBROWSER, "libwebkit2gtk-4.1-0"))
    no_touch_screen = "emulate a phone's touch screen: its driver's touch actions arrive as a mouse"

    @staticmethod
    @contextlib.contextmanager
    def hidden(browser):
        # A new tab of the MiniBrowser is a window of its own, beside the page's, which stays
        # shown; minimised, the page is hidden.
        browser.minimize_window()
        try:
            yield
        finally:
            browser.set_window_size(*WINDOW)

    @staticmethod
    def in_frame(browser, frame, script):
        # Its driver gives a frame it switches to the focus, which an embedded page's line is
        # about: the script goes to the frame as a message instead (FRAME_HELPER).
        return browser.execute_async_script(FRAME_ASK, frame, script)

    @classmethod
    def start(cls, profile, phone=False, scripts=True):
        del phone  # no touch screen to be had (no_touch_screen)
        on_a_display_of_its_own()
        if not _injected:
            _injected[0] = CONSOLE_CATCHER + FRAME_HELPER
        options = WebKitOptions()
        options.binary_location = MINIBROWSER
        options.add_argument("--automation")
        if not scripts:
            options.add_argument("--enable-javascript=false")
        # A fresh profile: the MiniBrowser keeps its data under the user's folders.
        os.environ["XDG_DATA_HOME"] = os.path.join(profile, "data")
        os.environ["XDG_CACHE_HOME"] = os.path.join(profile, "cache")
        browser = WebKitDriver(options=options, executable_path=shutil.which("WebKitWebDriver"))
        browser.set_window_size(*WINDOW)
        return browser

    @staticmethod
    def add_preload(browser, source):
        del browser
        number = next(_injection_numbers)
        _injected[number] = source
        return number

    @staticmethod
    def remove_preload(browser, script):
        del browser
        _injected.pop(script, None)

    @staticmethod
    def emulate(browser, width, height, ratio, phone):
        # Another screen of one device pixel a CSS pixel is a window of that size inside, which
        # the driver can make: the window's own frame and bars taken off first.
        if phone or ratio != 1 or width == 0:
            cannot("emulate another device pixel ratio through its driver")
        outer = browser.get_window_size()
        inner = browser.execute_script("return [innerWidth, innerHeight]")
        wanted = (width + outer["width"] - inner[0], height + outer["height"] - inner[1])
        made = browser.set_window_rect(width=wanted[0], height=wanted[1])
        if (made["width"], made["height"]) != wanted:
            # The MiniBrowser's toolbar keeps its window some 450 pixels wide at least.
            cannot(f"make a window of {width} x {height} CSS pixels inside: the MiniBrowser's "
                   f"window for it stays {made['width']} x {made['height']}")
        wait_until(lambda: browser.execute_script("return [innerWidth, innerHeight]")
                   == [width, height], f"a window of {width} x {height} CSS pixels inside")

    @staticmethod
    def end_emulation(browser):
        browser.set_window_size(*WINDOW)

    @classmethod
    @contextlib.contextmanager
    def without_scripts(cls, browser):
        # Its driver switches scripts off only for a browser as it starts.
        del browser
        profile = tempfile.mkdtemp(prefix="snake-webkit-")
        other = cls.start(profile, scripts=False)
        try:
            yield other
        finally:
            other.quit()
            shutil.rmtree(profile, ignore_errors=True)


engine = Chromium


def use_engine(name):
    """Chooses the engine the browsers of this process are."""
    global engine
    engine = {"chromium": Chromium, "firefox": Firefox, "webkit": WebKit}[name]


def command_line(parser=None):
    """Reads the page tests' own options, --site and --engine, beside those parser has: takes the
    engine and the site, and returns the options and the arguments left for unittest."""
    parser = parser or argparse.ArgumentParser()
    parser.add_argument("--site", required=True, help="the folder tools/web.sh made")
    parser.add_argument("--engine", choices=ENGINES, default="chromium")
    args, rest = parser.parse_known_args()
    use_engine(args.engine)
    PageCase.site = os.path.abspath(args.site)
    return args, [sys.argv[0]] + rest


def require_engine():
    """Skips the test when the machine lacks what the engine in use needs, naming it; on CI
    (CI set) a missing tool is a broken machine, and the test fails instead."""
    missing = [f"{tool} (Debian package {package})" for tool, package in engine.tools
               if not shutil.which(tool) and not os.path.exists(tool)]
    node_path = [folder for folder in os.environ.get("NODE_PATH", "").split(":") if folder]
    if engine is Firefox and not any(pathlib.Path(folder, "puppeteer-core").is_dir()
                                     for folder in node_path):
        missing.append("puppeteer-core on NODE_PATH (npm ci of tests/web/package.json, "
                       "as tools/test.sh web does)")
    if missing:
        message = f"the page's tests in {engine.name} need " + " and ".join(missing)
        if os.environ.get("CI"):
            raise RuntimeError(message + "; CI must provide them")
        raise unittest.SkipTest(message)


def start_browser(profile, phone=False):
    """A browser of the engine in use with a fresh profile in profile and its console kept for
    reading; phone: a touch screen to emulate where the engine needs that at start."""
    require_engine()
    return engine.start(profile, phone)


def before_load(browser, source):
    """Runs source in every page the browser loads from now on, before the page's own scripts;
    what forget takes to stop it."""
    return engine.add_preload(browser, source)


def forget(browser, script):
    engine.remove_preload(browser, script)


def without_scripts(browser):
    """A context whose browser's pages run no script: browser itself where the engine can switch
    scripts off in it, else one of its own started so, with a fresh profile."""
    return engine.without_scripts(browser)


def console_errors(browser):
    return [e["message"] for e in browser.get_log("browser") if e["level"] == "SEVERE"]


class PageCase(unittest.TestCase):
    """Tests of the page served from site, all of a class in one browser with a fresh profile.
    Scripts given to before_load run in every page the test loads, and a test fails on any error
    on the browser's console."""

    site = None  # the folder tools/web.sh made; set before the tests run
    phone = False  # the class plays on an emulated phone

    @classmethod
    def setUpClass(cls):
        if cls.phone and engine.no_touch_screen:
            cannot(engine.no_touch_screen)
        cls.server = serve(cls.site)
        cls.url = f"http://127.0.0.1:{cls.server.server_port}/"
        cls.profile = tempfile.mkdtemp(prefix=f"snake-{engine.name}-")
        try:
            cls.browser = start_browser(cls.profile, cls.phone)
        except BaseException:
            cls.server.shutdown()
            cls.server.server_close()
            shutil.rmtree(cls.profile, ignore_errors=True)
            raise

    @classmethod
    def tearDownClass(cls):
        cls.browser.quit()
        cls.server.shutdown()
        cls.server.server_close()
        shutil.rmtree(cls.profile, ignore_errors=True)

    def setUp(self):
        self.scripts = []

    def tearDown(self):
        self.forget_scripts()
        self.assertEqual(self.console_errors(), [])

    def before_load(self, source):
        self.scripts.append(before_load(self.browser, source))

    def forget_scripts(self):
        for script in self.scripts:
            forget(self.browser, script)
        self.scripts = []

    def console_errors(self):
        return console_errors(self.browser)

    def emulate(self, width, height, ratio, phone=False):
        """The page's window as a screen of width x height CSS pixels (0, 0: as it is) at ratio
        device pixels each, a phone's touch screen if phone; end_emulation undoes it."""
        engine.emulate(self.browser, width, height, ratio, phone)

    def end_emulation(self):
        engine.end_emulation(self.browser)

    def touch(self, kind, *points):
        """touchStart, touchMove or touchEnd with fingers at the points given, in CSS pixels."""
        engine.touch(self.browser, kind, points)

    def hidden(self):
        """The page hidden while the block lasts, as behind another tab, and shown again."""
        return engine.hidden(self.browser)

    def in_frame(self, frame, script):
        """What script returns, run in the page of the frame element given, which keeps the focus
        it had."""
        return engine.in_frame(self.browser, frame, script)

