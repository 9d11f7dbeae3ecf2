"""The page as players and hosts meet it beyond the game's picture, in one engine: the caption
line beside the board, the touch controls, a new game each visit, the whole board in any window, a
strict content policy, and the page installed and played without a network. What the engine in
use cannot do (emulate a phone's touch screen or another window, keep a page's files in a service
worker) its tests skip, saying so.

Run with Debian's Python (python3-selenium), tools/ and tests/window/ on the module path:
PYTHONPATH=tools:tests/window /usr/bin/python3 tests/web/product_test.py --site build-web/site \
    --engine firefox
"""

import os
import shutil
import tempfile
import time
import unittest

from selenium.webdriver.common.action_chains import ActionChains
from selenium.webdriver.common.by import By
from selenium.webdriver.common.keys import Keys

import page_driver
from page_driver import PageCase, QuietHandler, cannot, serve, wait_until
from common.screen import GAME_CAPTION, HEAD_START, MENU_LINES

ENDED_LINE = "Das Spiel ist beendet."
PORTRAIT, LANDSCAPE = (390, 844, 2), (844, 390, 2)

# Whether the menu's lines stand on the canvas, read from the canvas itself.
SHOWS_MENU = """
const data = document.getElementById('canvas').getContext('2d').getImageData(0, 0, 400, 400).data;
const lit = (x, y) => {
  for (let dy = 0; dy < 8; ++dy) for (let dx = 0; dx < 8; ++dx) {
    const i = ((y + dy) * 400 + x + dx) * 4;
    if (data[i] || data[i + 1] || data[i + 2]) return true;
  }
  return false;
};
return %s.every(([row, column, text]) => [...text].every(
    (c, i) => (c === ' ') !== lit(8 * (column - 1 + i), 8 * (row - 1))));
""" % [list(line) for line in MENU_LINES]

# The cells lit on the canvas but the head's start cell, as [x, y].
LIT_CELLS = """
const data = document.getElementById('canvas').getContext('2d').getImageData(0, 0, 400, 400).data;
const cells = [];
for (let y = 0; y < 400; y += 8) for (let x = 0; x < 400; x += 8) {
  let lit = false;
  for (let dy = 0; dy < 8 && !lit; ++dy) for (let dx = 0; dx < 8 && !lit; ++dx) {
    const i = ((y + dy) * 400 + x + dx) * 4;
    lit = data[i] || data[i + 1] || data[i + 2];
  }
  if (lit && !(x === %d && y === %d)) cells.push([x, y]);
}
return cells;
""" % HEAD_START


class ProductCase(PageCase):
    """Helpers of the tests below: the page loaded, on emulated screens, read by its elements."""

    def js(self, script, *args):
        return self.browser.execute_script(script, *args)

    def tearDown(self):
        self.end_emulation()
        super().tearDown()

    def load(self, url=None):
        """The page with its program running and its menu on the canvas."""
        self.browser.get(url or self.url)
        self.browser.get_log("browser")  # what an earlier page said is not this page's
        self.wait_for_menu()

    def wait_for_menu(self):
        wait_until(lambda: self.js("return !document.getElementById('canvas').hidden") and
                   self.js(SHOWS_MENU), "the menu on the canvas")

    def title(self):
        # The title element's own text: document.title would fold the caption's run of spaces.
        return self.js("return document.querySelector('title').textContent")

    def caption(self):
        return self.js("return document.getElementById('caption').textContent")

    def rect(self, element_id):
        return self.js("const r = document.getElementById(arguments[0]).getBoundingClientRect();"
                       "return [r.left, r.top, r.width, r.height];", element_id)

    def tap(self, element_id):
        left, top, width, height = self.rect(element_id)
        self.touch("touchStart", (left + width / 2, top + height / 2))
        self.touch("touchEnd")

    def swipe_right(self):
        """One finger moved right over the board; returns once the head has moved."""
        left, top, width, height = self.rect("canvas")
        x, y = left + width / 2, top + height / 2
        before = self.js(LIT_CELLS)
        def moved():
            return any(cell not in before and cell[1] == HEAD_START[1] and cell[0] > HEAD_START[0]
                       for cell in self.js(LIT_CELLS))

        self.touch("touchStart", (x, y))
        for step in range(1, 5):  # 20 CSS pixels, one swipe
            self.touch("touchMove", (x + 5 * step, y))
        self.touch("touchEnd")
        wait_until(moved, "the head moving right")

    def wait_for_stillness(self):
        """Returns once the picture has not changed for several ticks."""
        def still():
            before = self.js(LIT_CELLS)
            time.sleep(0.6)
            return self.js(LIT_CELLS) == before
        wait_until(still, "the picture standing still")

    def press(self, *keys):
        ActionChains(self.browser).send_keys(*keys).perform()

    def shown(self, element_id):
        return self.browser.find_element(By.ID, element_id).is_displayed()

    def wait_for_game(self):
        wait_until(lambda: self.title() == GAME_CAPTION, "the caption of a new game")
        wait_until(lambda: not self.js(SHOWS_MENU), "the game's board")


