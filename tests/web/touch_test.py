"""The page as a phone and as a gamepad player meet it, in a browser: a phone's screen,
its pixel ratio and its touches emulated (page_driver.py says how in each engine), a gamepad
stubbed into navigator.getGamepads before the page loads, and the page embedded in a page from
another origin.

Run with Debian's Python (python3-selenium), tools/ on the module path, in Chromium, Firefox or
WebKit:
PYTHONPATH=tools /usr/bin/python3 tests/web/touch_test.py --site build-web/site --engine firefox
"""

import os
import tempfile
import time
import unittest

from selenium.webdriver.common.action_chains import ActionChains
from selenium.webdriver.common.by import By
from selenium.webdriver.common.keys import Keys

import page_driver
from page_driver import PageCase, serve, wait_until
from common.screen import GAME_CAPTION, MENU_LINES

ENDED_LINE = "Das Spiel ist beendet."
# (width, height, device pixels per CSS pixel) of the phones emulated.
PHONES = ((390, 844, 2), (844, 390, 2), (390, 844, 3), (844, 390, 3))

# Watches the canvas as the player does: every cell that lights up, in order, once the game runs,
# and whether the menu's lines stand on it. Read from the canvas itself, whatever way the page
# puts its pictures there.
CANVAS_WATCH = """
window.testLit = [];
window.testMenu = false;
let lastLit = new Set();
setInterval(() => {
  const canvas = document.getElementById('canvas');
  if (!canvas) return;
  const data = canvas.getContext('2d').getImageData(0, 0, 400, 400).data;
  const lit = (x, y) => {
    for (let dy = 0; dy < 8; ++dy) for (let dx = 0; dx < 8; ++dx) {
      const i = ((y + dy) * 400 + x + dx) * 4;
      if (data[i] || data[i + 1] || data[i + 2]) return true;
    }
    return false;
  };
  window.testMenu = %s.every(([row, column, text]) => [...text].every(
      (c, i) => (c === ' ') !== lit(8 * (column - 1 + i), 8 * (row - 1))));
  const now = new Set();
  for (let y = 0; y < 400; y += 8) for (let x = 0; x < 400; x += 8) if (lit(x, y)) now.add(x + ',' + y);
  for (const cell of now) if (!lastLit.has(cell)) window.testLit.push(cell.split(',').map(Number));
  lastLit = now;
}, 15);
""" % [list(line) for line in MENU_LINES]

# The key presses that reached the page.
KEY_COUNTER = """
window.testKeyPresses = 0;
addEventListener('keydown', () => ++window.testKeyPresses, {capture: true});
"""

# Whether the page was ever scrolled, and every context menu it let through.
PAGE_WATCH = """
window.testMenusShown = 0;
addEventListener('contextmenu', e => setTimeout(() => { if (!e.defaultPrevented) ++window.testMenusShown; }));
"""

# One standard gamepad, plugged in before the page loads; the test moves its buttons and stick.
GAMEPAD_STUB = """
window.testPad = {index: 0, id: 'stub pad', connected: true, mapping: 'standard', timestamp: 0,
                  axes: [0, 0, 0, 0],
                  buttons: Array.from({length: 17}, () => ({pressed: false, touched: false, value: 0}))};
window.testPadPlugged = true;
navigator.getGamepads = () => [window.testPadPlugged ? window.testPad : null, null, null, null];
"""

# One gamepad whose mapping the browser does not know: its buttons in the device's own order.
UNMAPPED_PAD = "window.testPad.mapping = '';"

# How many gamepad listeners the page holds, and how often it read the pads: either keeps the
# browser polling its devices. Every gamepad test counts the reads, to wait for the next.
PAD_ASKS = """
window.testPadListeners = 0;
window.testPadReads = 0;
{
  const read = navigator.getGamepads, add = window.addEventListener, remove = window.removeEventListener;
  navigator.getGamepads = () => (++window.testPadReads, read());
  window.addEventListener = function (type, ...rest) {
    if (type === 'gamepadconnected') ++window.testPadListeners;
    return add.call(this, type, ...rest);
  };
  window.removeEventListener = function (type, ...rest) {
    if (type === 'gamepadconnected') --window.testPadListeners;
    return remove.call(this, type, ...rest);
  };
}
"""
# How long an untouched page goes on asking for pads, shortened from its own 30 s.
PAD_WATCH_MS = 300
PAD_WATCH = "window.snakeSettings = {padWatchMs: %d};" % PAD_WATCH_MS
# A quick tap on a real pad lasts a few tens of milliseconds.
QUICK_PRESS_MS = 20


