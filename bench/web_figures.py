"""Figures of the page in headless Chromium: what each file of the site weighs, raw and gzipped;
how soon after the navigation the first menu frame stands on the canvas, on a fast machine and on
a slow phone over a slow mobile connection (a first visit, the cache off, no service worker),
served gzipped and uncompressed; and what the page costs the browser in CPU against an empty page:
the idle menu, a game whose snake stands, one whose snake circles, and the pause, next to the floor
of a page that changes one cell as often as the game ticks; the idle menu again with a gamepad
connected; then on an emulated phone with the CPU slowed four times, the time from a swipe to the
turn on the canvas, and at full speed the idle menu. With --before, another build of the page
(an earlier one) is measured in the same run, in turns with this one, and each figure is given
for both. Reports; asserts nothing. The navigations on the fast machine after a profile's first take
the page's files from its service worker, as a player's visits after the first do.

Run with Debian's Python (python3-selenium):
/usr/bin/python3 bench/web_figures.py --site DIR [--before OTHER_DIR]
"""

import argparse
import gzip
import http.server
import os
import pathlib
import statistics
import sys
import tempfile
import time

from selenium.webdriver.common.action_chains import ActionChains
from selenium.webdriver.common.keys import Keys

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent.parent / "tools"))
sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent.parent / "tests" / "web"))
from page_driver import QuietHandler, serve, start_browser  # noqa: E402
from common.screen import GAME_CAPTION  # noqa: E402

# The time of the first picture the page puts on its canvas, from the navigation's start.
FIRST_FRAME = """
const put = CanvasRenderingContext2D.prototype.putImageData;
CanvasRenderingContext2D.prototype.putImageData = function (...args) {
  if (window.testFirstFrameMs === undefined) window.testFirstFrameMs = performance.now();
  return put.apply(this, args);
};
"""
# The rows the page puts on its canvas, counted over all its pictures.
ROW_COUNTER = """
window.testRowsPut = 0;
{
  const put = CanvasRenderingContext2D.prototype.putImageData;
  CanvasRenderingContext2D.prototype.putImageData = function (image, x, y, ...dirty) {
    window.testRowsPut += dirty.length === 4 ? dirty[3] : image.height;
    return put.call(this, image, x, y, ...dirty);
  };
}
"""
# The cheapest page that shows a tick: one 8 x 8 cell of a canvas changes its colour as often as
# the game's first ticks come (every 120 ms), while the keys of a circling snake reach it. Any
# change on a page costs the browser a frame.
TICK_FLOOR = """<!doctype html><title>tick floor</title>
<canvas width="400" height="400"></canvas>
<script>
const context = document.querySelector('canvas').getContext('2d');
let tick = 0;
setInterval(() => {
  context.fillStyle = ++tick % 2 ? '#fff' : '#0f0';
  context.fillRect(200, 200, 8, 8);
}, 120);
</script>
"""
TICKS = os.sysconf("SC_CLK_TCK")
TURN_S = 0.5
# Clockwise, so that the snake circles where it started and never meets a wall.
TURNS = (Keys.ARROW_UP, Keys.ARROW_RIGHT, Keys.ARROW_DOWN, Keys.ARROW_LEFT)
GAMEPAD_STUB = """
const pad = {index: 0, id: 'stub pad', connected: true, mapping: 'standard', timestamp: 0,
             axes: [0, 0, 0, 0], buttons: Array.from({length: 17}, () => ({pressed: false, value: 0}))};
navigator.getGamepads = () => [pad, null, null, null];
"""
# The time of the first swipe the page saw, and of the first picture after it that shows the head
# one cell right of where a game starts.
SWIPE_TO_TURN = """
addEventListener('touchmove', () => {
  if (window.testSwipeMs === undefined) window.testSwipeMs = performance.now();
}, {capture: true});
const putForTurn = CanvasRenderingContext2D.prototype.putImageData;
CanvasRenderingContext2D.prototype.putImageData = function (...args) {
  const result = putForTurn.apply(this, args);
  if (window.testSwipeMs !== undefined && window.testTurnMs === undefined) {
    const cell = this.getImageData(208, 200, 8, 8).data;
    if (cell.some((v, i) => i % 4 !== 3 && v)) window.testTurnMs = performance.now();
  }
  return result;
};
"""
# How long the page goes on asking for gamepads after it opened or was last touched, while none is
# connected: an idle menu is measured after it.
PAD_WATCH_S = 30
PHONE = {"width": 390, "height": 844, "deviceScaleFactor": 2, "mobile": True}
# A slow mobile connection: 150 ms round trip, 1.6 Mbit/s down, 750 kbit/s up, in bytes a second.
SLOW_NETWORK = {"offline": False, "latency": 150, "downloadThroughput": 1.6e6 / 8,
                "uploadThroughput": 750e3 / 8}


