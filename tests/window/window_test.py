#!/usr/bin/env python3
"""The real program in a real X server: its window, the keyboard a manager gives it, the menu, a
game's first moves, and the ends it must come to by itself when the display or its window goes
away.

Usage: window_test.py --exe PATH/TO/snake [--launcher CMD] [--assets DIR] [unittest arguments]
"""

import os
import pathlib
import subprocess
import sys
import tempfile
import time
import unittest

from common.pictures import read_bmp, read_png
from common.screen import CELL, HEAD_START, SIZE, cell_at, grid_of_lit_cells, menu_cells
from common.waiting import TIMEOUT, wait_until
from harness import case
from harness.program import program_env
from harness.steering import HeadTracker
from harness.xserver import SCREEN, DisplayRelay, free_display_numbers, require_x_tools

try:
    from Xlib import Xatom
except ImportError:
    pass  # require_x_tools says so and skips

REPO = pathlib.Path(__file__).resolve().parent.parent.parent
LOST_DISPLAY = "snake: lost the connection to the display"
# The X server killed this long after the program started, evenly from 0 to 60 ms: before it
# connects, while SDL sets up, while the window opens, and once it shows.
KILL_AFTER_MS = [60 * i / 39 for i in range(40)]
KILL_TRIES_DEADLINE = 180.0
# Starts the program named by its one argument with no arguments at all, not even its name.
EXEC_WITHOUT_ARGUMENTS = """
import ctypes, os, sys
environment = [f"{name}={value}".encode() for name, value in os.environ.items()]
ctypes.CDLL(None, use_errno=True).execve(sys.argv[1].encode(), (ctypes.c_char_p * 1)(None),
                                         (ctypes.c_char_p * (len(environment) + 1))(*environment))
sys.exit(f"execve: {os.strerror(ctypes.get_errno())}")
"""


class NoDisplayTest(unittest.TestCase):
    def test_without_a_display_it_names_the_cause_and_ends_with_1(self):
        # Far above the numbers the other tests' servers take, so that none of them, started
        # meanwhile by a parallel test run, can come to listen there.
        number = next(free_display_numbers(first=6000))
        with tempfile.TemporaryDirectory() as runtime_dir:
            # A desktop whose X server is gone still has its runtime directory; a plain login
            # on a machine without any desktop has none. Libraries probing for other display
            # servers behave differently in the two.
            sessions = (("desktop session", runtime_dir), ("no session", None))
            for name, xdg_runtime_dir in sessions:
                with self.subTest(session=name):
                    env = program_env(f":{number}")
                    env.pop("XDG_RUNTIME_DIR", None)
                    if xdg_runtime_dir is not None:
                        env["XDG_RUNTIME_DIR"] = xdg_runtime_dir
                    try:
                        run = subprocess.run(case.TARGET.command(), env=env,
                                             stdin=subprocess.DEVNULL,
                                             capture_output=True, timeout=TIMEOUT)
                    except subprocess.TimeoutExpired:
                        self.fail("with no display the program did not end")
                    lines = run.stderr.decode(errors="replace").splitlines()
                    self.assertEqual(run.returncode, 1, lines)
                    self.assertEqual(len(lines), 1, lines)
                    self.assertIn("cannot open the window", lines[0])