def outside(rect, width, height):
    left, top, w, h = rect
    return left < 0 or top < 0 or left + w > width + 0.5 or top + h > height + 0.5


def overlap(a, b):
    return (min(a[0] + a[2], b[0] + b[2]) > max(a[0], b[0]) and
            min(a[1] + a[3], b[1] + b[3]) > max(a[1], b[1]))


class CaptionCase(ProductCase):
    """The caption in a line of the page's own, where no title bar shows it."""

    def shows_the_caption(self, width, height, start):
        """Loads the page, starts a game by start and checks the caption's line in a screen of
        width x height CSS pixels."""
        self.load()
        self.assertEqual((self.caption(), self.title()), ("snake", "snake"))
        start()
        self.wait_for_game()
        wait_until(lambda: self.caption() == GAME_CAPTION, "the game's caption line")
        line, board = self.rect("caption"), self.rect("canvas")
        self.assertFalse(outside(line, width, height), line)
        self.assertFalse(overlap(line, board), (line, board))
        self.assertEqual(self.js(
            "const line = document.getElementById('caption');"
            "const style = getComputedStyle(line);"
            "return [parseFloat(style.fontSize) >= 16, style.whiteSpace,"
            "        line.scrollWidth <= line.clientWidth];"), [True, "pre-wrap", True])


class CaptionLine(CaptionCase):
    """The caption's line in the browser's window as it is, with a mouse and keys."""

    def test_the_line_shows_the_caption_as_the_title_has_it(self):
        # The window as the browser has it (900 x 1000 CSS pixels, one device pixel each).
        self.browser.get(self.url)
        width, height = self.js("return [innerWidth, innerHeight]")
        self.shows_the_caption(width, height, lambda: self.press(Keys.F1))

    def test_a_screen_without_touch_shows_the_caption_line_alone(self):
        self.load()
        self.assertEqual([b.is_displayed() for b in
                          self.browser.find_elements(By.CSS_SELECTOR, "#controls button")],
                         [False, False, False])
        self.assertFalse(self.shown("hint"))
        self.assertTrue(self.shown("caption"))


class CaptionLineOnPhones(CaptionCase):
    """The caption's line on phones held upright and sideways, a game started by a tap."""

    phone = True

    def test_the_line_shows_the_caption_as_the_title_has_it_readable_on_phones(self):
        for width, height, ratio in (PORTRAIT, LANDSCAPE):
            with self.subTest(screen=(width, height, ratio)):
                self.emulate(width, height, ratio, phone=True)
                self.shows_the_caption(width, height, lambda: self.tap("canvas"))


