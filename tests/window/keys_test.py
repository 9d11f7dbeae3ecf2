#!/usr/bin/env python3
"""Which keys the game tells apart, end to end: typed on the X server's keyboard, read by the game.

Usage: keys_test.py --exe PATH/TO/snake [--launcher CMD] [--assets DIR] [unittest arguments]

In a game each case pauses a moving snake with Enter, then types its keys and, in the same write,
a probe arrow. The pause ends on the first key queued after it, and the next tick acts on that key
and drops the rest, so the snake's first move after the pause tells what the keys queued:
- the turn the keys name: they queued that arrow;
- on as before: they queued a key that is no arrow, or one the heading refuses;
- the probe's way: they queued nothing, and the probe ended the pause;
- no move at all: they queued Enter, which paused the game again (until the probe, typed again).
"""

import time

from common.waiting import wait_until
from harness import case
from harness.steering import REVERSE, HeadTracker

# A moving head moves every 120 ms; standing for this long is the pause.
STILL_S = 1.0
STEERED = "steered"
ON = "on as before"
NOTHING = "nothing queued"
PAUSED = "paused"

# (keys typed, NumLock, the way they would steer, what they did). The snake heads across that
# way before the pause, and the probe is the opposite way, so that a turn, going on and the
# probe's move all differ.
GAME_KEYS = (
    ("KP_8", False, "Up", STEERED),
    ("KP_2", False, "Down", STEERED),
    ("KP_4", False, "Left", STEERED),
    ("KP_6", False, "Right", STEERED),
    # With NumLock on the keypad types digits, which are just other keys.
    ("KP_8", True, "Up", ON),
    ("KP_2", True, "Down", ON),
    ("KP_4", True, "Left", ON),
    ("KP_6", True, "Right", ON),
    (("Shift_L", "Up"), False, "Up", STEERED),
    (("Shift_R", "Left"), False, "Left", STEERED),
    ("F10", False, None, NOTHING),
    ("Shift_L", False, None, NOTHING),
    ("Control_L", False, None, NOTHING),
    ("Alt_L", False, None, NOTHING),
    (("Alt_L", "a"), False, None, NOTHING),
    ("Return", False, None, PAUSED),
    ("KP_Enter", False, None, PAUSED),
)
ACROSS = {"Up": "Left", "Down": "Left", "Left": "Up", "Right": "Up", None: "Up"}
# Keys that would start a game if the menu took them for F1; Esc typed behind them ends the
# program only from the menu.
NOT_F1 = (("Shift_L", "F1"), ("Control_L", "F1"))


class KeyIdentityTest(case.XProgramCase):
    def paused_game(self, snake, heading):
        """A new game, its snake moved a cell towards the heading and paused with Enter."""
        self.start_game(snake)
        tracker = HeadTracker(self.head)
        snake.press(heading)
        self.follow(snake, tracker, lambda: tracker.heading == heading,
                    f"the head to move {heading}")
        snake.press("Return")
        self.stand_still(snake, tracker, "the head to stop for the pause")
        return tracker

    def follow(self, snake, tracker, predicate, what):
        def check():
            tracker.update(snake.pixels())
            return predicate(), f"head at {tracker.head} heading {tracker.heading}"
        wait_until(check, what=what)

    def stand_still(self, snake, tracker, what):
        since = [time.monotonic()]

        def standing():
            if tracker.update(snake.pixels()):
                since[0] = time.monotonic()
            return time.monotonic() - since[0] > STILL_S, f"head at {tracker.head}"
        wait_until(standing, what=what)

    def first_move(self, snake, tracker):
        moves = tracker.moves
        self.follow(snake, tracker, lambda: tracker.moves > moves, "the head to move")
        return tracker.heading

    def test_keys_in_a_game_steer_pause_or_queue_nothing_as_they_should(self):
        self.addCleanup(self.server.set_num_lock, False)
        for keys, num_lock, way, done in GAME_KEYS:
            with self.subTest(keys=keys, num_lock=num_lock):
                if num_lock and self.target.wayland:
                    self.skipTest("SDL 2.26 under Wayland takes a NumLock locked before its "
                                  "window opened for one that is off")
                # NumLock as the player left it before starting the game; a program of its own
                # for each case, so that one case's failure leaves the next its usual start.
                self.server.set_num_lock(num_lock)
                snake = self.start()
                heading = ACROSS[way]
                probe = REVERSE[way] if way else ACROSS[heading]
                tracker = self.paused_game(snake, heading)
                snake.type(keys, probe)
                if done == PAUSED:
                    self.stand_still(snake, tracker, "the pause to go on")
                    snake.press(probe)
                wanted = {STEERED: way, ON: heading, NOTHING: probe, PAUSED: probe}[done]
                self.assertEqual(self.first_move(snake, tracker), wanted,
                                 f"heading {heading} before the pause, probe {probe}")
                snake.kill()

    def test_f1_with_shift_or_ctrl_starts_no_game(self):
        for keys in NOT_F1:
            with self.subTest(keys=keys):
                snake = self.start()
                self.wait_for_menu_on_black(snake)
                snake.type(keys, "Escape")
                self.assert_exits(snake, 0)


if __name__ == "__main__":
    case.main()