class GoneFromUnderItTest(case.XProgramCase):
    """The display or the window taken away by someone else: the program ends by itself, never
    by a signal; a lost display is said in one line."""

    def fresh_server(self, window_manager=False):
        server = self.target.display_server(SCREEN, window_manager)
        self.addCleanup(server.close)
        return server

    def test_a_display_that_goes_away_ends_it_with_1_and_one_line(self):
        # Started without a standard error, the program must not let the display's connection
        # take its number: the line would go into the dead connection and end it by SIGPIPE. A
        # name given to it to break the line or colour the terminal is written escaped.
        evil = "evil\nsecond\x1b[31m"
        for stderr_closed, argv0, expected_lines in (
                (False, None, [LOST_DISPLAY]), (True, None, []),
                (False, evil, [r"evil\nsecond\x1b[31m: lost the connection to the display"])):
            with self.subTest(stderr_closed=stderr_closed, argv0=argv0):
                server = self.fresh_server()
                snake = self.start(server, stderr_closed=stderr_closed, argv0=argv0)
                if stderr_closed:
                    # Where a line to standard error can go nowhere else. While the window is being
                    # made, descriptor 2 is the scratch file that keeps the libraries' words off
                    # standard error, and the window shows before that ends; the menu is drawn
                    # only after it.
                    self.wait_for_menu_on_black(snake)
                    self.assertEqual(os.readlink(f"/proc/{snake.proc.pid}/fd/2"), "/dev/null")
                server.display.close()  # ours would break too
                server.display = None
                server.stop()
                self.assertEqual(self.assert_ends_by_itself(snake, (1,), quiet=stderr_closed),
                                 expected_lines)

    def test_a_server_killed_during_start_up_ends_it_with_1_and_one_line(self):
        deadline = time.monotonic() + KILL_TRIES_DEADLINE
        for delay_ms in KILL_AFTER_MS:
            with self.subTest(killed_after_ms=round(delay_ms, 1)):
                if time.monotonic() > deadline:
                    self.fail(f"the tries took longer than {KILL_TRIES_DEADLINE:.0f} s")
                server = self.fresh_server()
                server.display.close()
                server.display = None
                snake = self.launch(server)
                time.sleep(delay_ms / 1000)
                server.kill()
                self.assert_ends_by_itself(snake, (1,))

    def test_a_connection_that_breaks_as_it_writes_ends_it_with_1_and_one_line(self):
        # The server's end gone just after the program found the connection open: its next write
        # fails instead, and must not end it by SIGPIPE.
        server = self.fresh_server()
        relay = DisplayRelay(server)
        self.addCleanup(relay.close)
        snake = self.start(server, env={"DISPLAY": relay.name})
        self.wait_for_menu_on_black(snake)
        relay.stop_reading()
        snake.press("F1")  # comes through; the game's first picture is a write
        self.assertEqual(self.assert_ends_by_itself(snake, (1,)), [LOST_DISPLAY])

    def test_its_window_destroyed_by_another_program_ends_it_with_one_line(self):
        # What `xdotool windowclose` does: XDestroyWindow from another client.
        for state in ("menu", "game"):
            with self.subTest(state=state):
                snake = self.start()
                if state == "menu":
                    self.wait_for_menu_on_black(snake)
                else:
                    self.start_game(snake)
                snake.window.destroy()
                snake.d.sync()
                self.assert_ends_by_itself(snake, (0, 1))


    def test_its_window_destroyed_in_full_screen_ends_it_too(self):
        # SDL waits for the server to report a window unmapped before it destroys it, and a window
        # another client destroyed is never reported so. Full screen under openbox in each place
        # the game waits, openbox gone while the window is full screen, and a managed window.
        cases = (("full screen", "menu"), ("full screen", "game"), ("full screen", "pause"),
                 ("full screen, then the manager killed", "menu"), ("window", "game"))
        require_x_tools(window_manager=True)
        for screen, state in cases:
            with self.subTest(screen=screen, state=state):
                server = self.fresh_server(window_manager=True)
                snake = self.start(server)
                if state == "menu":
                    self.wait_for_menu_on_black(snake)
                else:
                    self.start_game(snake)
                if state == "pause":
                    # Not the Enter of Alt+Enter: typed straight after it, that one could be
                    # taken for the key's repeat.
                    snake.press("KP_Enter")
                if screen != "window":
                    snake.type(("Alt_L", "Return"))
                    wait_until(lambda: (snake.geometry() == (0, 0, *SCREEN), snake.geometry()),
                               what="the window full screen")
                if screen.endswith("killed"):
                    server.kill_window_manager()
                snake.window.destroy()
                snake.d.sync()
                self.assert_ends_by_itself(snake, (0, 1))


class MenuWindowTest(case.XProgramCase):
    def test_window_is_centred_fixed_in_size_and_shows_the_menu_under_its_name(self):
        snake = self.start()
        self.wait_for_centred(snake)
        self.assertEqual(snake.geometry()[2:], (SIZE, SIZE))
        hints = snake.window.get_wm_normal_hints()
        # Equal least and largest sizes are how X tells a window manager "no resizing".
        self.assertEqual((hints.min_width, hints.min_height, hints.max_width, hints.max_height),
                         (SIZE, SIZE, SIZE, SIZE))
        snake.wait_for_caption("snake")
        self.wait_for_menu_on_black(snake)

    def test_started_without_a_name_it_is_captioned_with_the_games(self):
        # exec -a '' gives it an empty name; execve with no arguments at all none (or, as newer
        # kernels make it, an empty one).
        if self.target.launcher:
            self.skipTest("the name is the launcher's to give")
        no_arguments = (sys.executable, "-c", EXEC_WITHOUT_ARGUMENTS)
        for name, how in (("empty name", {"argv0": ""}),
                          ("no arguments", {"launcher": no_arguments})):
            with self.subTest(name):
                snake = self.launch(**how)
                snake.wait_for_window()
                snake.wait_for_caption("snake")
                snake.press("Escape")
                self.assert_exits(snake, 0)

    def test_the_window_shows_the_games_icon_and_the_desktop_entry_names_its_class(self):
        snake = self.start()
        icons = window_icons(snake)
        icon_file = REPO / "packaging" / "icons" / "snake-48.bmp"
        width, height, pixels = read_bmp(icon_file.read_bytes())
        if self.target.launcher:
            # Wine hands the window manager the icons of the program's resources at the sizes
            # Windows works with, each one drawn at that size.
            self.assertTrue(icons, "the window has no _NET_WM_ICON")
            for (size, _), argb in icons.items():
                with self.subTest(size=size):
                    drawn = REPO / "packaging" / "icons" / f"snake-{size}.png"
                    self.assertTrue(drawn.exists(), f"an icon of {size} pixels, which we never drew")
                    self.assertEqual([p & 0xFFFFFF for p in argb], read_png(drawn.read_bytes())[2])
            return
        self.assertEqual({size: [p & 0xFFFFFF for p in argb] for size, argb in icons.items()},
                         {(width, height): pixels})
        self.assertTrue(all(p >> 24 == 0xFF for argb in icons.values() for p in argb),
                        "the icon is not opaque")
        # A dock ties the window to the desktop entry, and so to its name and icon, by the class.
        entry = (REPO / "packaging" / "snake.desktop").read_text()
        self.assertIn(f"StartupWMClass={snake.window.get_wm_class()[1]}\n", entry)

    def test_a_window_laid_over_it_and_taken_away_leaves_the_menu_whole(self):
        # The menu changes no pixel while it waits, so only the uncovered window's own redraw
        # can bring it back: X keeps whatever covered it there.
        snake = self.start()
        self.wait_for_menu_on_black(snake)
        x, y, width, height = snake.geometry()
        screen = snake.d.screen()
        cover = self.server.root.create_window(x, y, width, height, 0, screen.root_depth,
                                               background_pixel=screen.white_pixel,
                                               override_redirect=True)
        cover.map()
        snake.d.sync()
        cover.destroy()
        snake.d.sync()
        self.wait_for_menu_on_black(snake)


