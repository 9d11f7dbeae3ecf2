#!/usr/bin/env python3
"""The real program under rough typing: floods of a thousand keys in the menu and in a game, and
an arrow held down with auto-repeat. It keeps running, keeps its memory and answers the keys that
follow.

Usage: rough_input_test.py --exe PATH/TO/snake [--launcher CMD] [--assets DIR] [unittest args]
"""

import os
import time

from common.procfs import resident_kib, sanitizer_in, thread_count
from common.screen import GAME_CAPTION, menu_cells
from common.waiting import wait_until
from harness import case
from harness.steering import HeadTracker

try:
    from Xlib import X, display
except ImportError:
    pass  # require_x_tools says so and skips

FLOOD = 1000
# What each flood types, and the key that comes straight behind it. In the menu every key is
# read as it comes and the queue drops the oldest, so the one behind the flood must act. In a game
# a tick acts on one key and drops the rest, so Esc follows only once the game has read the flood.
FLOODS = {
    # Keys that do nothing in the menu: arrows, Enter, letters, the keypad.
    "menu": ("a", "Up", "Down", "Left", "Right", "Return", "space", "Tab", "F2", "1", "KP_8"),
    # In a game they steer, pause and resume; F1 and Esc stay out so that the game goes on.
    "game": ("Up", "Left", "Down", "Right", "Return", "z", "KP_4", "KP_6", "space"),
}
ROUNDS = 3
# What a round may add for good after the first has warmed the program up: a few pages of the
# libraries' own buffers, not a copy of the keys.
SLACK_KIB = 512
WAYLAND_RENDERER_SLACK_KIB = 1536
HOLD_SECONDS = 5.0
# The server starts repeating a held key after 660 ms.
REPEAT_DELAY_S = 0.66


def flood_of(where):
    keys = FLOODS[where]
    return [keys[i % len(keys)] for i in range(FLOOD)]


