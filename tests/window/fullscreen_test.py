#!/usr/bin/env python3
"""Full screen in a real X server: Alt+Enter, a maximise, and the window manager leaving full
screen, under openbox on screens of several sizes; and a flood of Alt+Enter with no manager.

Usage: fullscreen_test.py --exe PATH/TO/snake [--launcher CMD] [--assets DIR] [unittest args]

On X, full screen is the window manager's job, so these run with one, as desktops do.
"""

import os

from common.screen import (CELL, FRAME, GAME_CAPTION, HEAD_START, SIZE, WHITE, cell_at,
                           first_difference, full_screen, full_screen_layout, grid_of_lit_cells,
                           menu_problems)
from common.waiting import wait_until
from harness import case
from harness.xserver import XServer

try:
    from Xlib import Xatom
except ImportError:
    pass  # require_x_tools says so and skips

ALT_ENTER_FLOOD = 200
# Quick, but each press apart enough from the last not to look like a held key's repeat.
ALT_ENTER_PACE_S = 0.005
WM_STATE_REMOVE = 0
WM_STATE_ADD = 1


class FullScreenCase(case.XProgramCase):
    """A program on an Xvfb of SCREEN's size with openbox; subclasses pick the size."""

    WINDOW_MANAGER = True

    def start(self, **kwargs):
        snake = super().start(**kwargs)
        # Full screen must give back the very place the manager gave the window.
        self.wait_for_centred(snake)
        self.windowed = snake.geometry()
        return snake

    def wait_for_geometry(self, snake, geometry):
        def check():
            seen = snake.geometry()
            return seen == geometry, seen
        wait_until(check, what=f"the window at ({geometry[0]}, {geometry[1]}), "
                               f"{geometry[2]} x {geometry[3]}")

    def wait_for_full_screen(self, snake):
        self.wait_for_geometry(snake, (0, 0, *self.SCREEN))

    def wait_for_window(self, snake):
        self.wait_for_geometry(snake, self.windowed)

        def fixed_in_size():
            hints = snake.window.get_wm_normal_hints()
            sizes = (hints.min_width, hints.min_height, hints.max_width, hints.max_height)
            return sizes == (SIZE, SIZE, SIZE, SIZE), f"least and largest sizes {sizes}"
        wait_until(fixed_in_size, what="the window to be fixed in size again")

    def program_caption(self):
        """The caption before the first game: the program's file name without its extension."""
        return os.path.splitext(os.path.basename(self.target.exe))[0]

    def wait_for_scaled(self, snake, picture, caption=None):
        """Waits until the full screen shows the picture, scaled and centred on black, with the
        caption (the program's name unless given) in the margin."""
        caption = self.program_caption() if caption is None else caption
        wanted = full_screen(picture, *self.SCREEN, self.shown(FRAME), caption, self.shown(WHITE))

        def check():
            seen = snake.image_words(0, 0, *self.SCREEN)
            return seen == wanted, first_difference(seen, wanted, self.SCREEN[0])
        factor, left, top = full_screen_layout(*self.SCREEN)
        wait_until(check, what=f"the picture scaled by {factor} at ({left}, {top}) on black, "
                               f"{caption!r} in the margin")

    def wait_for_same_picture(self, snake, picture):
        snake.wait_for_picture(lambda pixels: [] if pixels == picture else
                               [first_difference(pixels, picture, SIZE)],
                               "the picture from before full screen")

    def wait_for_scaled_full_screen(self, snake, picture, caption=None):
        self.wait_for_full_screen(snake)
        # Nothing on the screen changes meanwhile: only showing the whole picture anew on the new
        # surface can put it there.
        self.wait_for_scaled(snake, picture, caption)

    def wait_for_window_showing(self, snake, picture):
        self.wait_for_window(snake)
        self.wait_for_same_picture(snake, picture)

    def to_full_screen_and_back(self, snake, picture, there, back, caption=None):
        """Alt+Enter typed as there, the picture scaled; typed as back, the picture as before."""
        snake.type(there)
        self.wait_for_scaled_full_screen(snake, picture, caption)
        snake.type(back)
        self.wait_for_window_showing(snake, picture)

    def full_screen_picture(self, snake):
        """The 400 x 400 picture behind the full screen: one pixel of each block."""
        factor, left, top = full_screen_layout(*self.SCREEN)
        words = snake.image_words(left, top, SIZE * factor, SIZE * factor)
        picture = []
        for y in range(SIZE):
            start = y * factor * SIZE * factor
            picture.extend(words[start:start + SIZE * factor:factor])
        return picture