def window_icons(snake):
    """The window's _NET_WM_ICON as {(width, height): [0xAARRGGBB, ...]}."""
    prop = snake.window.get_full_property(snake.d.intern_atom("_NET_WM_ICON"), Xatom.CARDINAL)
    words = list(prop.value) if prop is not None else []
    icons = {}
    while len(words) >= 2:
        width, height = words[0], words[1]
        icons[(width, height)] = words[2:2 + width * height]
        words = words[2 + width * height:]
    return icons


class ManagedWindowTest(case.XProgramCase):
    WINDOW_MANAGER = True

    def test_the_manager_gives_the_new_window_the_keyboard(self):
        # Nothing here hands out the focus: F1 reaches the game only if the manager did.
        snake = self.start()
        wait_until(snake.has_keyboard, what="the keyboard focus on the game's window")
        self.start_game(snake)


class GameWindowTest(case.XProgramCase):
    def test_a_game_starts_moves_and_esc_returns_to_the_menu(self):
        snake = self.start()
        menu = menu_cells(self.wait_for_menu_on_black(snake))
        self.start_game(snake)

        snake.press("Up")

        def head_above_start():
            pixels = snake.pixels()
            x = HEAD_START[0]
            above = [y for y in range(HEAD_START[1] - CELL, -1, -CELL)
                     if cell_at(pixels, x, y) == self.head]
            return above, f"lit cells {grid_of_lit_cells(pixels)[:8]}"
        wait_until(head_above_start, what="the head to move up from its start")

        # The snake meets the top wall about three seconds after the first move; Esc comes now.
        self.escape_to_menu(snake, menu, "the menu lines over the game's last picture")
        snake.press("Escape")
        self.assert_exits(snake, 0)

    def test_the_top_wall_ends_the_game_quietly_and_the_menu_returns(self):
        # Straight up from the start the head meets the wall after 25 moves, about 3 s later.
        snake = self.start()
        menu = menu_cells(self.wait_for_menu_on_black(snake))
        self.start_game(snake)
        snake.press("Up")
        tracker = HeadTracker(self.head)

        def menu_back():
            pixels = snake.pixels()
            tracker.update(pixels)
            back = all(shape == menu[cell] for cell, shape in menu_cells(pixels).items())
            return back, f"head at {tracker.head}"
        wait_until(menu_back, what="the menu after the top wall, with no key pressed")
        self.assertEqual(tracker.head[0], HEAD_START[0])
        self.assertLessEqual(tracker.head[1], 3 * CELL, "the game ended far from the wall")
        snake.press("Escape")
        self.assert_exits(snake, 0)

    def test_an_arrow_typed_with_f1_leaves_the_start_picture_behind(self):
        # The arrow is queued behind F1, so the game's very first tick acts on it. The start cell
        # then never becomes the tail that a tick erases: its head picture stays, belonging to no
        # body, until the snake itself passes over it.
        snake = self.start()
        self.wait_for_menu_on_black(snake)
        snake.type("F1", "Up")
        up_three = HEAD_START[1] - 3 * CELL

        def head_three_cells_up():
            pixels = snake.pixels()
            moved = any(cell_at(pixels, HEAD_START[0], y) == self.head
                        for y in range(up_three, -1, -CELL))
            return (pixels if moved else None), f"lit cells {grid_of_lit_cells(pixels)[:8]}"
        pixels = wait_until(head_three_cells_up, what="the head to move three cells up")
        self.assertEqual(cell_at(pixels, *HEAD_START), self.head,
                         "the start cell lost the head picture it was drawn with")
        passed = cell_at(pixels, HEAD_START[0], HEAD_START[1] - CELL)
        self.assertTrue(not any(passed) or passed == self.food,
                        "the cell the head passed through first is not black")


if __name__ == "__main__":
    case.main()
