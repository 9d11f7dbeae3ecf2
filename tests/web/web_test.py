"""The page in a browser, as a player meets it: served from a loopback server, keys typed
through the browser's input, pictures taken as screenshots of the canvas.

Run with Debian's Python (python3-selenium), tools/ on the module path, in Chromium, Firefox or
WebKit (page_driver.py):
PYTHONPATH=tools /usr/bin/python3 tests/web/web_test.py --site build-web/site --engine firefox
"""

import argparse
import contextlib
import itertools
import os
import pathlib
import shutil
import sys
import tempfile
import threading
import time
import unittest

from selenium.webdriver.common.action_chains import ActionChains
from selenium.webdriver.common.by import By
from selenium.webdriver.common.keys import Keys

import page_driver
from page_driver import (TIMEOUT, PageCase, QuietHandler, before_load,
                         console_errors, forget, serve, start_browser, wait_until)
from common.pictures import read_png
from common.screen import (CELL, GAME_CAPTION, HEAD_START, MENU_LINES, SIZE, WHITE, cell_at,
                             menu_problems, text_cell)

ENDED_LINE = "Das Spiel ist beendet."
LOADING_LINE = "Das Spiel wird geladen …"
CANNOT_START = "Das Spiel kann nicht starten"
# The browser's window has room for a picture twice the size: the page must scale it by 2, crisp.
FACTOR = 2

SITE = None
CONTRACT = None

# Every picture the page puts on its canvas, with the cells lit in column x = 200 and in row
# y = 200, the head's paths from the start cell, and the rows it put; the page's own code is
# untouched. The puts of one pass are one frame, as the browser shows none of them before the pass
# is over; the latest frame's whole picture is kept too.
FRAME_RECORDER = """
window.testFrames = [];
{
  let rowsPut = 0;
  const put = CanvasRenderingContext2D.prototype.putImageData;
  CanvasRenderingContext2D.prototype.putImageData = function (image, x, y, ...dirty) {
    if (rowsPut === 0) {
      queueMicrotask(() => {
        record(image, rowsPut);
        rowsPut = 0;
      });
    }
    rowsPut += dirty.length === 4 ? dirty[3] : image.height;
    return put.call(this, image, x, y, ...dirty);
  };
  const record = (image, rows) => {
    const lit = (x, y) => {
      for (let dy = 0; dy < 8; ++dy) {
        for (let dx = 0; dx < 8; ++dx) {
          const i = ((y + dy) * image.width + x + dx) * 4;
          if (image.data[i] || image.data[i + 1] || image.data[i + 2]) return true;
        }
      }
      return false;
    };
    const column = [], row = [];
    for (let c = 0; c < 400; c += 8) {
      if (lit(200, c)) column.push(c);
      if (lit(c, 200)) row.push(c);
    }
    window.testFrames.push({column, row, rows});
    window.testLatestPicture = image;
  };
}
"""

# The key presses the page saw; whether it kept each from doing what the browser does with it is
# read once every listener has had it.
DEFAULT_WATCH = """
window.testKeys = [];
window.addEventListener('keydown', e => window.testKeys.push(e));
"""


# How often the page asked the browser to call it back later: timers and animation frames. Only
# calls from the page's own code count, which runs from the page's address: the scripts of
# WebKit's driver set a timer each. The caller is the stack's second frame, after this one.
CALLBACK_COUNTER = """
window.testCallbacks = 0;
for (const name of ['setTimeout', 'setInterval', 'requestAnimationFrame']) {
  const original = window[name];
  window[name] = function (...args) {
    const frames = new Error().stack.split('\\n').filter(line => line.trim() && line !== 'Error');
    if ((frames[1] || '').includes(location.origin)) ++window.testCallbacks;
    return original.apply(this, args);
  };
}
"""


