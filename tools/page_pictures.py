#!/usr/bin/python3
"""Takes the picture of the page shown in the README: the page on a phone held upright, 390 x 844
CSS pixels at two device pixels each, a game just started by a tap, with its caption line and its
touch controls (docs/page-phone.png). Build the page first (bash tools/web.sh); needs Chromium,
chromium-driver and python3-selenium.

Usage: PYTHONPATH=tools tools/page_pictures.py [site folder]   (default: build-web/site)
"""

import pathlib
import shutil
import sys
import tempfile

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent.parent / "tests" / "web"))
from page_driver import serve, start_browser, wait_until  # noqa: E402
from common.screen import GAME_CAPTION  # noqa: E402

DOCS = pathlib.Path(__file__).resolve().parent.parent / "docs"
PHONE = {"width": 390, "height": 844, "deviceScaleFactor": 2, "mobile": True}


def main():
    site = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else "build-web/site").resolve()
    if not (site / "index.html").is_file():
        sys.exit(f"no page in {site}; build it first with bash tools/web.sh")
    profile = tempfile.mkdtemp(prefix="snake-chromium-")
    server = serve(str(site))
    browser = start_browser(profile)
    try:
        browser.execute_cdp_cmd("Emulation.setDeviceMetricsOverride", PHONE)
        browser.execute_cdp_cmd("Emulation.setTouchEmulationEnabled", {"enabled": True})
        browser.get(f"http://127.0.0.1:{server.server_port}/")
        caption = "return document.getElementById('caption').textContent"
        wait_until(lambda: browser.execute_script(caption) == "snake", "the program")
        x, y = browser.execute_script(
            "const r = document.getElementById('canvas').getBoundingClientRect();"
            "return [r.left + r.width / 2, r.top + r.height / 2];")
        for kind, points in (("touchStart", [{"x": x, "y": y}]), ("touchEnd", [])):
            browser.execute_cdp_cmd("Input.dispatchTouchEvent",
                                    {"type": kind, "touchPoints": points})
        wait_until(lambda: browser.execute_script(caption) == GAME_CAPTION, "a game")
        wait_until(lambda: browser.execute_script(
            "return !document.getElementById('escape-button').classList.contains('withheld')"),
            "the game's controls")
        DOCS.mkdir(exist_ok=True)
        (DOCS / "page-phone.png").write_bytes(browser.get_screenshot_as_png())
    finally:
        browser.quit()
        server.shutdown()
        server.server_close()
        shutil.rmtree(profile, ignore_errors=True)


if __name__ == "__main__":
    main()
