#!/usr/bin/env python3
"""What the Windows build must do besides the rest, under Wine: where the window cannot open, a
message box names the cause, as a program started from the desktop has no standard error to read;
and the sprites are found beside the program in a folder whose name goes beyond ASCII, although
Windows reads narrow paths in its ANSI code page while SDL gives the program's folder in UTF-8.

The other real-window scripts run against the Windows build too, with --launcher wine.

Usage: windows_test.py --exe PATH/TO/snake.exe --launcher wine [unittest arguments]
"""

from bad_sprites_test import Scratch
from common.screen import menu_cells
from common.waiting import wait_until
from harness import case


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


if __name__ == "__main__":
    case.main()
