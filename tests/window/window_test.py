#!/usr/bin/env python3
"""The real program in a real X server: its window, the menu, the keys and a game's first moves.

Usage: window_test.py --exe PATH/TO/snake [--assets DIR] [unittest arguments]
"""

import subprocess
import tempfile
import unittest

import harness
from harness import (CELL, HEAD_START, SCREEN_H, SCREEN_W, SIZE, TIMEOUT, Snake, XProgramCase,
                     XServer, cell_at, free_display_numbers, grid_of_lit_cells, menu_cells,
                     program_env, require_x_tools, wait_until)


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
                        run = subprocess.run([harness.EXE], env=env,
                                             stdin=subprocess.DEVNULL,
                                             capture_output=True, timeout=TIMEOUT)
                    except subprocess.TimeoutExpired:
                        self.fail("with no display the program did not end")
                    lines = run.stderr.decode(errors="replace").splitlines()
                    self.assertEqual(run.returncode, 1, lines)
                    self.assertEqual(len(lines), 1, lines)
                    self.assertIn("cannot open the window", lines[0])


class DisplayLostTest(unittest.TestCase):
    def test_a_display_that_goes_away_ends_it_with_1_and_one_line(self):
        require_x_tools()
        # Started without a standard error, the program must not let the display's connection
        # take its number: the line would go into the dead connection and end it by SIGPIPE.
        lost = "snake: lost the connection to the display"
        for stderr_closed, expected_lines in ((False, [lost]), (True, [])):
            with self.subTest(stderr_closed=stderr_closed):
                server = XServer()
                self.addCleanup(server.close)
                snake = Snake(server, stderr_closed=stderr_closed)
                self.addCleanup(snake.kill)
                snake.wait_for_window()
                server.display.close()  # ours would break too
                server.display = None
                server.stop()
                try:
                    code = snake.exit_status()
                except subprocess.TimeoutExpired:
                    self.fail("the program went on without its display")
                lines = snake.error_text().splitlines()
                self.assertEqual(code, 1, lines)
                self.assertEqual(lines, expected_lines)


class MenuWindowTest(XProgramCase):
    def test_window_shows_the_menu_and_both_ways_out_end_with_0(self):
        endings = (("Esc", lambda snake: snake.press("Escape")),
                   ("close button", lambda snake: snake.close_button()))
        for name, end in endings:
            with self.subTest(ending=name):
                snake = self.start()
                geometry = snake.window.get_geometry()
                self.assertEqual((geometry.width, geometry.height), (SIZE, SIZE))
                origin = snake.window.translate_coords(self.server.root, 0, 0)
                self.assertEqual((-origin.x, -origin.y),
                                 ((SCREEN_W - SIZE) // 2, (SCREEN_H - SIZE) // 2))
                hints = snake.window.get_wm_normal_hints()
                # Equal least and largest sizes are how X tells a window manager "no resizing".
                self.assertEqual((hints.min_width, hints.min_height, hints.max_width,
                                  hints.max_height), (SIZE, SIZE, SIZE, SIZE))
                snake.wait_for_caption("snake")
                self.wait_for_menu_on_black(snake)
                end(snake)
                self.assert_exits(snake, 0)

    def test_a_flood_of_keys_in_the_menu_still_lets_esc_through(self):
        snake = self.start()
        self.wait_for_menu_on_black(snake)
        snake.press("a", times=200)
        snake.press("Escape")
        self.assert_exits(snake, 0)


class GameWindowTest(XProgramCase):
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

    def test_an_arrow_typed_with_f1_leaves_the_start_picture_behind(self):
        # The arrow is queued behind F1, so the game's very first tick acts on it. The start cell
        # then never becomes the tail that a tick erases: its head picture stays, belonging to no
        # body, until the snake itself passes over it.
        snake = self.start()
        self.wait_for_menu_on_black(snake)
        snake.press("F1")
        snake.press("Up")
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

    def test_close_button_during_a_game_ends_with_0(self):
        snake = self.start()
        self.start_game(snake)
        snake.close_button()
        self.assert_exits(snake, 0)


if __name__ == "__main__":
    harness.main()