def runs(cells, step):
    """The longest run of cells lit one after the other, each one step on from the last."""
    best = length = 1
    for before, after in zip(cells, cells[1:]):
        length = length + 1 if (after[0] - before[0], after[1] - before[1]) == step else 1
        best = max(best, length)
    return best


class BrowserCase(PageCase):
    def js(self, script, *args):
        return self.browser.execute_script(script, *args)

    def load(self):
        self.browser.get(self.url)
        self.browser.get_log("browser")
        wait_until(lambda: self.js("return window.testMenu"), "the menu on the canvas")

    def lit_since(self, start):
        return self.js("return window.testLit.slice(arguments[0])", start)

    def lit_count(self):
        return self.js("return window.testLit.length")

    def wait_for_run(self, start, step, what):
        wait_until(lambda: runs(self.lit_since(start), step) >= 3, what)

    def title(self):
        # The title element's own text: document.title would fold the caption's run of spaces.
        return self.js("return document.querySelector('title').textContent")

    def wait_for_game(self):
        wait_until(lambda: self.title() == GAME_CAPTION, "a new game")
        wait_until(lambda: not self.js("return window.testMenu"), "the game's board")

    def wait_for_stillness(self):
        """Returns once nothing new has lit up for well over a tick."""
        def still():
            before = self.lit_count()
            time.sleep(0.6)
            return self.lit_count() == before
        wait_until(still, "the picture standing still")


