#!/usr/bin/env python3
"""Every way out of the real program: from the menu, a game, the pause, the "Game Over!" wait and
after a flood of keys, each ends with status 0 within a bounded wait and says nothing on standard
error, so that a sanitizer build's leak or race report fails the case.

Usage: shutdown_test.py --exe PATH/TO/snake [--assets DIR] [unittest arguments]
"""

import time

import harness
from harness import HEAD_START, XProgramCase, flood, menu_cells, wait_until
from steering import HeadTracker, drive_to_game_over

# Keys that do nothing in the menu; a flood of them must leave Esc its say.
MENU_NOISE = ("a", "Up", "Down", "Left", "Right", "Return", "space", "Tab", "F2", "1", "KP_8")
# Time for a game to reach the Game Over wait: four meals and a turn into the body, and a few
# tries when a wall comes first.
GAME_OVER_DEADLINE = 120.0


class ShutdownTest(XProgramCase):
    def quit_from(self, snake, menu):
        """Esc from a game, then Esc in the menu once it stands over the game's picture."""
        self.escape_to_menu(snake, menu)
        snake.press("Escape")

    def escape_twice(self, snake):
        menu = self.in_menu(snake)
        self.start_game(snake)
        self.quit_from(snake, menu)

    def in_menu(self, snake):
        return menu_cells(self.wait_for_menu_on_black(snake))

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
            snake.wait_for_caption(harness.GAME_CAPTION)
            snake.wait_for_picture(self.game_start_problems, "the first picture of a game")
            if drive_to_game_over(snake, menu, self.head, self.food, deadline):
                return
            # A wall came first and the menu is back; the next F1 starts another try.

    def test_every_state_ends_with_0_and_nothing_on_standard_error(self):
        cases = (
            ("Esc in the menu", lambda s: (self.in_menu(s), s.press("Escape"))),
            ("close in the menu", lambda s: (self.in_menu(s), s.close_button())),
            ("Esc in a game, Esc in the menu", self.escape_twice),
            ("close in a game", lambda s: (self.start_game(s), s.close_button())),
            ("close in the pause", lambda s: (self.paused(s), s.close_button())),
            ("close at the Game Over wait", lambda s: (self.at_game_over(s), s.close_button())),
            ("Esc after a flood of keys in the menu",
             lambda s: (self.in_menu(s), flood(s.d, (MENU_NOISE * 91)[:1000]), s.press("Escape"))),
        )
        for name, end in cases:
            with self.subTest(way_out=name):
                snake = self.start()
                end(snake)
                self.assert_exits(snake, 0)
                self.assertEqual(snake.error_text(), "")


if __name__ == "__main__":
    harness.main()
