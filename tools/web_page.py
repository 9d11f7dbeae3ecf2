"""The page's site served on loopback and Debian's Chromium driven headless, for the page's tests
and its figures."""

import functools
import http.server
import os
import shutil
import tempfile
import threading
import time
import unittest

from selenium import webdriver
from selenium.webdriver.chrome.options import Options

# The browser's window, room for the picture at twice its size.
WINDOW = (900, 1000)
# How long a test waits for what the page is to show, with room for a loaded machine.
TIMEOUT = 15.0
POLL = 0.05


class QuietHandler(http.server.SimpleHTTPRequestHandler):
    def log_message(self, *args):
        pass


def serve(site, handler_class=QuietHandler):
    """A static server on loopback, on a port of its own, in a thread."""
    handler = functools.partial(handler_class, directory=site)
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), handler)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    return server


def start_browser(profile):
    """Headless Chromium with a fresh profile in profile and its console kept for reading."""
    options = Options()
    for argument in ("--headless", "--disable-gpu", "--no-first-run",
                     "--disable-background-networking", "--disable-component-update",
                     "--disable-sync", f"--user-data-dir={profile}",
                     f"--window-size={WINDOW[0]},{WINDOW[1]}"):
        options.add_argument(argument)
    if os.geteuid() == 0:
        options.add_argument("--no-sandbox")  # Chromium refuses its sandbox to root
    options.set_capability("goog:loggingPrefs", {"browser": "ALL"})
    return webdriver.Chrome(options=options)


def wait_until(predicate, what, timeout=TIMEOUT):
    """Polls until predicate returns something true and returns it; fails naming what."""
    deadline = time.monotonic() + timeout
    while True:
        value = predicate()
        if value:
            return value
        if time.monotonic() > deadline:
            raise AssertionError(f"timed out waiting for {what}")
        time.sleep(POLL)


class PageCase(unittest.TestCase):
    """Tests of the page served from site, all of a class in one browser with a fresh profile.
    Scripts given to before_load run in every page the test loads, and a test fails on any error
    on the browser's console."""

    site = None  # the folder tools/web.sh made; set before the tests run

    @classmethod
    def setUpClass(cls):
        cls.server = serve(cls.site)
        cls.url = f"http://127.0.0.1:{cls.server.server_port}/"
        cls.profile = tempfile.mkdtemp(prefix="snake-chromium-")
        cls.browser = start_browser(cls.profile)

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
        added = self.browser.execute_cdp_cmd("Page.addScriptToEvaluateOnNewDocument",
                                             {"source": source})
        self.scripts.append(added["identifier"])

    def forget_scripts(self):
        for script in self.scripts:
            self.browser.execute_cdp_cmd("Page.removeScriptToEvaluateOnNewDocument",
                                         {"identifier": script})
        self.scripts = []

    def console_errors(self):
        return [e["message"] for e in self.browser.get_log("browser") if e["level"] == "SEVERE"]