class MenuInFullScreen:
    """Alt+Enter with either Enter, there and back twice, on a menu that stands still."""

    def test_alt_enter_scales_the_picture_to_the_screen_and_back(self):
        snake = self.start()
        picture = self.wait_for_menu_on_black(snake)
        for there, back in (("Return", "KP_Enter"), ("KP_Enter", "Return")):
            with self.subTest(there=there, back=back):
                self.to_full_screen_and_back(snake, picture, ("Alt_L", there), ("Alt_R", back))
        snake.press("Escape")
        self.assert_exits(snake, 0)


class CaptionInTheMargin:
    """Where no title bar shows the caption, the margin does: the program's name in the menu,
    the score and the length once a game has set them, and nothing of it back in the window."""

    def test_the_margin_shows_the_caption_as_it_changes(self):
        snake = self.start()
        menu = self.wait_for_menu_on_black(snake)
        snake.type(("Alt_L", "Return"))
        self.wait_for_scaled_full_screen(snake, menu)
        snake.press("F1")
        snake.wait_for_caption(GAME_CAPTION)

        def game_start():
            pixels = self.full_screen_picture(snake)
            problems = self.game_start_problems(pixels)
            return (None if problems else pixels), "; ".join(problems)
        # The snake stands still until an arrow: the whole screen can be compared.
        picture = wait_until(game_start, what="the first picture of a game in full screen")
        self.wait_for_scaled(snake, picture, GAME_CAPTION)
        snake.type(("Alt_L", "Return"))
        self.wait_for_window_showing(snake, picture)
        snake.close_button()
        self.assert_exits(snake, 0)


class FactorOneTest(MenuInFullScreen, FullScreenCase):
    SCREEN = (1024, 768)