# The browser's report of NumLock for every key, as a keyboard with NumLock on gives it.
NUMLOCK_ON = """
const state = KeyboardEvent.prototype.getModifierState;
KeyboardEvent.prototype.getModifierState = function (key) {
  return key === 'NumLock' || state.call(this, key);
};
"""
KEYPAD = {Keys.ARROW_UP: Keys.NUMPAD8, Keys.ARROW_LEFT: Keys.NUMPAD4,
          Keys.ARROW_DOWN: Keys.NUMPAD2, Keys.ARROW_RIGHT: Keys.NUMPAD6}


# The media query lists the page makes. A new device scale factor that DevTools emulates reaches
# devicePixelRatio and the lists' matches, but the browser tells no list of the change as it
# does when a window moves to another screen; MEDIA_CHANGED does that part.
MEDIA_QUERIES = """
window.testMediaLists = [];
{
  const original = window.matchMedia;
  window.matchMedia = function (query) {
    const list = original.call(this, query);
    window.testMediaLists.push({list, matched: list.matches});
    return list;
  };
}
"""
MEDIA_CHANGED = """
for (const seen of window.testMediaLists) {
  if (seen.list.matches !== seen.matched) {
    seen.matched = seen.list.matches;
    seen.list.dispatchEvent(new MediaQueryListEvent('change', {media: seen.list.media,
                                                               matches: seen.matched}));
  }
}
"""


@contextlib.contextmanager
def served(site, handler_class=QuietHandler):
    """The site's address while a server of its own serves it."""
    server = serve(site, handler_class)
    try:
        yield f"http://127.0.0.1:{server.server_port}/"
    finally:
        server.shutdown()
        server.server_close()


def holding(name, release):
    """A request handler that answers for the file name only once release is set."""
    class Holding(QuietHandler):
        def do_GET(self):
            if self.path.endswith("/" + name):
                release.wait(TIMEOUT)
            super().do_GET()

    return Holding


def unanswered(name):
    """A request handler that drops the connection for the file name without an answer, as a
    network that fails on the way does."""
    class Unanswered(QuietHandler):
        def do_GET(self):
            if self.path.endswith("/" + name):
                self.close_connection = True
                return
            super().do_GET()

    return Unanswered


def typed(wasm_type, requests):
    """A request handler that names the program's file as wasm_type and counts in requests the
    times each file was asked for."""
    class Typed(QuietHandler):
        extensions_map = {**QuietHandler.extensions_map, ".wasm": wasm_type}

        def do_GET(self):
            name = self.path.rsplit("/", 1)[-1]
            requests[name] = requests.get(name, 0) + 1
            super().do_GET()

    return Typed


# Which of WebAssembly's compilers the page called, in order.
COMPILERS = """
window.testCompilers = [];
for (const name of ['compileStreaming', 'compile', 'instantiateStreaming']) {
  const original = WebAssembly[name];
  WebAssembly[name] = function (...args) {
    window.testCompilers.push(name);
    return original.apply(this, args);
  };
}
"""


class Picture:
    """The canvas as the player sees it, and read back at the picture's own 400 x 400 pixels."""

    def __init__(self, png):
        width, height, self.scaled = read_png(png)
        assert (width, height) == (SIZE * FACTOR, SIZE * FACTOR), (width, height)
        self.pixels = [self.scaled[y * FACTOR * width + x * FACTOR]
                       for y in range(SIZE) for x in range(SIZE)]

    def blocks_are_whole(self):
        """Each picture pixel is a FACTOR x FACTOR square of one colour: no smoothing."""
        width = SIZE * FACTOR
        return all(self.scaled[y * width + x] == self.scaled[(y - y % FACTOR) * width + x - x % FACTOR]
                   for y in range(0, width, 3) for x in range(0, width, 3))

    def cell_lit(self, x, y):
        return any(cell_at(self.pixels, x, y))