class TouchControls(ProductCase):
    """The buttons of a phone: Esc where it cannot end the program, full screen where the browser
    has it, all of a finger's size in the board's own style."""

    phone = True

    def test_esc_is_offered_in_a_running_or_paused_game_only_and_the_key_keeps_its_meaning(self):
        self.emulate(*PORTRAIT, phone=True)
        self.load()
        self.assertFalse(self.shown("escape-button"), "Esc offered in the menu")
        self.tap("canvas")
        self.wait_for_game()
        wait_until(lambda: self.shown("escape-button"), "Esc offered in the game")
        self.swipe_right()
        self.tap("pause-button")
        self.wait_for_stillness()
        self.assertFalse(self.js(SHOWS_MENU), "the pause came too late")
        self.assertTrue(self.shown("escape-button"), "Esc withheld in the pause")
        self.tap("escape-button")  # ends the pause, and the next tick reads it: the menu
        self.wait_for_menu()
        wait_until(lambda: not self.shown("escape-button"), "Esc withheld in the menu")
        self.press(Keys.ESCAPE)  # the keyboard's Esc ends the program from the menu as ever
        wait_until(lambda: self.shown("message"), "the closing line")
        self.assertTrue(self.browser.find_element(By.ID, "message").text.startswith(ENDED_LINE))

    def test_the_buttons_wear_the_boards_frame_and_take_a_finger(self):
        for width, height, ratio in (PORTRAIT, LANDSCAPE):
            with self.subTest(screen=(width, height, ratio)):
                self.emulate(width, height, ratio, phone=True)
                self.load()
                self.tap("canvas")
                self.wait_for_game()
                frame = self.js("return getComputedStyle(document.getElementById('canvas'))"
                                ".boxShadow.match(/rgb\\([^)]*\\)/)[0]")
                for button in ("pause-button", "escape-button", "fullscreen-button"):
                    wait_until(lambda: self.shown(button), f"{button} on show")
                    _, _, w, h = self.rect(button)
                    self.assertGreaterEqual(min(w, h), 44, (button, w, h))
                    self.assertEqual(self.js(
                        "const s = getComputedStyle(document.getElementById(arguments[0]));"
                        "return [s.borderTopColor, s.backgroundColor];", button),
                        [frame, "rgb(0, 0, 0)"], button)
                self.assertFalse(outside(self.rect("controls"), width, height))

    def test_the_full_screen_button_switches_where_the_browser_can_and_is_absent_elsewhere(self):
        self.emulate(*PORTRAIT, phone=True)
        full = "return document.fullscreenElement !== null"
        # What the button shows, set once the browser has said the switch is done: the page's
        # element is full screen before the window has grown to the screen (in Firefox), and a
        # tap at the button's place meanwhile lands where it no longer is.
        pressed = ("return document.getElementById('fullscreen-button')"
                   ".getAttribute('aria-pressed')")
        self.load()
        self.tap("fullscreen-button")
        wait_until(lambda: self.js(full) and self.js(pressed) == "true", "full screen")
        self.tap("fullscreen-button")
        wait_until(lambda: not self.js(full) and self.js(pressed) == "false",
                   "the page back from full screen")
        self.assertTrue(self.js(SHOWS_MENU), "the button reached the game")
        # A browser without the Fullscreen API for the page (a phone's that has it for videos
        # alone): no button that could do nothing.
        self.before_load("Object.defineProperty(Document.prototype, 'fullscreenEnabled',"
                         " {get: () => false});")
        self.load()
        self.assertFalse(self.shown("fullscreen-button"))
        self.assertTrue(self.shown("pause-button"))


class SmallWindows(ProductCase):
    """Without touch, the whole board and its caption line inside any window, never cut."""

    def test_the_board_fits_sharp_where_it_can_and_reduced_smoothly_where_it_cannot(self):
        # (CSS pixels wide and high, device pixels per CSS pixel, the board's side in CSS pixels,
        # whether sharp). The caption line and its gap take 40 pixels of the height, the frame's
        # line around a reduced board 2.
        cases = ((900, 1000, 1, 800, True), (390, 390, 2, 200, True),
                 (390, 390, 1.5, 400 / 1.5, True), (320, 240, 2, 200, True),
                 (390, 390, 1, 348, False), (360, 300, 1, 258, False), (320, 240, 1, 198, False))
        for width, height, ratio, side, sharp in cases:
            with self.subTest(window=(width, height, ratio)):
                self.emulate(width, height, ratio)
                self.load()
                board, line = self.rect("canvas"), self.rect("caption")
                self.assertAlmostEqual(board[2], side, delta=0.02)
                self.assertEqual(board[2], board[3])
                for name, rect in (("board", board), ("caption", line)):
                    self.assertFalse(outside(rect, width, height), (name, rect))
                self.assertFalse(overlap(board, line), (board, line))
                self.assertEqual(self.js("return getComputedStyle(document.getElementById("
                                         "'canvas')).imageRendering"),
                                 "pixelated" if sharp else "auto")
                self.assertEqual(self.js("return [scrollX, scrollY]"), [0, 0])