class Phone(BrowserCase):
    """The page on emulated phones, played by touch alone."""

    phone = True

    def emulate(self, width, height, ratio, phone=True):
        super().emulate(width, height, ratio, phone)

    def tearDown(self):
        super().tearDown()
        self.end_emulation()

    def rect(self, element_id):
        return self.js("const r = document.getElementById(arguments[0]).getBoundingClientRect();"
                       "return [r.left, r.top, r.width, r.height];", element_id)

    def centre(self, element_id):
        left, top, width, height = self.rect(element_id)
        return left + width / 2, top + height / 2

    def tap(self, x, y):
        self.touch("touchStart", (x, y))
        self.touch("touchEnd")

    def tap_element(self, element_id):
        self.tap(*self.centre(element_id))

    def swipes(self, start, *ways):
        """One finger put down at start and moved the ways given, 24 CSS pixels each in small
        steps, each once the head has gone two cells the way before, so that each lands in a tick
        of its own. 24 pixels are one swipe on these phones' boards (16 pixels each) and not two:
        a second arrow could come in the tick of the tap that follows, and one key acts a tick."""
        x, y = start
        self.touch("touchStart", (x, y))
        try:
            for dx, dy in ways:
                begun = self.lit_count()
                for _ in range(4):
                    x, y = x + 6 * dx, y + 6 * dy
                    self.touch("touchMove", (x, y))
                step = (8 * dx, 8 * dy)
                wait_until(lambda: runs(self.lit_since(begun), step) >= 2,
                           f"the head going {step}")
        finally:
            # Lifted also when the head did not go: a finger left down would spoil the touches
            # of the next phone's page.
            self.touch("touchEnd")

    def layout_problems(self, width, height, ratio):
        board = self.rect("canvas")
        controls = self.rect("controls")
        problems = []
        short = min(width, height)
        # Firefox gives a box's sides in single precision.
        if board[2] < 0.85 * short - 1 or abs(board[2] - board[3]) > 0.001:
            problems.append(f"board {board[2]} x {board[3]} on a short side of {short}")
        # Within the 1/64 px of the browser's layout.
        if abs(board[2] * ratio - round(board[2] * ratio)) > 0.05:
            problems.append(f"board {board[2]} px is no whole number of device pixels")
        for name, (left, top, w, h) in (("board", board), ("controls", controls)):
            if left < 0 or top < 0 or left + w > width + 0.5 or top + h > height + 0.5:
                problems.append(f"{name} {left, top, w, h} leaves the screen")
        overlap_x = min(board[0] + board[2], controls[0] + controls[2]) - max(board[0], controls[0])
        overlap_y = min(board[1] + board[3], controls[1] + controls[3]) - max(board[1], controls[1])
        if overlap_x > 0 and overlap_y > 0:
            problems.append("the controls cover the board")
        if self.js("return getComputedStyle(document.getElementById('canvas')).imageRendering")\
                != "pixelated":
            problems.append("the board is smoothed")
        return problems

    def test_the_board_fills_the_phone_beside_its_controls_and_refits_when_turned(self):
        self.before_load(CANVAS_WATCH)
        for width, height, ratio in PHONES:
            with self.subTest(phone=(width, height, ratio)):
                self.emulate(width, height, ratio)
                self.load()
                self.assertEqual(self.layout_problems(width, height, ratio), [])
                controls = self.browser.find_element(By.ID, "controls")
                self.assertIn("Tippen", controls.text)
                self.assertIn("Wischen", controls.text)
                # Esc is withheld in the menu, where it would end the program.
                self.assertEqual([b.text for b in controls.find_elements(By.TAG_NAME, "button")
                                  if b.is_displayed()], ["Pause", "Vollbild"])
                self.assertFalse(self.browser.find_element(By.ID, "focus-line").is_displayed())
                # Turned on its side, the page fits itself again without a reload.
                self.emulate(height, width, ratio)
                wait_until(lambda: not self.layout_problems(height, width, ratio),
                           f"the board refitted: {self.layout_problems(height, width, ratio)}")

    def test_a_whole_game_by_touch(self):
        self.before_load(CANVAS_WATCH + PAGE_WATCH)
        for width, height, ratio in PHONES:
            with self.subTest(phone=(width, height, ratio)):
                self.emulate(width, height, ratio)
                self.load()
                self.tap_element("canvas")
                self.wait_for_game()
                board_x, board_y = self.centre("canvas")
                # A swipe anywhere on the page, here beside or below the board, steers; the same
                # finger moving on turns again.
                far_x, far_y = (width - 10, height / 2) if width > height else (width / 2, height - 10)
                start = self.lit_count()
                self.swipes((far_x - 100, far_y - 100), (1, 0))
                self.wait_for_run(start, (8, 0), "the head going right")
                start = self.lit_count()
                self.swipes((board_x, board_y), (0, 1), (-1, 0))
                self.wait_for_run(start, (-8, 0), "the head going left after down")
                self.assertGreaterEqual(runs(self.lit_since(start), (0, 8)), 2)
                # Pause stands the game still; the next swipe goes on.
                self.tap_element("pause-button")
                self.wait_for_stillness()
                start = self.lit_count()
                self.swipes((board_x, board_y), (0, -1))
                self.wait_for_run(start, (0, -8), "the head going up after the pause")
                # Esc: the menu, where the button is withheld; the keyboard's Esc ends the
                # program there, and the page's button starts it all anew.
                self.tap_element("escape-button")
                wait_until(lambda: self.js("return window.testMenu"), "the menu")
                ActionChains(self.browser).send_keys(Keys.ESCAPE).perform()
                message = self.browser.find_element(By.ID, "message")
                wait_until(message.is_displayed, "the closing line")
                self.assertTrue(message.text.startswith(ENDED_LINE), message.text)
                self.assertFalse(self.browser.find_element(By.ID, "controls").is_displayed())
                button = message.find_element(By.TAG_NAME, "button")
                rect = button.rect
                self.tap(rect["x"] + rect["width"] / 2, rect["y"] + rect["height"] / 2)
                wait_until(lambda: self.js("return window.testMenu === true && "
                                           "!document.getElementById('message').offsetParent"),
                           "the menu of the page loaded anew")
                # Pinching, double taps and long presses leave the page where it was.
                self.touch("touchStart", (board_x - 20, board_y), (board_x + 20, board_y))
                for step in range(1, 10):
                    self.touch("touchMove", (board_x - 20 - 10 * step, board_y),
                               (board_x + 20 + 10 * step, board_y))
                self.touch("touchEnd")
                for _ in range(2):
                    self.tap(20, 20)
                self.touch("touchStart", (board_x, board_y))
                time.sleep(1.0)
                self.touch("touchEnd")
                self.assertEqual(self.js("return [visualViewport.scale, scrollX, scrollY, "
                                         "window.testMenusShown]"), [1, 0, 0, 0])


