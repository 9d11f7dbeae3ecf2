#!/usr/bin/env python3
"""Full screen in a real X server: Alt+Enter and the maximise request, on screens of several sizes.

Usage: fullscreen_test.py --exe PATH/TO/snake [--assets DIR] [unittest arguments]

No window manager runs, so the program has to place its full-screen window itself.
"""

import array
import os

import harness
from harness import (CELL, HEAD_START, SIZE, XProgramCase, cell_at, grid_of_lit_cells,
                     image_words, press_chord, read_bmp_sprite, require_x_tools, sized_x_server,
                     wait_until)

try:
    from Xlib import Xatom
except ImportError:
    pass  # require_x_tools says so and skips


def layout(screen_w, screen_h):
    """The factor and the top-left corner of the scaled picture on a full screen."""
    factor = min(screen_w // SIZE, screen_h // SIZE)
    return factor, (screen_w - SIZE * factor) // 2, (screen_h - SIZE * factor) // 2


def scaled_screen(picture, screen_w, screen_h):
    """The whole screen the 400 x 400 picture should make: scaled, centred, on black."""
    factor, left, top = layout(screen_w, screen_h)
    right = screen_w - left - SIZE * factor
    screen = array.array("I", bytes(4 * screen_w * top))
    for y in range(SIZE):
        line = array.array("I", bytes(4 * left))
        for pixel in picture[y * SIZE:(y + 1) * SIZE]:
            line.extend([pixel] * factor)
        line.extend(array.array("I", bytes(4 * right)))
        for _ in range(factor):
            screen.extend(line)
    screen.extend(array.array("I", bytes(4 * screen_w * (screen_h - top - SIZE * factor))))
    return screen


def first_difference(seen, wanted, width):
    for i, (a, b) in enumerate(zip(seen, wanted)):
        if a != b:
            return f"first difference at ({i % width}, {i // width}): {a:#08x}, not {b:#08x}"
    return None


class FullScreenCase(XProgramCase):
    """A program on an Xvfb of SCREEN's size; subclasses pick the size."""

    SCREEN = (1024, 768)

    @classmethod
    def setUpClass(cls):
        # XProgramCase's set-up with a server of another size.
        require_x_tools()
        cls.server = sized_x_server(*cls.SCREEN)
        cls.addClassCleanup(cls.server.close)
        cls.head = read_bmp_sprite(os.path.join(harness.ASSETS, "Schlange.bmp"))
        cls.food = read_bmp_sprite(os.path.join(harness.ASSETS, "Futter.bmp"))

    def wait_for_geometry(self, snake, x, y, width, height):
        def check():
            geometry = snake.window.get_geometry()
            origin = snake.window.translate_coords(self.server.root, 0, 0)
            seen = (-origin.x, -origin.y, geometry.width, geometry.height)
            return seen == (x, y, width, height), seen
        wait_until(check, what=f"the window at ({x}, {y}), {width} x {height}")

    def wait_for_full_screen(self, snake):
        self.wait_for_geometry(snake, 0, 0, *self.SCREEN)

    def wait_for_window(self, snake):
        screen_w, screen_h = self.SCREEN
        self.wait_for_geometry(snake, (screen_w - SIZE) // 2, (screen_h - SIZE) // 2, SIZE, SIZE)
        hints = snake.window.get_wm_normal_hints()
        self.assertEqual((hints.min_width, hints.min_height, hints.max_width, hints.max_height),
                         (SIZE, SIZE, SIZE, SIZE), "the window is resizable again")

    def wait_for_scaled(self, snake, picture):
        """Waits until the full screen shows the picture, scaled and centred on black."""
        wanted = scaled_screen(picture, *self.SCREEN)

        def check():
            seen = image_words(snake, 0, 0, *self.SCREEN)
            return seen == wanted, first_difference(seen, wanted, self.SCREEN[0])
        factor, left, top = layout(*self.SCREEN)
        wait_until(check, what=f"the picture scaled by {factor} at ({left}, {top}) on black")

    def wait_for_same_picture(self, snake, picture):
        snake.wait_for_picture(lambda pixels: [] if pixels == picture else
                               [first_difference(pixels, picture, SIZE)],
                               "the picture from before full screen")

    def full_screen_picture(self, snake):
        """The 400 x 400 picture behind the full screen: one pixel of each block."""
        factor, left, top = layout(*self.SCREEN)
        words = image_words(snake, left, top, SIZE * factor, SIZE * factor)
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
                press_chord(snake.d, ("Alt_L", there))
                self.wait_for_full_screen(snake)
                # Nothing on the screen changes meanwhile: only showing the whole picture anew
                # on the new surface can put it there.
                self.wait_for_scaled(snake, picture)
                press_chord(snake.d, ("Alt_R", back))
                self.wait_for_window(snake)
                self.wait_for_same_picture(snake, picture)
        snake.press("Escape")
        self.assert_exits(snake, 0)


class FactorOneTest(MenuInFullScreen, FullScreenCase):
    SCREEN = (1024, 768)


class FactorTwoTest(MenuInFullScreen, FullScreenCase):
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
        press_chord(snake.d, ("Alt_L", "Return"))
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
        press_chord(snake.d, ("Alt_L", "KP_Enter"))
        self.wait_for_window(snake)
        snake.close_button()
        self.assert_exits(snake, 0)

    def test_a_maximise_request_goes_to_full_screen(self):
        # What a window manager would do for its maximise button: mark the window maximised.
        snake = self.start()
        picture = self.wait_for_menu_on_black(snake)
        maximised = [snake.d.intern_atom(f"_NET_WM_STATE_MAXIMIZED_{way}")
                     for way in ("VERT", "HORZ")]
        snake.window.change_property(snake.d.intern_atom("_NET_WM_STATE"), Xatom.ATOM, 32,
                                     maximised)
        snake.d.sync()
        self.wait_for_full_screen(snake)
        self.wait_for_scaled(snake, picture)
        press_chord(snake.d, ("Alt_L", "Return"))
        self.wait_for_window(snake)
        self.wait_for_same_picture(snake, picture)
        snake.press("Escape")
        self.assert_exits(snake, 0)


class FactorThreeTest(MenuInFullScreen, FullScreenCase):
    # Black only left and right: the picture meets the top and the bottom.
    SCREEN = (1600, 1200)



if __name__ == "__main__":
    harness.main()