class GzipHandler(QuietHandler):
    """Serves every file gzipped (gzip -9) to a browser that takes it, as static hosts do."""

    def do_GET(self):
        path = self.translate_path(self.path)
        if os.path.isdir(path):
            path = os.path.join(path, "index.html")
        try:
            data = pathlib.Path(path).read_bytes()
        except OSError:
            self.send_error(http.HTTPStatus.NOT_FOUND)
            return
        packed = "gzip" in self.headers.get("Accept-Encoding", "")
        if packed:
            data = gzip.compress(data, 9)
        self.send_response(http.HTTPStatus.OK)
        self.send_header("Content-Type", self.guess_type(path))
        if packed:
            self.send_header("Content-Encoding", "gzip")
        self.send_header("Content-Length", str(len(data)))
        self.end_headers()
        self.wfile.write(data)


def site_size(site):
    rows = []
    for path in sorted(pathlib.Path(site).iterdir()):
        data = path.read_bytes()
        rows.append((path.name, len(data), len(gzip.compress(data, 9))))
    return rows


def wait_for(browser, script, timeout=15.0):
    deadline = time.monotonic() + timeout
    while (value := browser.execute_script(script)) is None:
        if time.monotonic() > deadline:
            raise SystemExit(f"timed out waiting for: {script}")
        time.sleep(0.01)
    return value


def first_frame_ms(browser, url, loads):
    script = browser.execute_cdp_cmd("Page.addScriptToEvaluateOnNewDocument",
                                     {"source": FIRST_FRAME})["identifier"]
    times = []
    for _ in range(loads):
        browser.get(url)
        times.append(wait_for(browser, "return window.testFirstFrameMs ?? null"))
    browser.execute_cdp_cmd("Page.removeScriptToEvaluateOnNewDocument", {"identifier": script})
    return times


def spread(times, unit="ms"):
    return (f"median {statistics.median(times):.0f} {unit}, min {min(times):.0f},"
            f" max {max(times):.0f}")


def slow_phone_first_frames(browser, urls, loads):
    """The first menu frame of each page on the slow phone over the slow connection, a first visit
    each time: {(page, served): [ms, ...]}, the pages taken in turns load after load."""
    browser.execute_cdp_cmd("Network.enable", {})
    browser.execute_cdp_cmd("Network.setCacheDisabled", {"cacheDisabled": True})
    browser.execute_cdp_cmd("Network.setBypassServiceWorker", {"bypass": True})
    browser.execute_cdp_cmd("Network.emulateNetworkConditions", SLOW_NETWORK)
    browser.execute_cdp_cmd("Emulation.setDeviceMetricsOverride", PHONE)
    browser.execute_cdp_cmd("Emulation.setTouchEmulationEnabled", {"enabled": True,
                                                                   "maxTouchPoints": 5})
    browser.execute_cdp_cmd("Emulation.setCPUThrottlingRate", {"rate": 4})
    times = {key: [] for key in urls}
    try:
        for _ in range(loads):
            for key, url in urls.items():
                times[key] += first_frame_ms(browser, url, 1)
    finally:
        browser.execute_cdp_cmd("Emulation.setCPUThrottlingRate", {"rate": 1})
        browser.execute_cdp_cmd("Emulation.setTouchEmulationEnabled", {"enabled": False})
        browser.execute_cdp_cmd("Emulation.clearDeviceMetricsOverride", {})
        browser.execute_cdp_cmd("Network.emulateNetworkConditions", {
            "offline": False, "latency": 0, "downloadThroughput": -1, "uploadThroughput": -1})
        browser.execute_cdp_cmd("Network.setBypassServiceWorker", {"bypass": False})
        browser.execute_cdp_cmd("Network.setCacheDisabled", {"cacheDisabled": False})
        browser.execute_cdp_cmd("Network.disable", {})
    return times