class Gamepad(BrowserCase):
    """A desktop browser with a gamepad in the browser's standard layout, or in none."""

    def set_and_wait_for_a_read(self, script, *args):
        """Runs script, which changes the pad, and returns once the page has read the pads after
        it."""
        reads = self.js(script + "; return window.testPadReads", *args)
        wait_until(lambda: self.js("return window.testPadReads") > reads,
                   "the page reading the pads")

    def press(self, index):
        """Button index held until the page has read it down, then let go until it has read it
        up."""
        for pressed in (True, False):
            self.set_and_wait_for_a_read(
                "window.testPad.buttons[arguments[0]].pressed = arguments[1]", index, pressed)

    def quick_press(self, index, milliseconds=QUICK_PRESS_MS):
        """Button index down for the milliseconds given of the page's own clock, whether the page
        reads the pads meanwhile or not; returns once it is up again."""
        self.js("const button = window.testPad.buttons[arguments[0]];"
                "button.pressed = true;"
                "setTimeout(() => button.pressed = false, arguments[1]);", index, milliseconds)
        wait_until(lambda: not self.js("return window.testPad.buttons[arguments[0]].pressed",
                                       index), "the button let go")

    def stick(self, x, y):
        self.set_and_wait_for_a_read(
            "window.testPad.axes[0] = arguments[0]; window.testPad.axes[1] = arguments[1]", x, y)

    def wait_past_the_watch(self):
        """Returns once the page's own clock has gone three times its watch for pads on."""
        end = self.js("return performance.now()") + 3 * PAD_WATCH_MS
        wait_until(lambda: self.js("return performance.now()") > end, "the watch's time to pass")

    def back_in_the_menu(self):
        wait_until(lambda: self.js("return window.testMenu"), "the menu")

    def test_buttons_and_stick_play_and_the_pad_comes_and_goes(self):
        self.before_load(CANVAS_WATCH + GAMEPAD_STUB + PAD_ASKS)
        self.load()
        self.press(0)  # A
        self.wait_for_game()
        start = self.lit_count()
        self.press(15)  # d-pad right
        self.wait_for_run(start, (8, 0), "the head going right")
        start = self.lit_count()
        self.stick(0.2, 0.3)  # inside the dead zone: nothing
        self.stick(0.1, 0.9)
        self.stick(0, 0)
        self.wait_for_run(start, (0, 8), "the head going down")
        self.press(9)  # start pauses
        self.wait_for_stillness()
        start = self.lit_count()
        self.press(14)  # d-pad left goes on
        self.wait_for_run(start, (-8, 0), "the head going left")
        self.press(1)  # B: the menu
        self.back_in_the_menu()
        # Pulled out, the page stops reading pads; plugged in again, it reads it anew.
        self.set_and_wait_for_a_read("window.testPadPlugged = false")
        self.js("window.testPadPlugged = true; dispatchEvent(new Event('gamepadconnected'))")
        self.press(0)
        self.wait_for_game()
        self.press(8)  # back: the menu
        self.back_in_the_menu()

    def test_quick_presses_count_in_the_menu_and_in_a_game(self):
        self.before_load(CANVAS_WATCH + GAMEPAD_STUB)
        self.load()
        self.quick_press(0)  # A
        self.wait_for_game()
        for index, step in ((15, (8, 0)), (13, (0, 8)), (14, (-8, 0)), (12, (0, -8))):
            start = self.lit_count()
            self.quick_press(index)
            self.wait_for_run(start, step, f"the head going {step} after a quick press")

    def test_a_pad_in_its_own_layout_steers_with_its_stick_and_no_button_acts(self):
        # Read as the standard layout, button 0 would start a game, 1 end it, 8 end the program.
        self.before_load(CANVAS_WATCH + GAMEPAD_STUB + UNMAPPED_PAD + PAD_ASKS)
        self.load()
        for index in range(17):
            self.press(index)
        ActionChains(self.browser).send_keys(Keys.F1).perform()
        self.wait_for_game()
        start = self.lit_count()
        self.stick(0.9, 0)
        self.stick(0, 0)
        self.wait_for_run(start, (8, 0), "the head going right by the stick")
        for index in range(17):
            self.press(index)
        start = self.lit_count()
        self.stick(0, 0.9)
        self.wait_for_run(start, (0, 8), "the head going down by the stick, the game going on")
        self.assertEqual(self.title(), GAME_CAPTION)

    def test_the_page_asks_for_pads_while_one_is_connected_or_somebody_is_at_it(self):
        self.before_load(CANVAS_WATCH + GAMEPAD_STUB + PAD_ASKS + PAD_WATCH)
        self.load()
        self.wait_past_the_watch()
        self.assertEqual(self.js("return window.testPadListeners"), 1)
        self.press(0)  # a pad that stays connected is read however long nobody touched the page
        self.wait_for_game()
        self.press(1)
        self.back_in_the_menu()
        self.js("window.testPadPlugged = false")
        wait_until(lambda: self.js("return window.testPadListeners === 0"),
                   "the page to stop asking once the pad went and nobody was there")
        reads = self.js("return window.testPadReads")
        self.js("window.testPadPlugged = true")
        self.quick_press(0, 150)
        self.assertEqual(self.js("return [window.testPadReads, window.testMenu]"), [reads, True])
        ActionChains(self.browser).send_keys(Keys.SPACE).perform()  # somebody is there again
        self.assertEqual(self.js("return window.testPadListeners"), 1)
        self.press(0)
        self.wait_for_game()
        self.press(1)
        self.back_in_the_menu()
        # B in the menu ends the program, and with it the page's reading: no read sees it let go.
        self.quick_press(1, 150)
        wait_until(self.browser.find_element(By.ID, "message").is_displayed, "the closing line")
        self.assertEqual(self.js("return window.testPadListeners"), 0)