# The wall clock's origin of the visit as the test sets it (window.testOrigin), else the browser's.
SETTABLE_ORIGIN = """
{
  const origin = performance.timeOrigin;
  Object.defineProperty(performance, 'timeOrigin', {get: () => window.testOrigin ?? origin});
}
"""


class NewGameEachVisit(ProductCase):
    """The generator is reseeded from the whole seconds of the wall clock, as on the desktop."""

    def food_at_second(self, second):
        """The cells lit on the first picture of a game started in the given second of the wall
        clock, the food's, and the caption: food on the start cell is eaten at once."""
        self.js("window.testOrigin = arguments[0] * 1000 + 200 - performance.now()", second)
        self.press(Keys.F1)
        self.wait_for_game()
        def first_picture():
            cells = self.js(LIT_CELLS)
            return (cells or self.title() != GAME_CAPTION) and (cells, self.title())

        picture = wait_until(first_picture, "the food")
        self.press(Keys.ESCAPE)
        self.wait_for_menu()
        return picture

    def test_visits_at_other_seconds_of_the_wall_clock_differ_and_one_second_repeats(self):
        self.before_load(SETTABLE_ORIGIN)
        second = 1_900_000_000  # in 2030
        self.load()
        first = self.food_at_second(second)
        self.load()
        self.assertEqual(self.food_at_second(second), first, "the same second, another game")
        self.assertNotEqual(self.food_at_second(second + 1), first)
        self.load()
        self.assertNotEqual(self.food_at_second(second + 3600), first)


# The least a page of WebAssembly needs, as hosts and portals set it.
STRICT_POLICY = "default-src 'self'; script-src 'self' 'wasm-unsafe-eval'"


class StrictHandler(QuietHandler):
    def end_headers(self):
        self.send_header("Content-Security-Policy", STRICT_POLICY)
        super().end_headers()


# Every address the page asked for and everything the policy refused it.
REQUEST_WATCH = """
window.testRequests = [location.href];
window.testRefused = [];
new PerformanceObserver(list => window.testRequests.push(...list.getEntries().map(e => e.name)))
    .observe({type: 'resource', buffered: true});
addEventListener('securitypolicyviolation', e => window.testRefused.push(e.blockedURI + ' ' +
                                                                          e.violatedDirective));
"""


class StrictHost(ProductCase):
    """A host that allows the page only its own files, and no code made at run time."""

    def test_the_page_plays_under_a_strict_policy_and_asks_its_own_origin_alone(self):
        self.before_load(REQUEST_WATCH)
        server = serve(self.site, StrictHandler)
        try:
            url = f"http://127.0.0.1:{server.server_port}/"
            self.load(url)
            self.press(Keys.F1)
            self.wait_for_game()
            self.assertEqual(self.js("return window.testRefused"), [])
            requests = self.js("return window.testRequests")
            self.assertEqual([r for r in requests if not r.startswith(url)], [], requests)
            self.assertIn(url + "snake.wasm", requests)
            icon = self.js("return document.querySelector('link[rel=icon]').href")
            self.assertTrue(icon.startswith(url), icon)
        finally:
            server.shutdown()
            server.server_close()


# The addresses of the files the page's worker keeps, by the name they are kept under.
KEPT = """
const done = arguments[arguments.length - 1];
navigator.serviceWorker.ready
    .then(() => caches.keys())
    .then(names => Promise.all(names.map(name => caches.open(name).then(cache => cache.keys())
                                                      .then(kept => [name, kept.map(r => r.url)]))))
    .then(entries => done(Object.fromEntries(entries)), failure => done(String(failure)));
"""


