#!/usr/bin/env python3
"""Every way out of the real program: from the menu, a game, the pause and the "Game Over!" wait,
by Esc or by the window manager's close button, each ends with status 0 within a bounded wait and
says nothing on standard error, so that a sanitizer build's leak or race report fails the case.
(Esc right behind a flood of keys is rough_input_test.py's.)

Usage: shutdown_test.py --exe PATH/TO/snake [--launcher CMD] [--assets DIR] [unittest arguments]
"""

import time

from common.screen import GAME_CAPTION, HEAD_START, menu_cells
from common.waiting import wait_until
from harness import case
from harness.steering import HeadTracker, drive_to_game_over

# Time for a game to reach the Game Over wait: four meals and a turn into the body, and a few
# tries when a wall comes first.
GAME_OVER_DEADLINE = 120.0


class ShutdownTest(case.XProgramCase):
    # The close button is the manager's; it also hands the window the keyboard.
    WINDOW_MANAGER = True

    def in_menu(self, snake):
        return menu_cells(self.wait_for_menu_on_black(snake))

    def in_game(self, snake):
        menu = self.in_menu(snake)
        self.start_game(snake)
        return menu

    def back_from_a_game(self, snake):
        menu = self.in_game(snake)
        self.escape_to_menu(snake, menu)

    def paused(self, snake):
        """A moving game, then Enter; returns once the head has stood still for a while."""
        self.start_game(snake)
        snake.press("Up")
        tracker = HeadTracker(self.head)
        wait_until(lambda: (tracker.update(snake.pixels()) or tracker.moves, tracker.head),
                   what="the head to move")
        snake.press("Return")
        # A moving head moves every 120 ms; standing for ten times that is the pause.
        still_since = [time.monotonic()]

        def standing():
            if tracker.update(snake.pixels()):
                still_since[0] = time.monotonic()
            return time.monotonic() - still_since[0] > 1.2, f"head at {tracker.head}"
        wait_until(standing, what="the head to stop for the pause")
        self.assertGreater(tracker.head[1], 0, "the snake reached the wall instead")
        self.assertEqual(tracker.head[0], HEAD_START[0])

    def at_game_over(self, snake):
        menu = self.in_menu(snake)
        deadline = time.monotonic() + GAME_OVER_DEADLINE
        while True:
            snake.press("F1")
            snake.wait_for_caption(GAME_CAPTION)
            snake.wait_for_picture(self.game_start_problems, "the first picture of a game")
            if drive_to_game_over(snake, menu, self.head, self.food, deadline):
                return
            # A wall came first and the menu is back; the next F1 starts another try.

    def test_every_state_ends_with_0_and_nothing_on_standard_error(self):
        def escape(snake):
            snake.press("Escape")

        def close(snake):
            snake.close_button()
        cases = (
            ("Esc in the menu", self.in_menu, escape),
            ("close in the menu", self.in_menu, close),
            ("Esc in a game, Esc in the menu", self.back_from_a_game, escape),
            ("close in a game", self.in_game, close),
            ("close in the pause", self.paused, close),
            ("close at the Game Over wait", self.at_game_over, close),
        )
        for name, reach, leave in cases:
            with self.subTest(way_out=name):
                snake = self.start()
                reach(snake)
                leave(snake)
                self.assert_exits(snake, 0)
                self.assertEqual(snake.error_text(), "")


if __name__ == "__main__":
    case.main()
