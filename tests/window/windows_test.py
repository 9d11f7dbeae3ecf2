#!/usr/bin/env python3
"""What the Windows build must do besides the rest, under Wine: where the window cannot open, a
message box names the cause, as a program started from the desktop has no standard error to read;
the sprites are found beside the program in a folder whose name goes beyond ASCII, although
Windows reads narrow paths in its ANSI code page while SDL gives the program's folder in UTF-8;
and on a scaled display the window takes the display's whole factor in device pixels, sharp.

The other real-window scripts run against the Windows build too, with --launcher wine.

Usage: windows_test.py --exe PATH/TO/snake.exe --launcher wine [unittest arguments]
"""

import subprocess

from bad_sprites_test import Scratch
from common.screen import (SIZE, first_difference, full_screen, menu_cells, menu_problems,
                           stretched, unstretched)
from common.waiting import TIMEOUT, wait_until
from harness import case

UNSCALED_DPI = 96


def set_display_dpi(dpi):
    """Wine's DPI for its displays, as Windows' scale setting gives it (96 at 100 %, 192 at
    200 %), in the prefix that WINEPREFIX names; programs started afterwards see it."""
    subprocess.run(["wine", "reg", "add", r"HKCU\Control Panel\Desktop", "/v", "LogPixels", "/t",
                    "REG_DWORD", "/d", str(dpi), "/f"], check=True, capture_output=True,
                   timeout=TIMEOUT)


class MessageBoxTest(case.XProgramCase):
    WINDOW_MANAGER = True

    def test_a_window_that_cannot_open_shows_the_cause_in_a_box_and_ends_with_1(self):
        # SDL's own variable asks for a video driver the build does not have.
        snake = self.launch(env={"SDL_VIDEODRIVER": "none"})
        snake.wait_for_window()
        snake.wait_for_caption("snake")
        self.assertIsNone(snake.proc.poll(), "the program ended before the box was answered")

        # The box may take a moment after it shows before its button takes keys.
        def answered():
            if snake.proc.poll() is not None:
                return True, "closed"
            snake.press("Return")
            return False, "the box still open"
        wait_until(answered, what="the box to close on Enter")
        self.assert_exits(snake, 1)
        # The box shows the line that also goes to standard error, SDL's words for the cause in it.
        lines = snake.error_text().splitlines()
        self.assertEqual(len(lines), 1, lines)
        self.assertRegex(lines[0], r'^snake: cannot open the window: .*"none not available"$')


class FolderNameTest(case.XProgramCase):
    def test_the_sprites_are_found_in_a_folder_named_beyond_ascii(self):
        scratch = Scratch(self.target.exe, self.target.assets, prefix="snake-J\u00f6rg-")
        self.addCleanup(scratch.close)
        snake = self.start(exe=scratch.exe)
        menu = menu_cells(self.wait_for_menu_on_black(snake))
        self.start_game(snake)
        self.escape_to_menu(snake, menu)
        snake.press("Escape")
        self.assert_exits(snake, 0)


class ScaledDisplay:
    """A display at DPI: the window SIDE device pixels square, each pixel of the picture whole
    device pixels; full screen by the display's whole factor, and back to that window."""

    SCREEN = (1920, 1080)
    WINDOW_MANAGER = True

    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        set_display_dpi(cls.DPI)
        # Before the session ends, which the earlier cleanups do.
        cls.addClassCleanup(set_display_dpi, UNSCALED_DPI)

    def wait_for_sharp_menu(self, snake):
        def check():
            width, height = snake.geometry()[2:]
            if (width, height) != (self.SIDE, self.SIDE):
                return None, f"the window {width} x {height}"
            pixels = list(snake.image_words(0, 0, self.SIDE, self.SIDE))
            picture = unstretched(pixels, self.SIDE)
            problems = menu_problems(picture)
            if problems:
                return None, "; ".join(problems[:4])
            wanted = stretched(picture, self.SIDE)
            return (picture if pixels == wanted else None), first_difference(pixels, wanted,
                                                                             self.SIDE)
        return wait_until(check, what=f"the menu on {self.SIDE} x {self.SIDE} device pixels")

    def test_the_window_takes_the_whole_factor_and_so_does_full_screen(self):
        snake = self.start()
        menu = self.wait_for_sharp_menu(snake)
        snake.type(("Alt_L", "Return"))

        def scaled():
            seen = list(snake.image_words(0, 0, *self.SCREEN))
            wanted = full_screen(menu, *self.SCREEN, caption="snake").tolist()
            return seen == wanted, first_difference(seen, wanted, self.SCREEN[0])
        wait_until(scaled, what="the menu scaled by the screen's whole factor, 2")
        snake.type(("Alt_L", "Return"))
        self.wait_for_sharp_menu(snake)
        snake.press("Escape")
        self.assert_exits(snake, 0)


class DoubleScaleTest(ScaledDisplay, case.XProgramCase):
    # 200 %: as large as the desktop's other windows, each pixel 2 x 2.
    DPI, SIDE = 192, 2 * SIZE


class ScaleAndAHalfTest(ScaledDisplay, case.XProgramCase):
    # 150 %: the whole factor below, 1; smaller than the desktop's other windows, as sharp.
    DPI, SIDE = 144, SIZE


if __name__ == "__main__":
    case.main()
