#!/usr/bin/env python3
"""The screen saver in a real X server: held off while the window is open, back once it closes.

Usage: screensaver_test.py --exe PATH/TO/snake [--launcher CMD] [--assets DIR] [unittest args]
"""

from common.waiting import wait_until
from harness import case

try:
    from Xlib.ext import screensaver
except ImportError:
    pass  # require_x_tools says so and skips

SAVER_AFTER_S = 1  # the shortest idle time X takes


class ScreenSaverTest(case.XProgramCase):
    def saver(self):
        info = screensaver.query_info(self.server.root)
        return info.state, info.idle

    def test_no_saver_while_the_window_is_open_and_one_after(self):
        d = self.server.display
        d.set_screen_saver(SAVER_AFTER_S, 0, 1, 0)  # no cycling, blank, no exposures
        d.sync()
        self.addCleanup(lambda: (d.set_screen_saver(0, 0, 1, 0), d.sync()))
        snake = self.start()
        self.wait_for_menu_on_black(snake)

        # The saver would have come long before the server has seen no input for three times
        # its timeout, even on a slow machine; until then it must not come at all.
        def long_idle_without_saver():
            state, idle_ms = self.saver()
            self.assertNotEqual(state, screensaver.StateOn,
                                f"the screen saver came after {idle_ms} ms with the window open")
            return idle_ms >= 3000 * SAVER_AFTER_S, f"{idle_ms} ms idle"
        wait_until(long_idle_without_saver, what="the server to be idle for three timeouts")

        snake.press("Escape")
        self.assert_exits(snake, 0)
        wait_until(lambda: (self.saver()[0] == screensaver.StateOn, self.saver()),
                   what="the screen saver once the window closed")


if __name__ == "__main__":
    case.main()