class Offline(ProductCase):
    """The page as a visit leaves it: its files kept, under its release, for playing without a
    network. Each test serves a copy of the site of its own, on an origin of its own."""

    def setUp(self):
        super().setUp()
        self.folder = tempfile.mkdtemp(prefix="snake-site-")
        for name in os.listdir(self.site):
            shutil.copy(os.path.join(self.site, name), self.folder)
        self.server = serve(self.folder)
        self.origin = f"http://127.0.0.1:{self.server.server_port}/"

    def tearDown(self):
        self.cut_network()
        shutil.rmtree(self.folder, ignore_errors=True)
        super().tearDown()

    def cut_network(self):
        if self.server:
            self.server.shutdown()
            self.server.server_close()
            self.server = None

    def close_the_page(self):
        """The page's tab closed, as a player closes it, another open in its place: a page left
        for another in the same tab may stay with the browser, kept for going back to."""
        closing = self.browser.current_window_handle
        self.browser.switch_to.new_window("tab")
        opened = self.browser.current_window_handle
        self.browser.switch_to.window(closing)
        self.browser.close()
        self.browser.switch_to.window(opened)

    def require_a_worker(self):
        """Skips the test, saying so, where the browser gives the page no service worker."""
        if not self.js("return 'serviceWorker' in navigator && 'caches' in window"):
            cannot("keep the page's files for playing without a network: it gives the page no "
                   "service worker")

    def kept(self):
        return self.browser.execute_async_script(KEPT)

    def wait_until_kept(self):
        """The one name the files are kept under, once every file of the site is kept."""
        wanted = {self.origin + name for name in os.listdir(self.folder)
                  if name != "service-worker.js"}
        def all_kept():
            kept = self.kept()
            return (isinstance(kept, dict) and len(kept) == 1 and
                    set(next(iter(kept.values()))) == wanted and next(iter(kept)))
        return wait_until(all_kept, "the site's files kept")

    def test_after_one_visit_the_page_plays_a_whole_game_without_a_network(self):
        self.load(self.origin)
        self.require_a_worker()
        self.wait_until_kept()
        self.cut_network()
        self.load(self.origin)
        self.press(Keys.F1)
        self.wait_for_game()
        self.press(Keys.ARROW_UP)  # up to the wall, and back in the menu
        self.wait_for_menu()
        # A program that cannot be had at all, neither kept nor from the network, is said.
        self.browser.execute_async_script(
            "const done = arguments[arguments.length - 1];"
            "caches.keys().then(names => caches.open(names[0]))"
            "    .then(cache => cache.delete('snake.wasm')).then(done);")
        self.browser.get(self.origin)
        message = self.browser.find_element(By.ID, "message")
        wait_until(lambda: "snake.wasm lässt sich nicht laden" in message.text,
                   "the line that the program cannot be loaded")
        self.browser.get_log("browser")  # the failed load said so on the console too

    def test_the_files_of_a_new_release_replace_those_kept(self):
        self.load(self.origin)
        self.require_a_worker()
        old = self.wait_until_kept()
        # A new release: another version, and a page that says it is the new one.
        version = old.rsplit(" ", 1)[1]
        for name, old_text, new_text in (("service-worker.js", version, "9.9.9-next"),
                                         ("index.html", "<head>",
                                          '<head><meta name="release" content="next">')):
            path = os.path.join(self.folder, name)
            with open(path, encoding="utf-8") as file:
                text = file.read()
            self.assertIn(old_text, text)
            with open(path, "w", encoding="utf-8") as file:
                file.write(text.replace(old_text, new_text))
            # Later than the file served, to the second the server tells it by.
            stat = os.stat(path)
            os.utime(path, (stat.st_atime, stat.st_mtime + 2))
        # The page open runs on the old release's files to its end, while the browser fetches
        # the new ones beside them; the next visit once it is closed has the new ones.
        self.close_the_page()
        self.load(self.origin)
        self.assertIsNone(self.js("return document.querySelector('meta[name=release]')"))
        waiting = ("const done = arguments[arguments.length - 1];"
                   "navigator.serviceWorker.getRegistration().then(r => done(r.waiting !== null));")
        wait_until(lambda: self.browser.execute_async_script(waiting), "the new release fetched")
        def new_release():
            self.close_the_page()
            self.load(self.origin)
            return self.js("return document.querySelector('meta[name=release]') !== null")

        wait_until(new_release, "the new release's page")
        self.assertEqual(self.wait_until_kept(), old.replace(version, "9.9.9-next"))


def main():
    _, argv = page_driver.command_line()
    unittest.main(argv=argv, verbosity=2)


if __name__ == "__main__":
    main()