class RoughInputTest(case.XProgramCase):
    def start_quiet(self):
        # An AddressSanitizer build hands freed memory back at once: its quarantine otherwise
        # holds on to up to 256 MiB of freed blocks, and resident memory then grows with every
        # allocation made, whether or not anything is kept.
        options = os.environ.get("ASAN_OPTIONS", "")
        quiet = ":".join(filter(None, [options, "quarantine_size_mb=0",
                                       "thread_local_quarantine_size_kb=0"]))
        return self.start(env={"ASAN_OPTIONS": quiet})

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

    def round_of_floods(self, snake, menu):
        snake.type(*flood_of("menu"), "F1")
        self.alive(snake)
        snake.wait_for_caption(GAME_CAPTION)
        snake.wait_for_picture(self.game_start_problems, "the first picture of a game")
        snake.type(*flood_of("game"))
        self.alive(snake)
        # A key typed while the flood is still being read would be dropped with it.
        self.settle(snake)
        self.escape_to_menu(snake, menu)

    def test_floods_of_keys_keep_memory_and_the_keys_behind_them_act(self):
        snake = self.start_quiet()
        menu = menu_cells(self.wait_for_menu_on_black(snake))
        pid = snake.proc.pid
        at_start = resident_kib(pid), thread_count(pid)
        # The first round pays for what the first game and the first keys set up once.
        self.round_of_floods(snake, menu)
        warm = resident_kib(pid), thread_count(pid)
        for _ in range(ROUNDS):
            self.round_of_floods(snake, menu)
        end = resident_kib(pid), thread_count(pid)
        slack = SLACK_KIB * (2 if sanitizer_in(self.target.exe) else 1)
        if self.target.wayland:
            # Mesa's software OpenGL, which draws the window there, may still be compiling and
            # caching what a later picture needs in the second round: up to 1 MiB once, then
            # nothing over ten rounds.
            slack += WAYLAND_RENDERER_SLACK_KIB
        print(f"\n  {2 * FLOOD * (ROUNDS + 1)} keys in floods; VmRSS {at_start[0]} KiB at start, "
              f"{warm[0]} KiB after the first round, {end[0]} KiB at the end; threads "
              f"{at_start[1]}, {warm[1]}, {end[1]}", flush=True)
        # Under a sanitizer, Mesa's allocations there go through the sanitizer's allocator, which
        # keeps what is freed: the figure then says nothing of the game.
        if not (self.target.wayland and sanitizer_in(self.target.exe)):
            self.assertLessEqual(end[0] - warm[0], slack, "resident memory grew")
        self.assertEqual(end[1], warm[1], "the number of threads changed")
        snake.type(*flood_of("menu"), "Escape")
        self.assert_exits(snake, 0)
        self.assertEqual(snake.error_text(), "")

    def moving(self, snake, direction="Up"):
        """A game whose head has moved in the direction; returns the tracker following it."""
        self.start_game(snake)
        tracker = HeadTracker(self.head)
        snake.press(direction)
        self.follow(snake, tracker, lambda: tracker.heading == direction,
                    f"the head to move {direction}")
        return tracker

    def follow(self, snake, tracker, predicate, what, timeout=None):
        def check():
            self.alive(snake)
            tracker.update(snake.pixels())
            return predicate(), f"head at {tracker.head} heading {tracker.heading}"
        return wait_until(check, what=what, **({"timeout": timeout} if timeout else {}))

    def test_an_arrow_held_with_auto_repeat_keeps_the_snake_going(self):
        if not self.turn_auto_repeat_on():
            self.fail("the X server does not turn auto-repeat on")
        snake = self.start()
        menu = menu_cells(self.wait_for_menu_on_black(snake))
        # To the left edge first and down a cell, so that the held Right has the whole row:
        # 46 cells, five and a half seconds at the starting speed.
        tracker = self.moving(snake, "Left")
        self.follow(snake, tracker, lambda: tracker.head[0] <= 16, "the head to reach the edge")
        snake.press("Down")
        self.follow(snake, tracker, lambda: tracker.heading == "Down", "the head to turn down")

        # A second connection listens to the keys the window gets, to count the repeats.
        listener = display.Display(self.server.name)
        self.addCleanup(listener.close)
        listener.create_resource_object("window", snake.window.id).change_attributes(
            event_mask=X.KeyPressMask)
        listener.sync()
        right = snake.keycode("Right")
        moves_before, x_before = tracker.moves, tracker.head[0]
        held_until = time.monotonic() + HOLD_SECONDS
        longest_still, last_move = 0.0, time.monotonic()
        with snake.held("Right"):
            while time.monotonic() < held_until:
                self.alive(snake)
                if tracker.update(snake.pixels()):
                    last_move = time.monotonic()
                longest_still = max(longest_still, time.monotonic() - last_move)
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

    def test_the_repeats_of_a_held_arrow_end_a_pause_its_first_press_could_not(self):
        # Enter and the arrow's first press reach the game within one tick: the tick acts on
        # Enter and drops the press, and the pause then waits for a key queued after it. Only the
        # server's repeats of the arrow still held can end it and turn the snake; a window that
        # queued a held key once would leave the game paused.
        if not self.turn_auto_repeat_on():
            self.fail("the X server does not turn auto-repeat on")
        snake = self.start()
        tracker = self.moving(snake, "Up")
        with snake.held("Left", typed_first=("Return",)):
            held_at = time.monotonic()
            self.follow(snake, tracker, lambda: tracker.heading == "Left",
                        "the repeated Left to end the pause and turn the snake",
                        timeout=REPEAT_DELAY_S + 10)
            turned_after = time.monotonic() - held_at
            turned_at = tracker.moves
            self.follow(snake, tracker, lambda: tracker.moves >= turned_at + 2,
                        "the snake to go on to the left")
        print(f"\n  the held Left turned the paused snake {turned_after:.2f} s after it went down",
              flush=True)
        self.assertGreater(turned_after, REPEAT_DELAY_S / 2,
                           "the first press acted, so the pause began after it")


if __name__ == "__main__":
    case.main()