class Embedded(BrowserCase):
    """The page in an iframe of a page from another origin (another port of the loopback)."""

    def test_keys_reach_the_game_after_one_click_and_a_line_says_so_before(self):
        self.before_load(CANVAS_WATCH + KEY_COUNTER)
        with tempfile.TemporaryDirectory() as host:
            with open(os.path.join(host, "index.html"), "w", encoding="utf-8") as page:
                page.write('<!doctype html><title>host</title><link rel="icon" href="data:,">'
                           "<p>Ein Spiel:</p>"
                           f'<iframe src="{self.url}" width="500" height="500"></iframe>\n')
            other = serve(host)
            try:
                self.browser.get(f"http://127.0.0.1:{other.server_port}/")
                self.browser.get_log("browser")
                frame = self.browser.find_element(By.TAG_NAME, "iframe")
                def in_frame(script):
                    return self.in_frame(frame, script)

                wait_until(lambda: in_frame("return window.testMenu"), "the menu in the frame")
                line = ("const line = document.getElementById('focus-line');"
                        "return [line.getClientRects().length > 0, line.textContent];")
                self.assertEqual(in_frame(line),
                                 [True, "Zum Spielen einmal auf das Spielfeld klicken."])
                # The browser has dispatched the key once the action returns: to the host page.
                ActionChains(self.browser).send_keys(Keys.F1).perform()
                self.assertEqual(in_frame("return window.testKeyPresses"), 0,
                                 "a key went through")
                title = "return document.querySelector('title').textContent"
                self.assertEqual(in_frame(title), "snake", "a key went through")
                ActionChains(self.browser).move_to_element(frame).click().perform()
                wait_until(lambda: not in_frame(line)[0], "the line gone after the click")
                ActionChains(self.browser).send_keys(Keys.F1).perform()
                wait_until(lambda: in_frame(title) == GAME_CAPTION, "a new game")
                wait_until(lambda: not in_frame("return window.testMenu"), "the game's board")
            finally:
                other.shutdown()
                other.server_close()


def main():
    _, argv = page_driver.command_line()
    unittest.main(argv=argv, verbosity=2)


if __name__ == "__main__":
    main()