def descendants(root):
    """The process ids below root, from the parents /proc names."""
    parents = {}
    for entry in os.listdir("/proc"):
        if entry.isdigit():
            try:
                fields = pathlib.Path(f"/proc/{entry}/stat").read_text().rsplit(")", 1)[1].split()
            except OSError:
                continue
            parents[int(entry)] = int(fields[1])
    found, frontier = set(), {root}
    while frontier:
        frontier = {pid for pid, parent in parents.items() if parent in frontier} - found
        found |= frontier
    return found


def cpu_seconds(pids):
    total = 0
    for pid in pids:
        try:
            fields = pathlib.Path(f"/proc/{pid}/stat").read_text().rsplit(")", 1)[1].split()
        except OSError:
            continue
        total += int(fields[11]) + int(fields[12])  # utime, stime
    return total / TICKS


def press(browser, key):
    ActionChains(browser).send_keys(key).perform()


def title(browser):
    return browser.execute_script("return document.querySelector('title').textContent")


def cpu_percent(browser, seconds, turning=False):
    """The browser's CPU over seconds, in percent of one core, and the rows the page put on its
    canvas meanwhile, per second; turning steers the snake round a circle every TURN_S."""
    pids = descendants(browser.service.process.pid)
    rows = "return window.testRowsPut ?? 0"
    before, rows_before, start = cpu_seconds(pids), browser.execute_script(rows), time.monotonic()
    turn = 1  # Up was pressed before
    while (left := seconds - (time.monotonic() - start)) > 0:
        time.sleep(min(left, TURN_S) if turning else left)
        if turning and time.monotonic() - start < seconds:
            press(browser, TURNS[turn % len(TURNS)])
            turn += 1
    used, elapsed = cpu_seconds(pids) - before, time.monotonic() - start
    return 100 * used / elapsed, (browser.execute_script(rows) - rows_before) / elapsed


def touch(browser, kind, *points):
    browser.execute_cdp_cmd("Input.dispatchTouchEvent", {
        "type": kind, "touchPoints": [{"x": x, "y": y, "id": 0} for x, y in points]})


def swipe_to_turn_ms(browser, url, swipes):
    """Each time a new game: a tap on the board, then one swipe to the right."""
    script = browser.execute_cdp_cmd("Page.addScriptToEvaluateOnNewDocument",
                                     {"source": SWIPE_TO_TURN})["identifier"]
    times = []
    for _ in range(swipes):
        browser.get(url)
        wait_for(browser, "return started || null")
        time.sleep(0.5)
        x, y = browser.execute_script(
            "const r = document.getElementById('canvas').getBoundingClientRect();"
            "return [r.left + r.width / 2, r.top + r.height / 2];")
        touch(browser, "touchStart", (x, y))
        touch(browser, "touchEnd")
        wait_for(browser, "return document.title.startsWith('0 Punkte') || null")
        time.sleep(0.3)
        touch(browser, "touchStart", (x, y))
        touch(browser, "touchMove", (x + 40, y))
        touch(browser, "touchEnd")
        times.append(wait_for(browser, "return window.testTurnMs - window.testSwipeMs || null"))
    browser.execute_cdp_cmd("Page.removeScriptToEvaluateOnNewDocument", {"identifier": script})
    return times