class FactorTwoTest(MenuInFullScreen, CaptionInTheMargin, FullScreenCase):
    # The caption goes above the picture, on one line.
    SCREEN = (1920, 1080)


    def test_alt_enter_in_a_game_queues_no_key(self):
        # An Enter in the queue would pause the game within one tick, and a pause lasts until the
        # next key: the head would move once more at most. So the snake, set moving before the
        # switch and left alone after it, must lead from three places once the screen is full.
        # (Between two ticks the cell it left still shows a head too; the leading one counts.)
        snake = self.start()
        self.start_game(snake)
        snake.press("Up")

        def head_column(pixels):
            return [y for y in range(0, SIZE, CELL) if cell_at(pixels, HEAD_START[0], y) ==
                    self.head]

        # The first tick must have taken the arrow: it and an Enter queued together would make
        # the tick drop the Enter.
        wait_until(lambda: (any(y < HEAD_START[1] for y in head_column(snake.pixels())),
                            "the head not yet above its start"),
                   what="the head to move up from its start")
        snake.type(("Alt_L", "Return"))
        self.wait_for_full_screen(snake)
        leading = set()

        def led_from_three_places():
            pixels = self.full_screen_picture(snake)
            heads = head_column(pixels)
            if heads:
                leading.add(min(heads))
            return len(leading) >= 3, (f"the head led from y {sorted(leading)}; lit cells "
                                       f"{grid_of_lit_cells(pixels)[:8]}")
        wait_until(led_from_three_places, what="the head to go on moving in full screen")
        snake.type(("Alt_L", "KP_Enter"))
        self.wait_for_window(snake)
        snake.close_button()
        self.assert_exits(snake, 0)

    def test_a_maximised_window_goes_to_full_screen(self):
        # openbox offers no maximising for a window of fixed size; other managers mark such a
        # window maximised all the same, and this is what they write.
        snake = self.start()
        picture = self.wait_for_menu_on_black(snake)
        maximised = [snake.d.intern_atom(f"_NET_WM_STATE_MAXIMIZED_{way}")
                     for way in ("VERT", "HORZ")]
        snake.window.change_property(snake.d.intern_atom("_NET_WM_STATE"), Xatom.ATOM, 32,
                                     maximised)
        snake.d.sync()
        self.wait_for_scaled_full_screen(snake, picture)
        snake.type(("Alt_L", "Return"))
        self.wait_for_window_showing(snake, picture)
        snake.press("Escape")
        self.assert_exits(snake, 0)

    def test_the_manager_taking_it_out_of_full_screen_gives_back_the_window(self):
        # A taskbar or a key binding of the manager's may end full screen without the game's
        # asking; the next Alt+Enter must then go to full screen again, not back.
        snake = self.start()
        picture = self.wait_for_menu_on_black(snake)
        snake.type(("Alt_L", "Return"))
        self.wait_for_scaled_full_screen(snake, picture)
        snake.ask_manager("_NET_WM_STATE", WM_STATE_REMOVE, "_NET_WM_STATE_FULLSCREEN", 0, 2)
        self.wait_for_window_showing(snake, picture)
        snake.type(("Alt_L", "Return"))
        self.wait_for_scaled_full_screen(snake, picture)
        snake.close_button()
        self.assert_exits(snake, 0)

    def test_the_managers_own_full_screen_is_the_games(self):
        # As wmctrl -b add,fullscreen asks for it: the manager alone would put the window of
        # fixed size at the corner as it is; the game makes it the scaled full screen, which
        # Alt+Enter leaves.
        snake = self.start()
        picture = self.wait_for_menu_on_black(snake)
        snake.ask_manager("_NET_WM_STATE", WM_STATE_ADD, "_NET_WM_STATE_FULLSCREEN", 0, 2)
        self.wait_for_scaled_full_screen(snake, picture)
        snake.type(("Alt_L", "Return"))
        self.wait_for_window_showing(snake, picture)
        snake.press("Escape")
        self.assert_exits(snake, 0)

    def test_with_the_manager_gone_alt_enter_returns_to_the_window(self):
        # The manager ended while the window was full screen leaves it display-sized; with no one
        # left to give it its size back, it takes it itself, centred as it opened.
        server = XServer(self.SCREEN, window_manager=True)
        self.addCleanup(server.close)
        snake = self.start(server=server)
        picture = self.wait_for_menu_on_black(snake)
        snake.type(("Alt_L", "Return"))
        self.wait_for_scaled_full_screen(snake, picture)
        server.kill_window_manager()
        snake.type(("Alt_L", "Return"))
        screen_w, screen_h = self.SCREEN
        self.wait_for_geometry(snake, ((screen_w - SIZE) // 2, (screen_h - SIZE) // 2, SIZE, SIZE))
        self.wait_for_same_picture(snake, picture)
        snake.close_button()
        self.assert_exits(snake, 0)


class HandheldTest(CaptionInTheMargin, FullScreenCase):
    # A handheld's screen, two pictures high: the caption goes beside the picture, on two lines.
    SCREEN = (1280, 800)


class FactorThreeTest(MenuInFullScreen, FullScreenCase):
    # Black only left and right: the picture meets the top and the bottom.
    SCREEN = (1600, 1200)


class WithoutManagerTest(FullScreenCase):
    """No window manager: the game need not go full screen, but must stay a working window."""

    WINDOW_MANAGER = False

    def shown_picture(self, snake):
        """The 400 x 400 picture as the window shows it, windowed or full screen; None while it
        is neither."""
        geometry = snake.geometry()
        if geometry == self.windowed:
            return snake.pixels()
        if geometry == (0, 0, *self.SCREEN):
            return self.full_screen_picture(snake)
        return None

    def wait_for_shown(self, snake, problems_of, what):
        def check():
            picture = self.shown_picture(snake)
            if picture is None:
                return None, f"the window at {snake.geometry()}"
            problems = problems_of(picture)
            return (None if problems else picture), "; ".join(map(str, problems[:6]))
        return wait_until(check, what=what)

    def test_a_flood_of_alt_enter_leaves_the_window_whole_and_answering(self):
        # The flood may end in either state: the game may go full screen without a manager or
        # not. Whichever it is must show the picture and answer keys and the close button within
        # the harness's usual generous deadlines, which a window that froze for many seconds
        # fails.
        snake = self.start()
        self.wait_for_menu_on_black(snake)
        snake.type(*[("Alt_L", "Return")] * ALT_ENTER_FLOOD, pace=ALT_ENTER_PACE_S)
        self.wait_for_shown(snake, menu_problems, f"the menu after {ALT_ENTER_FLOOD} Alt+Enter")
        snake.press("F1")
        snake.wait_for_caption(GAME_CAPTION)
        self.wait_for_shown(snake, self.game_start_problems, "the first picture of a game")
        snake.close_button()
        self.assert_exits(snake, 0)



class SixteenBitDisplayTest(FullScreenCase):
    """A display of 16 bits a pixel, as some remote and small ones have: the surface is of
    another format than the game's pixels, which are converted on their way to it."""

    SCREEN = (1920, 1080)
    DEPTH = 16

    def test_a_game_shows_in_the_displays_colours_in_the_window_and_in_full_screen(self):
        snake = self.start()
        # The head and the food in the display's own colours, at their cells.
        picture = self.start_game(snake)
        self.to_full_screen_and_back(snake, picture, ("Alt_L", "Return"), ("Alt_L", "Return"),
                                     GAME_CAPTION)
        snake.close_button()
        self.assert_exits(snake, 0)


if __name__ == "__main__":
    case.main()