class Page(PageCase):
    """One browser for the class; each test loads the page anew."""

    def load(self, url=None):
        self.browser.get(url or self.url)
        self.browser.get_log("browser")  # what an earlier page said is not this page's
        return self.wait_for_menu()

    def picture(self):
        """What the canvas shows, or None while it is hidden."""
        canvas = self.browser.find_element(By.ID, "canvas")
        return Picture(canvas.screenshot_as_png) if canvas.is_displayed() else None

    def press(self, *keys):
        ActionChains(self.browser).send_keys(*keys).perform()

    def title(self):
        # The title element's own text: document.title would fold the caption's run of spaces.
        return self.browser.execute_script("return document.querySelector('title').textContent")

    def shows_menu(self, picture):
        """Every cell of the two lines holds its character, whatever stands around them: white
        strokes on black where it is not a space, black all over where it is."""
        for row, column, text in MENU_LINES:
            for i, char in enumerate(text):
                cell = set(text_cell(picture.pixels, row, column + i))
                if not cell <= {0, WHITE} or (WHITE in cell) != (char != " "):
                    return False
        return True

    def wait_for_menu(self):
        return wait_until(lambda: (p := self.picture()) and self.shows_menu(p) and p,
                          "the menu on the canvas")

    def frames(self):
        return self.browser.execute_script("return window.testFrames")

    def start_game(self):
        self.press(Keys.F1)
        wait_until(lambda: self.title() == GAME_CAPTION, "the caption of a new game")
        return wait_until(lambda: (p := self.picture()) and not self.shows_menu(p) and p,
                          "the first picture of the game")

    def free_path(self, picture):
        """A way from the start cell, as (key, frame field, step), on which no food lies."""
        for key, field, cells in ((Keys.ARROW_UP, "column", range(192, -1, -CELL)),
                                  (Keys.ARROW_LEFT, "row", range(192, -1, -CELL)),
                                  (Keys.ARROW_DOWN, "column", range(208, SIZE, CELL)),
                                  (Keys.ARROW_RIGHT, "row", range(208, SIZE, CELL))):
            on_path = [(HEAD_START[0], c) if field == "column" else (c, HEAD_START[1])
                       for c in cells]
            if not any(picture.cell_lit(x, y) for x, y in on_path):
                return key, field, -CELL if key in (Keys.ARROW_UP, Keys.ARROW_LEFT) else CELL
        self.skipTest("food on every way out of the start cell")
        return None

    # --- the tests

    def test_menu_stands_on_black_with_its_lines_at_their_cells(self):
        picture = self.load()
        self.assertEqual(self.title(), "snake")
        self.assertEqual(menu_problems(picture.pixels), [])
        self.assertTrue(picture.blocks_are_whole(), "the scaled picture is smoothed")
        size = self.browser.execute_script(
            "const r = document.getElementById('canvas').getBoundingClientRect();"
            "const line = document.getElementById('caption').getBoundingClientRect();"
            "return [r.left, r.top, r.width, r.height, line.bottom, innerWidth, innerHeight];")
        left, top, width, height, line_bottom, inner_w, inner_h = size
        self.assertEqual((width, height), (SIZE * FACTOR, SIZE * FACTOR))
        # Centred with the caption line below it.
        self.assertAlmostEqual(left, (inner_w - width) / 2, delta=1)
        self.assertAlmostEqual(top, inner_h - line_bottom, delta=1)

    def test_the_page_says_it_is_loading_until_the_menu_stands(self):
        release = threading.Event()
        with served(SITE, holding("snake.wasm", release)) as url:
            self.browser.get(url)
            message = self.browser.find_element(By.ID, "message")
            wait_until(message.is_displayed, "the loading line")
            self.assertEqual(message.text, LOADING_LINE)
            self.assertFalse(self.browser.find_element(By.ID, "canvas").is_displayed())
            release.set()
            self.wait_for_menu()
            self.assertFalse(message.is_displayed())

    def test_the_program_is_fetched_once_from_the_start_and_compiled_as_it_streams(self):
        # Compiled as it streams when the server names its type; a server that does not gets it
        # compiled once it is in. Either way the browser fetched each of the program's two files
        # once, through the preloads in the page's head. The service worker, which fetches every
        # file anew to keep it for playing offline, is not the page's loading: it stays away.
        self.before_load(COMPILERS + "delete Navigator.prototype.serviceWorker;")
        for wasm_type, compilers in (("application/wasm", ["compileStreaming"]),
                                     ("application/octet-stream", ["compile"])):
            with self.subTest(wasm_type=wasm_type):
                requests = {}
                with served(SITE, typed(wasm_type, requests)) as url:
                    self.load(url)
                    self.assertEqual(self.browser.execute_script("return window.testCompilers"),
                                     compilers)
                    if page_driver.engine.name == "webkit":
                        # Its preload asks for the program with an Origin header, the page's
                        # fetch without one, and WebKit takes them for two requests.
                        page_driver.cannot("hand the page's fetch of its program the preload")
                    self.assertEqual((requests.get("snake.wasm"), requests.get("snake.js")),
                                     (1, 1), requests)
                    initiators = self.browser.execute_script(
                        "return performance.getEntriesByType('resource')"
                        ".filter(e => /snake[.](js|wasm)$/.test(e.name))"
                        ".map(e => e.initiatorType)")
                    self.assertEqual(initiators, ["link", "link"])

    def test_idle_menu_asks_the_browser_for_nothing(self):
        self.before_load(CALLBACK_COUNTER + FRAME_RECORDER)
        self.load()
        count = "return [window.testCallbacks, window.testFrames.length]"
        before = self.browser.execute_script(count)
        self.assertGreater(before[0], 0, "no timer of the page counted: the counter sees nothing")
        time.sleep(1.5)  # what a timer or animation loop would fill
        self.assertEqual(self.browser.execute_script(count), before)
        # A key the menu ignores: one pass, which draws the menu as it stands and so puts nothing
        # on the canvas, then the wait again.
        self.press(Keys.SPACE)
        time.sleep(1.5)
        self.assertEqual(self.browser.execute_script(count), before)

    def test_head_moves_one_cell_per_tick_after_an_arrow(self):
        self.before_load(FRAME_RECORDER)
        self.load()
        picture = self.start_game()
        self.assertTrue(picture.cell_lit(*HEAD_START), "no head on the start cell")
        key, field, step = self.free_path(picture)
        self.press(key)
        # Each tick erases the head's old cell, draws it one cell on, and shows that as one frame.
        def moves():
            heads = [set(frame[field]) for frame in self.frames()]
            return [(before - after, after - before) for before, after in zip(heads, heads[1:])
                    if before != after]

        # The first change is the game's first picture over the menu, and the first move may leave
        # the start cell's picture behind when the arrow came in the game's very first tick.
        seen = wait_until(lambda: (m := moves()) and len(m) >= 7 and m, "six moves")
        for left, entered in seen[2:]:
            self.assertEqual(len(left), 1, seen)
            self.assertEqual(len(entered), 1, seen)
            self.assertEqual(next(iter(entered)) - next(iter(left)), step, seen)
        self.assertEqual(self.title(), GAME_CAPTION)

    def test_a_held_keys_repeats_are_presses_too(self):
        # A browser marks the presses of a held key as repeats; like the desktop, the game takes
        # each as a press: a held F1 starts a game even when its first press went elsewhere.
        self.load()
        self.browser.execute_script(
            "window.dispatchEvent(new KeyboardEvent('keydown',"
            " {key: 'F1', code: 'F1', repeat: true, bubbles: true, cancelable: true}))")
        wait_until(lambda: self.title() == GAME_CAPTION, "the caption of a new game")

    def test_keypad_steers_with_numlock_off_and_types_digits_with_it_on(self):
        for numlock in (False, True):
            with self.subTest(numlock=numlock):
                self.forget_scripts()
                self.before_load(FRAME_RECORDER + (NUMLOCK_ON if numlock else ""))
                self.load()
                key, field, step = self.free_path(self.start_game())
                pressed_at = len(self.frames())
                self.press(KEYPAD[key])
                next_cell = HEAD_START[1 if field == "column" else 0] + step
                def moved():
                    return any(next_cell in frame[field] for frame in self.frames()[pressed_at:])

                if numlock:
                    # A head that stands changes no pixel, so no frame tells that ticks went by.
                    time.sleep(1.0)  # eight ticks
                    self.assertFalse(moved(), self.frames()[pressed_at:])
                else:
                    wait_until(moved, "the head one cell on")

    def test_no_key_of_the_game_does_what_the_browser_would(self):
        self.before_load(DEFAULT_WATCH)
        self.load()
        keys = [Keys.ARROW_DOWN, Keys.SPACE, Keys.ARROW_UP, Keys.ARROW_LEFT, Keys.ARROW_RIGHT,
                Keys.F1, Keys.RETURN, Keys.ENTER, Keys.ESCAPE]
        for key in keys:
            self.press(key)
        seen = wait_until(lambda: (k := self.browser.execute_script(
            "return window.testKeys.map(e => [e.code, e.defaultPrevented])"))
                          and len(k) == len(keys) and k, "every key at the page")
        self.assertEqual([code for code, prevented in seen if not prevented], [], seen)
        self.assertEqual(self.browser.execute_script(
            "return [scrollX, scrollY, document.scrollingElement.scrollTop]"), [0, 0, 0])

    def test_escape_shows_the_menu_over_the_picture_and_ends_the_program_from_the_menu(self):
        self.load()
        picture = self.start_game()
        lit = {(x, y) for y in range(0, SIZE, CELL) for x in range(0, SIZE, CELL)
               if picture.cell_lit(x, y)}
        self.press(Keys.ESCAPE)
        over = self.wait_for_menu()
        menu_rows = {CELL * (row - 1) for row, _, _ in MENU_LINES}
        kept = {(x, y) for x, y in lit if y not in menu_rows and over.cell_lit(x, y)}
        self.assertTrue(kept, "the game's picture is gone under the menu")
        self.assertEqual(self.title(), GAME_CAPTION)
        self.press(Keys.ESCAPE)
        message = self.browser.find_element(By.ID, "message")
        wait_until(lambda: message.is_displayed(), "the closing line")
        self.assertTrue(message.text.startswith(ENDED_LINE), message.text)
        self.assertFalse(self.browser.find_element(By.ID, "canvas").is_displayed())
        message.find_element(By.TAG_NAME, "button").click()
        self.wait_for_menu()

    def test_enter_pauses_and_the_next_key_resumes(self):
        self.before_load(FRAME_RECORDER)
        self.load()
        key = self.pause_after_moves(4)
        paused = len(self.frames())
        frozen = self.picture()
        self.press(key)  # resumes, and is the next tick's key: the same way on
        wait_until(lambda: len(self.frames()) > paused + 2, "the game going on")
        self.assertNotEqual(self.picture().pixels, frozen.pixels)

    def test_a_flood_of_shift_leaves_the_pace_alone(self):
        # About 130 presses a second, none of them a key the game reads: the snake still moves
        # one cell per tick, about 8 a second at the start, however many presses come.
        self.before_load(FRAME_RECORDER)
        self.load()
        key, _, _ = self.free_path(self.start_game())
        before = len(self.frames())
        self.press(key)
        wait_until(lambda: len(self.frames()) > before + 1, "the head moving")
        flood = ActionChains(self.browser)
        for _ in range(130):
            flood.key_down(Keys.SHIFT).key_up(Keys.SHIFT).pause(0.0075)
        start_frames, start = len(self.frames()), time.monotonic()
        flood.perform()
        ticks, seconds = len(self.frames()) - start_frames, time.monotonic() - start
        # Room above the pace for a slow machine's flood outlasting the way to the wall (the menu's
        # pictures), nowhere near one tick per press.
        self.assertLessEqual(ticks, 10 * seconds + 3, f"{ticks} ticks in {seconds:.2f} s")

    def test_a_hidden_page_waits_without_a_tick_and_goes_on_when_shown(self):
        # A hidden page's timers run about once a second; its game must stand still meanwhile,
        # not crawl on at that pace.
        self.before_load(FRAME_RECORDER + """
window.testVisibility = [];
document.addEventListener('visibilitychange', () =>
    window.testVisibility.push([document.visibilityState, window.testFrames.length]));
""")
        self.load()
        key, _, _ = self.free_path(self.start_game())
        self.press(key)
        moving = wait_until(lambda: (n := len(self.frames())) > 3 and n, "the head moving")
        with self.hidden():
            time.sleep(4)  # four ticks of a hidden page's timers
        changes = wait_until(lambda: (c := self.browser.execute_script(
            "return window.testVisibility")) and len(c) >= 2 and c, "the page hidden and shown")
        (hidden, at_hiding), (shown, at_showing) = changes[:2]
        self.assertEqual((hidden, shown), ("hidden", "visible"))
        self.assertGreaterEqual(at_hiding, moving)
        self.assertLessEqual(at_showing - at_hiding, 1, "the game ticked on while hidden")
        wait_until(lambda: len(self.frames()) > at_showing + 3, "the game going on once shown")

    def frames_after(self, seconds):
        time.sleep(seconds)
        return len(self.frames())

    def pause_after_moves(self, moves):
        """Starts a game, steers the head along a free way for some frames, and pauses it once
        they are shown; the key that steered it."""
        key, _, _ = self.free_path(self.start_game())
        self.press(key)
        wait_until(lambda: len(self.frames()) > moves, f"{moves} frames")
        self.press(Keys.ENTER)
        # A pause shows nothing new: no frame for several ticks' worth of time.
        wait_until(lambda: len(self.frames()) == self.frames_after(0.6), "the pause")
        return key

    def latest_picture(self):
        """The whole of the latest picture the page put, as 0xRRGGBB values."""
        return self.browser.execute_script(
            "return Array.from(new Uint32Array(window.testLatestPicture.data.buffer),"
            " v => (v & 0xFF) << 16 | v & 0xFF00 | v >> 16 & 0xFF)")

    def test_a_tick_puts_its_changed_rows_only_and_the_canvas_shows_the_whole_picture(self):
        self.before_load(FRAME_RECORDER)
        self.load()
        self.pause_after_moves(8)
        frames = self.frames()
        # The menu, then the game's first picture over all of it; every tick after that changes
        # a few bands of rows (the head's, the tail's and the food's).
        ticks = [frame["rows"] for frame in frames[2:]]
        self.assertGreater(len(ticks), 5, frames)
        self.assertLess(max(ticks), SIZE // 4, ticks)
        self.assertEqual(self.picture().pixels, self.latest_picture())

    def test_the_closing_line_starts_anew_on_enter_and_on_space(self):
        for key in (Keys.RETURN, Keys.SPACE):
            with self.subTest(key=repr(key)):
                self.load()
                self.press(Keys.ESCAPE)
                message = self.browser.find_element(By.ID, "message")
                wait_until(lambda: message.is_displayed(), "the closing line")
                self.assertEqual(self.browser.execute_script(
                    "return document.activeElement.textContent"), "Neu starten")
                self.press(key)
                self.wait_for_menu()

    def test_a_new_pixel_ratio_without_a_resize_refits_the_canvas(self):
        self.before_load(MEDIA_QUERIES)
        self.load()
        self.browser.execute_script(
            "window.testResizes = 0; addEventListener('resize', () => ++window.testResizes);")
        width = "return document.getElementById('canvas').getBoundingClientRect().width"
        # At 1.25 device pixels a page pixel, 2 of them for each picture pixel fit: 640 page
        # pixels wide. The size fitted at 1 (800) would smear each picture pixel over 2.5.
        try:
            for ratio, fitted in ((1.25, 640), (1, SIZE * FACTOR)):
                with self.subTest(ratio=ratio):
                    self.emulate(0, 0, ratio)
                    self.browser.execute_script(MEDIA_CHANGED)
                    wait_until(lambda: self.browser.execute_script(width) == fitted,
                               f"the canvas {fitted} pixels wide")
                    picture = self.picture()
                    self.assertTrue(picture.blocks_are_whole(), "the refitted picture is smoothed")
                    self.assertTrue(self.shows_menu(picture))
            self.assertEqual(self.browser.execute_script("return window.testResizes"), 0)
        finally:
            self.end_emulation()

    def test_alt_enter_switches_full_screen_and_back(self):
        self.load()
        full = "return document.fullscreenElement !== null"
        ActionChains(self.browser).key_down(Keys.ALT).send_keys(Keys.ENTER).key_up(Keys.ALT).perform()
        wait_until(lambda: self.browser.execute_script(full), "full screen")
        ActionChains(self.browser).key_down(Keys.ALT).send_keys(Keys.ENTER).key_up(Keys.ALT).perform()
        wait_until(lambda: not self.browser.execute_script(full), "the page back from full screen")
        # The window's size comes back a little after full screen ends, and the canvas with it;
        # the window may still be settling into its old size, a picture of it half redrawn.
        refitted = ("const r = document.getElementById('canvas').getBoundingClientRect();"
                    f"return r.width === {SIZE * FACTOR} && r.right <= innerWidth"
                    " && r.bottom <= innerHeight")
        wait_until(lambda: self.browser.execute_script(refitted), "the canvas refitted")
        wait_until(lambda: (p := self.picture()) and self.shows_menu(p),
                   "the menu as it was: Alt+Enter reached the game")

    def test_alt_enter_where_pages_have_no_full_screen_leaves_the_page_as_it_is(self):
        # The WebKit of phones offers a page no full screen of its own elements.
        self.before_load("delete Element.prototype.requestFullscreen;")
        self.load()
        ActionChains(self.browser).key_down(Keys.ALT).send_keys(Keys.ENTER).key_up(Keys.ALT).perform()
        self.start_game()


class ContractPage(unittest.TestCase):
    """The platform contract's table of cases, run by the browser's platform in a page of its own
    (tools/web.sh --tests), key presses dispatched as the browser's keyboard events."""

    def test_the_browser_keeps_the_platform_contract(self):
        if CONTRACT is None:
            self.skipTest("no --contract page given")
        profile = tempfile.mkdtemp(prefix=f"snake-{page_driver.engine.name}-")
        server = serve(CONTRACT)
        browser = start_browser(profile)
        try:
            browser.get(f"http://127.0.0.1:{server.server_port}/")
            wait_until(lambda: browser.execute_script("return window.contractFinished === true"),
                       "the table to run through", timeout=120)
            results = browser.execute_script("return window.contractResults")
            self.assertTrue(results, "the page ran no case")
            for case in results:
                with self.subTest(case=case["name"]):
                    if case["verdict"] == "skipped":
                        print(f"  {case['name']}: skipped, {case['details']}", file=sys.stderr)
                        continue
                    self.assertEqual(case["verdict"], "passed", case["details"])
            self.assertEqual(console_errors(browser), [])
        finally:
            browser.quit()
            server.shutdown()
            server.server_close()
            shutil.rmtree(profile, ignore_errors=True)


class BrokenPage(unittest.TestCase):
    """A page that cannot start says why in one line instead of staying blank."""

    @classmethod
    def setUpClass(cls):
        cls.profile = tempfile.mkdtemp(prefix=f"snake-{page_driver.engine.name}-")
        cls.browser = start_browser(cls.profile)

    @classmethod
    def tearDownClass(cls):
        cls.browser.quit()
        shutil.rmtree(cls.profile, ignore_errors=True)

    def line_at(self, url):
        """The page's line once it stands instead of the loading line; nothing of the game is
        on show, and no promise failed unseen on the console."""
        self.browser.get_log("browser")  # what an earlier page said is not this page's
        self.browser.get(url)
        message = self.browser.find_element(By.ID, "message")
        wait_until(lambda: message.is_displayed() and not message.text.startswith(LOADING_LINE),
                   "the line")
        self.assertFalse(self.browser.find_element(By.ID, "canvas").is_displayed())
        uncaught = [e["message"] for e in self.browser.get_log("browser")
                    if "Uncaught" in e["message"]]
        self.assertEqual(uncaught, [])
        return message.text

    def line_of(self, site, handler_class=QuietHandler):
        with served(site, handler_class) as url:
            return self.line_at(url)

    def restart_offered(self):
        return bool(self.browser.find_elements(By.CSS_SELECTOR, "#message button"))

    def test_a_file_that_does_not_load_is_named(self):
        # Missing is the server's 404; blocked is no answer at all, as when the network fails.
        # The program's two files, and the page's own scripts after the first, which tells.
        for how, name in itertools.product(("missing", "blocked"),
                                           ("snake.wasm", "snake.js", "layout.js", "keys.js",
                                            "touch.js", "gamepads.js")):
            with self.subTest(how=how, name=name), tempfile.TemporaryDirectory() as site:
                for present in os.listdir(SITE):
                    if how == "blocked" or present != name:
                        shutil.copy(os.path.join(SITE, present), site)
                handler = unanswered(name) if how == "blocked" else QuietHandler
                line = self.line_of(site, handler)
                self.assertTrue(line.startswith(CANNOT_START), line)
                self.assertIn(name, line)
                self.assertTrue(self.restart_offered())

    def test_a_page_opened_from_a_file_says_that_it_needs_a_server(self):
        # Chromium and WebKit let a page from a file load scripts, but fetch nothing: not the
        # program. Firefox lets it fetch the files of its own folder, and the game runs.
        if page_driver.engine.name == "firefox":
            self.browser.get(pathlib.Path(SITE, "index.html").as_uri())
            canvas = self.browser.find_element(By.ID, "canvas")
            wait_until(canvas.is_displayed, "the game's canvas")
            self.assertFalse(self.browser.find_element(By.ID, "message").is_displayed())
            self.assertEqual(console_errors(self.browser), [])
            return
        line = self.line_at(pathlib.Path(SITE, "index.html").as_uri())
        self.assertTrue(line.startswith(CANNOT_START), line)
        self.assertIn("Webserver", line)
        self.assertFalse(self.restart_offered(), "loading it again cannot help")

    def test_a_browser_without_javascript_is_told_so(self):
        with page_driver.without_scripts(self.browser) as browser, served(SITE) as url:
            browser.get(url)
            self.assertEqual(browser.find_element(By.TAG_NAME, "body").text,
                             "Das Spiel kann nicht starten: JavaScript ist ausgeschaltet.")

    def test_a_browser_without_webassembly_is_told_so(self):
        added = before_load(self.browser, "delete window.WebAssembly;")
        try:
            self.assertIn("WebAssembly", self.line_of(SITE))
        finally:
            forget(self.browser, added)


def main():
    global SITE, CONTRACT
    parser = argparse.ArgumentParser()
    parser.add_argument("--contract", help="the contract's page that tools/web.sh --tests made")
    args, argv = page_driver.command_line(parser)
    SITE = PageCase.site
    CONTRACT = os.path.abspath(args.contract) if args.contract else None
    unittest.main(argv=argv, verbosity=2)


if __name__ == "__main__":
    main()