def phone_figures(browser, blank_url, url, loads, seconds):
    browser.execute_cdp_cmd("Emulation.setDeviceMetricsOverride", PHONE)
    browser.execute_cdp_cmd("Emulation.setTouchEmulationEnabled", {"enabled": True,
                                                                   "maxTouchPoints": 5})
    browser.execute_cdp_cmd("Emulation.setCPUThrottlingRate", {"rate": 4})
    try:
        times = swipe_to_turn_ms(browser, url, loads)
        print(f"phone, CPU / 4: swipe to the turn on the canvas: median"
              f" {statistics.median(times):.0f} ms, min {min(times):.0f}, max {max(times):.0f}"
              f" ({loads} swipes, each in a new game; a tick pauses 120 ms)")
        # Slowed, the browser spins: its CPU says nothing of the page's.
        browser.execute_cdp_cmd("Emulation.setCPUThrottlingRate", {"rate": 1})
        browser.get(blank_url)
        time.sleep(2)
        empty_cpu, _ = cpu_percent(browser, seconds)
        browser.get(url)
        time.sleep(PAD_WATCH_S + 2)
        menu_cpu, _ = cpu_percent(browser, seconds)
        print(f"phone: browser CPU over {seconds:.0f} s: empty page {empty_cpu:.2f} %,"
              f" idle menu {menu_cpu:.2f} %, difference {menu_cpu - empty_cpu:+.2f} % of a core")
    finally:
        browser.execute_cdp_cmd("Emulation.setCPUThrottlingRate", {"rate": 1})
        browser.execute_cdp_cmd("Emulation.setTouchEmulationEnabled", {"enabled": False})
        browser.execute_cdp_cmd("Emulation.clearDeviceMetricsOverride", {})


def start_game(browser):
    """F1 until a game runs: food that lands under the head is eaten at once, and the game that
    follows may end before it is measured; Space then leads back to the menu."""
    for _ in range(5):
        press(browser, Keys.F1)
        time.sleep(1.0)
        if title(browser) == GAME_CAPTION:
            return
        press(browser, Keys.SPACE)
        time.sleep(0.5)
    raise SystemExit("no game after five tries of F1")


def round_of_phases(browser, blank_url, game_url, settle, seconds):
    """The empty page, the tick floor, then the game's page through its menu (just opened, and
    left alone past its watch for gamepads), a standing snake (just after F1, and left alone), a
    circling snake and the pause: {phase: (CPU %, rows a second)}. A game that ended early shows
    in its rows."""
    figures = {}
    browser.get(blank_url)
    time.sleep(settle)
    figures["empty page"] = cpu_percent(browser, seconds)
    browser.get(blank_url + "floor.html")
    time.sleep(settle)
    figures["tick floor"] = cpu_percent(browser, seconds, turning=True)  # the keys too
    browser.get(game_url)
    loaded = time.monotonic()
    time.sleep(settle)
    figures["menu, just opened"] = cpu_percent(browser, seconds)
    time.sleep(max(0.0, loaded + PAD_WATCH_S + settle - time.monotonic()))
    figures["idle menu"] = cpu_percent(browser, seconds)
    start_game(browser)
    started = time.monotonic()
    figures["game, standing"] = cpu_percent(browser, seconds)
    time.sleep(max(0.0, started + PAD_WATCH_S + settle - time.monotonic()))
    figures["standing, alone"] = cpu_percent(browser, seconds)
    press(browser, TURNS[0])
    figures["game, circling"] = cpu_percent(browser, seconds, turning=True)
    press(browser, Keys.ENTER)
    time.sleep(settle)
    figures["pause"] = cpu_percent(browser, seconds)
    return figures


