"""The page's site served on loopback and Debian's Chromium driven headless, for the page's tests
and its figures."""

import functools
import http.server
import os
import threading

from selenium import webdriver
from selenium.webdriver.chrome.options import Options

# The browser's window, room for the picture at twice its size.
WINDOW = (900, 1000)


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
