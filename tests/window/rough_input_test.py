#!/usr/bin/env python3
"""The real program under rough typing: floods of a thousand keys in the menu and in a game, and
an arrow held down with auto-repeat. It keeps running, keeps its memory and answers the keys that
follow.

Usage: rough_input_test.py --exe PATH/TO/snake [--assets DIR] [unittest arguments]
"""

import os
import time

import harness
from harness import (Snake, X, XProgramCase, auto_repeat_on, display, flood, keycode_of,
                     menu_cells, resident_kib, sanitizer_in, thread_count, wait_until, xtest)
from steering import HeadTracker

FLOOD = 1000
# Keys that do nothing in the menu: arrows, Enter, letters, the keypad.
MENU_NOISE = ("a", "Up", "Down", "Left", "Right", "Return", "space", "Tab", "F2", "1", "KP_8")
# In a game they steer, pause and resume; F1 and Esc stay out so that the game goes on.
GAME_NOISE = ("Up", "Left", "Down", "Right", "Return", "z", "KP_4", "KP_6", "space")
ROUNDS = 3
# What a round may add for good after the first has warmed the program up: a few pages of the
# libraries' own buffers, not a copy of the keys.
SLACK_KIB = 512
HOLD_SECONDS = 5.0


def noise(keys, count):
    return [keys[i % len(keys)] for i in range(count)]


class QuietQuarantineSnake(Snake):
    """The program as usual, but an AddressSanitizer build hands freed memory back at once.

    Its quarantine otherwise holds on to up to 256 MiB of freed blocks, and resident memory then
    grows with every allocation made, whether or not anything is kept.
    """

    def __init__(self, server):
        options = os.environ.get("ASAN_OPTIONS", "")
        os.environ["ASAN_OPTIONS"] = ":".join(
            filter(None, [options, "quarantine_size_mb=0", "thread_local_quarantine_size_kb=0"]))
        try:
            super().__init__(server)
        finally:
            if options:
                os.environ["ASAN_OPTIONS"] = options
            else:
                del os.environ["ASAN_OPTIONS"]


class RoughInputTest(XProgramCase):
    def start_quiet(self):
        snake = QuietQuarantineSnake(self.server)
        self.addCleanup(snake.kill)
        snake.wait_for_window()
        return snake

    def alive(self, snake):
        self.assertIsNone(snake.proc.poll(), f"the program ended: {snake.error_text()!r}")

    def settle(self, snake):
        """Returns once every key typed so far has been read: the picture has changed at least
        four times since (two ticks, each of which may show its tail's erasing on its own), or
        has stood still long enough that the game must be paused or unsteered."""
        last = snake.pixels()
        changes = 0
        still_since = time.monotonic()

        def settled():
            nonlocal last, changes, still_since
            pixels = snake.pixels()
            if pixels != last:
                last, changes, still_since = pixels, changes + 1, time.monotonic()
            return (changes >= 4 or time.monotonic() - still_since > 1.2,
                    f"{changes} changes of the picture")
        wait_until(settled, what="the game to read the keys")


    def round_of_floods(self, snake, menu, first):
        flood(snake.d, noise(MENU_NOISE, FLOOD))
        self.alive(snake)
        if first:
            self.wait_for_menu_on_black(snake)
        else:
            self.wait_for_menu_as_before(snake, menu, "the menu still standing after the flood")
        snake.press("F1")
        snake.wait_for_caption(harness.GAME_CAPTION)
        snake.wait_for_picture(self.game_start_problems, "the first picture of a game")
        flood(snake.d, noise(GAME_NOISE, FLOOD))
        self.alive(snake)
        # A key typed while the flood is still being read would be dropped with it.
        self.settle(snake)
        self.escape_to_menu(snake, menu)

    def test_floods_of_keys_in_the_menu_and_in_a_game_keep_memory_and_esc_still_ends(self):
        snake = self.start_quiet()
        menu = menu_cells(self.wait_for_menu_on_black(snake))
        pid = snake.proc.pid
        at_start = resident_kib(pid), thread_count(pid)
        # The first round pays for what the first game and the first keys set up once.
        self.round_of_floods(snake, menu, first=True)
        warm = resident_kib(pid), thread_count(pid)
        for _ in range(ROUNDS):
            self.round_of_floods(snake, menu, first=False)
        end = resident_kib(pid), thread_count(pid)
        slack = SLACK_KIB * (2 if sanitizer_in(harness.EXE) else 1)
        print(f"\n  {2 * FLOOD * (ROUNDS + 1)} keys in floods; VmRSS {at_start[0]} KiB at start, "
              f"{warm[0]} KiB after the first round, {end[0]} KiB at the end; threads "
              f"{at_start[1]}, {warm[1]}, {end[1]}", flush=True)
        self.assertLessEqual(end[0] - warm[0], slack, "resident memory grew")
        self.assertEqual(end[1], warm[1], "the number of threads changed")
        snake.press("Escape")
        self.assert_exits(snake, 0)

    def test_an_arrow_held_with_auto_repeat_keeps_the_snake_going(self):
        if not auto_repeat_on(self.server.display):
            self.fail("the X server does not turn auto-repeat on")
        snake = self.start()
        menu = menu_cells(self.wait_for_menu_on_black(snake))
        self.start_game(snake)
        tracker = HeadTracker(self.head)

        def head_reaches(predicate, what):
            def check():
                self.alive(snake)
                tracker.update(snake.pixels())
                return predicate(), f"head at {tracker.head} heading {tracker.heading}"
            wait_until(check, what=what)

        # To the left edge first and down a cell, so that the held Right has the whole row:
        # 46 cells, five and a half seconds at the starting speed.
        snake.press("Left")
        head_reaches(lambda: tracker.head[0] <= 16, "the head to reach the left edge")
        snake.press("Down")
        head_reaches(lambda: tracker.heading == "Down", "the head to turn down")

        # A second connection listens to the keys the window gets, to count the repeats.
        listener = display.Display(self.server.name)
        self.addCleanup(listener.close)
        listener.create_resource_object("window", snake.window.id).change_attributes(
            event_mask=X.KeyPressMask)
        listener.sync()
        right = keycode_of(snake.d, "Right")
        moves_before, x_before = tracker.moves, tracker.head[0]
        xtest.fake_input(snake.d, X.KeyPress, right)
        snake.d.sync()
        held_until = time.monotonic() + HOLD_SECONDS
        longest_still, last_move = 0.0, time.monotonic()
        try:
            while time.monotonic() < held_until:
                self.alive(snake)
                if tracker.update(snake.pixels()):
                    last_move = time.monotonic()
                longest_still = max(longest_still, time.monotonic() - last_move)
        finally:
            xtest.fake_input(snake.d, X.KeyRelease, right)
            snake.d.sync()
        presses = 0
        while listener.pending_events():
            event = listener.next_event()
            presses += event.type == X.KeyPress and event.detail == right
        moves = tracker.moves - moves_before
        print(f"\n  held Right {HOLD_SECONDS:.0f} s: {presses} presses reached the window, the "
              f"head moved {moves} cells, from x = {x_before} to {tracker.head[0]}", flush=True)
        # The server repeats after 660 ms at 25 a second unless told otherwise.
        self.assertGreater(presses, 50, "the held key was not repeated")
        self.assertEqual(tracker.heading, "Right")
        self.assertGreater(moves, 25)
        self.assertLess(longest_still, 1.0, "the snake stopped while the key was held")
        self.escape_to_menu(snake, menu)
        snake.press("Escape")
        self.assert_exits(snake, 0)


if __name__ == "__main__":
    harness.main()