def print_sizes(sites):
    sizes = {name: site_size(site) for name, site in sites.items()}
    print("site file              " + "".join(f"{name + ' bytes':>14} {'gzipped':>9}" for name in sites))
    files = sorted({file for rows in sizes.values() for file, _, _ in rows})
    for file in files + ["all"]:
        line = f"  {file:<20}"
        for rows in sizes.values():
            found = [(raw, packed) for f, raw, packed in rows if f == file or file == "all"]
            raw, packed = sum(r for r, _ in found), sum(p for _, p in found)
            line += f"{raw:>14} {packed:>9}" if found else f"{'-':>14} {'-':>9}"
        print(line)
    print("  all, gzipped:      " + ", ".join(
        f"{name} {sum(p for _, _, p in rows) / 1024:.1f} KiB" for name, rows in sizes.items()))


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--site", required=True, help="the folder tools/web.sh made")
    parser.add_argument("--before", help="another build's folder, measured beside it")
    parser.add_argument("--loads", type=int, default=10, help="navigations timed")
    parser.add_argument("--slow-loads", type=int, default=5,
                        help="navigations timed on the slow phone, each way of serving")
    parser.add_argument("--seconds", type=float, default=10, help="idle time measured")
    parser.add_argument("--rounds", type=int, default=3, help="idle measurements of each page")
    args = parser.parse_args()
    sites = {"before": args.before, "after": args.site} if args.before else {"page": args.site}
    print_sizes(sites)

    with tempfile.TemporaryDirectory() as profile, tempfile.TemporaryDirectory() as empty:
        pathlib.Path(empty, "index.html").write_text("<!doctype html><title>empty</title>\n")
        pathlib.Path(empty, "floor.html").write_text(TICK_FLOOR)
        servers = {name: serve(site) for name, site in sites.items()}
        packed = {name: serve(site, GzipHandler) for name, site in sites.items()}
        blank = serve(empty)
        browser = start_browser(profile)
        try:
            blank_url = f"http://127.0.0.1:{blank.server_port}/"
            urls = {name: f"http://127.0.0.1:{server.server_port}/"
                    for name, server in servers.items()}
            slow_urls = {(name, how): f"http://127.0.0.1:{server.server_port}/"
                         for how, group in (("gzipped", packed), ("uncompressed", servers))
                         for name, server in group.items()}
            times = slow_phone_first_frames(browser, slow_urls, args.slow_loads)
            print("slow phone (390 x 844, 2 device pixels, CPU / 4; 150 ms round trip, 1.6 Mbit/s"
                  " down, 750 kbit/s up; cache off), first menu frame after navigation:")
            for (name, how), spent in times.items():
                print(f"  {name:<7} {how:<13} {spread(spent)} ({args.slow_loads} loads)")
            for name, url in urls.items():
                times = first_frame_ms(browser, url, args.loads)
                print(f"{name}: first menu frame after navigation: {spread(times)}"
                      f" ({args.loads} loads)")
            browser.execute_cdp_cmd("Page.addScriptToEvaluateOnNewDocument",
                                    {"source": ROW_COUNTER})
            # Taken in turns, so that a slow drift of the machine weighs on all alike.
            print(f"browser CPU in % of a core over {args.seconds:.0f} s a phase, the difference"
                  " to the empty page of its round, and the rows put on the canvas a second:")
            rounds = {name: [] for name in sites}
            for _ in range(args.rounds):
                for name, url in urls.items():
                    rounds[name].append(round_of_phases(browser, blank_url, url, 2, args.seconds))
            for name, measured in rounds.items():
                print(f" {name}:")
                for phase in measured[0]:
                    cpu = [r[phase][0] for r in measured]
                    over = [r[phase][0] - r["empty page"][0] for r in measured]
                    rows = statistics.median(r[phase][1] for r in measured)
                    print(f"  {phase:<15} {' '.join(f'{c:5.2f}' for c in cpu)}"
                          f"   over empty {' '.join(f'{o:+5.2f}' for o in over)}"
                          f" (median {statistics.median(over):+.2f})   rows/s {rows:6.0f}")
            pad = browser.execute_cdp_cmd("Page.addScriptToEvaluateOnNewDocument",
                                          {"source": GAMEPAD_STUB})["identifier"]
            for _ in range(args.rounds):
                for name, url in urls.items():
                    browser.get(blank_url)
                    time.sleep(2)
                    empty_cpu, _ = cpu_percent(browser, args.seconds)
                    browser.get(url)
                    time.sleep(2)
                    menu_cpu, _ = cpu_percent(browser, args.seconds)
                    print(f"{name}: browser CPU over {args.seconds:.0f} s with a gamepad"
                          f" connected: empty page {empty_cpu:.2f} %, idle menu {menu_cpu:.2f} %,"
                          f" difference {menu_cpu - empty_cpu:+.2f} % of a core")
            browser.execute_cdp_cmd("Page.removeScriptToEvaluateOnNewDocument", {"identifier": pad})
            for name, url in urls.items():
                print(f"{name}:")
                phone_figures(browser, blank_url, url, args.loads, args.seconds)
        finally:
            browser.quit()
            for server in [*servers.values(), *packed.values(), blank]:
                server.shutdown()
                server.server_close()


if __name__ == "__main__":
    main()
