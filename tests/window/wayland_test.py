#!/usr/bin/env python3
"""The real program under a headless Wayland compositor of its own, through SDL's Wayland driver:
its window as the compositor sees it, the menu, full screen and back, and the ends it must come to
by itself when the compositor goes away. The cases that X and Wayland share run from the other
scripts with --wayland.

Usage: wayland_test.py --exe PATH/TO/snake [--assets DIR] [unittest arguments]
"""

import os
import select
import socket
import subprocess
import tempfile
import time
import unittest

from common.screen import (FRAME, GAME_CAPTION, SIZE, first_difference, full_screen,
                           menu_problems, picture_in_full_screen, stretched, unstretched)
from common.waiting import TIMEOUT, wait_until
from harness import case
from harness.program import Process
from harness.wayland import read_ppm

LOST_DISPLAY = "snake: lost the connection to the display"
# The compositor killed this long after the program started: every 2 ms over the first 40, where
# the program connects and SDL's video starts, then every 12 ms up to 400, while the renderer
# sets up, the window waits for its first configure, and once the menu shows.
KILL_AFTER_MS = [*range(0, 40, 2), *range(40, 400, 12)]
KILL_TRIES_DEADLINE = 240.0


class NoCompositorTest(unittest.TestCase):
    def test_without_a_compositor_it_names_the_wayland_display_and_ends_with_1(self):
        # The X display is not what SDL was told to use, set or not; none answers on this one.
        for name, x_display in (("no X display", None), ("an X display", ":65000")):
            with self.subTest(name), tempfile.TemporaryDirectory() as runtime_dir:
                # The sanitizers' settings kept, their suppressions among them.
                env = {key: value for key, value in os.environ.items()
                       if key.endswith("SAN_OPTIONS")}
                env.update(PATH=os.environ.get("PATH", "/usr/bin:/bin"), SDL_VIDEODRIVER="wayland",
                           XDG_RUNTIME_DIR=runtime_dir, WAYLAND_DISPLAY="wayland-0")
                if x_display:
                    env["DISPLAY"] = x_display
                try:
                    run = subprocess.run(case.TARGET.command(), env=env, stdin=subprocess.DEVNULL,
                                         capture_output=True, timeout=TIMEOUT)
                except subprocess.TimeoutExpired:
                    self.fail("with no compositor the program did not end")
                lines = run.stderr.decode(errors="replace").splitlines()
                self.assertEqual(run.returncode, 1, lines)
                self.assertEqual(lines, ["snake: cannot open the window: no Wayland compositor "
                                         'answers on display "wayland-0"'])


class VanishedCompositorTest(unittest.TestCase):
    def test_a_compositor_gone_while_sdl_waits_for_its_first_answer_ends_it_with_1(self):
        # It takes the program's connection and never answers, then goes from its address. SDL
        # waits for the first answer without end, so the program must notice the compositor gone.
        with tempfile.TemporaryDirectory() as runtime_dir:
            address = os.path.join(runtime_dir, "wayland-0")
            listener = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
            self.addCleanup(listener.close)
            listener.bind(address)
            listener.listen()
            # The sanitizers' settings kept, their suppressions among them.
            env = {key: value for key, value in os.environ.items() if key.endswith("SAN_OPTIONS")}
            env.update(PATH=os.environ.get("PATH", "/usr/bin:/bin"), SDL_VIDEODRIVER="wayland",
                       XDG_RUNTIME_DIR=runtime_dir, WAYLAND_DISPLAY="wayland-0")
            if "LD_LIBRARY_PATH" in os.environ:
                env["LD_LIBRARY_PATH"] = os.environ["LD_LIBRARY_PATH"]
            snake = Process(case.TARGET.command(), env)
            self.addCleanup(snake.kill)
            connections = []
            self.addCleanup(lambda: [c.close() for c in connections])

            def asked():
                # SDL's connection is the one that asks something; the program's own look at
                # the address before it asks nothing.
                ready = select.select(connections, [], [], 0)[0]
                return any(c.recv(1, socket.MSG_PEEK) for c in ready)
            deadline = time.monotonic() + TIMEOUT
            while not asked():
                if time.monotonic() > deadline:
                    self.fail("SDL asked the compositor nothing")
                if select.select([listener], [], [], 0.05)[0]:
                    connections.append(listener.accept()[0])
            listener.close()
            os.unlink(address)
            try:
                status = snake.exit_status()
            except subprocess.TimeoutExpired:
                self.fail(f"the program was still running {TIMEOUT:.0f} s later")
            self.assertEqual((status, snake.error_text().splitlines()), (1, [LOST_DISPLAY]))


class WaylandWindowTest(case.XProgramCase):
    def test_the_window_floats_at_its_size_under_its_name_and_shows_the_menu(self):
        snake = self.start()
        # A window of fixed size is laid over the tiles at that size instead of being stretched
        # into one; the compositor decides where.
        self.assertTrue(snake.floats())
        self.assertEqual(snake.geometry()[2:], (SIZE, SIZE))
        self.assertEqual(snake.app_id(), "snake")
        snake.wait_for_caption("snake")
        self.wait_for_menu_on_black(snake)


class OpeningTest(case.XProgramCase):
    """What mutter, which judges its clients in its log, says of the window as it opens: with
    libdecor's plugin, which draws the title bar there, and without one."""

    def test_mutter_finds_nothing_wrong_with_the_window_as_it_opens(self):
        if self.server.manager != "mutter":
            self.skipTest("mutter's own judgement")
        with tempfile.TemporaryDirectory() as no_plugins:
            os.chmod(no_plugins, 0o755)
            for name, env in (("libdecor's plugin", {}),
                              ("no plugin", {"LIBDECOR_PLUGIN_DIR": no_plugins})):
                with self.subTest(name):
                    snake = self.start(env=env)
                    complaints = [line for line in snake.log_since_start().splitlines()
                                  if "Invalid window geometry" in line]
                    self.assertEqual(complaints, [])
                    snake.press("Escape")
                    self.assert_exits(snake, 0)


class FullScreenTest(case.XProgramCase):
    def output_picture(self, snake):
        """The 400 x 400 pixels in the middle of the compositor's one output, and the row just
        above them, where the frame around a full-screen picture lies."""
        width, height = self.SCREEN
        left, top = (width - SIZE) // 2, (height - SIZE) // 2 - 1
        pixels = self.server.picture(left, top, SIZE, SIZE + 1)
        return pixels[:SIZE], pixels[SIZE:]

    def test_alt_enter_fills_the_output_and_brings_the_window_back(self):
        # The output is less than twice the picture high, so full screen shows it unscaled in
        # the middle, framed, on black.
        snake = self.start()
        self.wait_for_menu_on_black(snake)
        snake.type(("Alt_L", "Return"))

        def framed_menu():
            full_screen = snake.full_screen()
            frame, picture = self.output_picture(snake)
            problems = menu_problems(picture)
            return (full_screen and set(frame) == {FRAME} and not problems,
                    f"full screen {full_screen}, frame colours "
                    f"{sorted(map(hex, set(frame)))[:3]}, {problems[:2]}")
        wait_until(framed_menu, what="the menu in the middle of the full-screen output")
        snake.type(("Alt_L", "Return"))

        def windowed():
            geometry = snake.geometry()
            return (not snake.full_screen() and snake.floats() and
                    geometry[2:] == (SIZE, SIZE)), f"window at {geometry}"
        wait_until(windowed, what="the window at its own size again")
        self.wait_for_menu_on_black(snake)
        snake.press("Escape")
        self.assert_exits(snake, 0)


class CaptionInTheMargin:
    """Full screen on an output of SCREEN's size: the caption in the margin, the program's name
    in the menu and then a game's score and length, on the output as the compositor shows it."""

    def output(self):
        return read_ppm(self.server.run("grim", "-t", "ppm", "-").stdout)[2]

    def wait_for_output(self, picture_of, caption):
        """Waits until the output is the picture (picture_of the output) in full screen with the
        caption in its margin; returns that picture."""
        def check():
            seen = self.output()
            picture = picture_of(seen)
            wanted = full_screen(picture, *self.SCREEN, caption=caption).tolist()
            return (picture if seen == wanted else None), first_difference(seen, wanted,
                                                                           self.SCREEN[0])
        return wait_until(check, what=f"the full screen with {caption!r} in the margin")

    def test_the_margin_shows_the_caption_as_it_changes(self):
        snake = self.start()
        menu = self.wait_for_menu_on_black(snake)
        snake.type(("Alt_L", "Return"))
        self.wait_for_output(lambda _: menu, "snake")
        snake.press("F1")
        snake.wait_for_caption(GAME_CAPTION)

        # The snake stands still until an arrow, so its first picture is the one behind it.
        def game_start(output):
            picture = picture_in_full_screen(output, *self.SCREEN)
            return picture if not self.game_start_problems(picture) else menu
        self.wait_for_output(game_start, GAME_CAPTION)
        snake.close_button()
        self.assert_exits(snake, 0)


class CaptionAboveTest(CaptionInTheMargin, case.XProgramCase):
    SCREEN = (1920, 1080)


class CaptionBesideTest(CaptionInTheMargin, case.XProgramCase):
    SCREEN = (1280, 800)


class ScaledOutput:
    """An output of SCREEN's device pixels at SCALE: the window is 400 x 400 of the desktop's
    units, its picture stretched to whole device pixels, never smoothed; full screen scales it
    by the largest whole factor in device pixels, its caption in the margin."""

    def window_shot(self, snake):
        """The window's device pixels: (width, height, pixels)."""
        x, y, width, height = snake.geometry()
        done = self.server.run("grim", "-t", "ppm", "-g", f"{x},{y} {width}x{height}", "-")
        return read_ppm(done.stdout)

    def test_the_window_is_sharp_and_full_screen_counts_device_pixels(self):
        snake = self.start()
        side = round(SIZE * self.SCALE)

        def sharp_menu():
            width, height, pixels = self.window_shot(snake)
            if (width, height) != (side, side):
                return None, f"{width} x {height} device pixels"
            picture = unstretched(pixels, side)
            problems = menu_problems(picture)
            if problems:
                return None, "; ".join(problems[:4])
            return ((picture if pixels == stretched(picture, side) else None),
                    first_difference(pixels, stretched(picture, side), side))
        menu = wait_until(sharp_menu, what=f"the menu on {side} x {side} device pixels, sharp")
        snake.type(("Alt_L", "Return"))

        def scaled_menu():
            seen = read_ppm(self.server.run("grim", "-t", "ppm", "-").stdout)[2]
            wanted = full_screen(menu, *self.SCREEN, caption="snake").tolist()
            return seen == wanted, first_difference(seen, wanted, self.SCREEN[0])
        factor = min(self.SCREEN) // SIZE
        wait_until(scaled_menu, what=f"the menu scaled by {factor} in device pixels")
        snake.close_button()
        self.assert_exits(snake, 0)


class DoubleScaleTest(ScaledOutput, case.XProgramCase):
    # 800 x 600 of the desktop's units: the picture 1200 device pixels high, not 800.
    SCREEN, SCALE = (1600, 1200), 2


class LargeDoubleScaleTest(ScaledOutput, case.XProgramCase):
    # 2000 device pixels, not 1600.
    SCREEN, SCALE = (2560, 2048), 2


class ScaleAndAHalfTest(ScaledOutput, case.XProgramCase):
    # The window 600 device pixels wide, its pixels one or two wide; full screen by 2.
    SCREEN, SCALE = (1920, 1080), 1.5


class LostCompositorTest(case.XProgramCase):
    """The compositor gone from under the program: it ends by itself, never by a signal, with
    status 1 and one line (none when it has no standard error to write to)."""

    def fresh_compositor(self):
        compositor = self.target.display_server(self.SCREEN)
        self.addCleanup(compositor.close)
        return compositor

    def test_a_compositor_that_goes_away_ends_it_with_1_and_one_line(self):
        def killed(compositor):
            compositor.kill()

        def ended(compositor):
            compositor.stop()
        cases = (
            ("killed in the menu", "menu", killed, False),
            ("killed in a game", "game", killed, False),
            ("ended in the menu", "menu", ended, False),
            ("killed, no standard error", "menu", killed, True),
        )
        for name, state, end, stderr_closed in cases:
            with self.subTest(name):
                compositor = self.fresh_compositor()
                snake = self.start(compositor, stderr_closed=stderr_closed)
                if state == "menu":
                    self.wait_for_menu_on_black(snake)
                else:
                    self.start_game(snake)
                    snake.press("Up")
                end(compositor)
                lines = self.assert_ends_by_itself(snake, (1,), quiet=stderr_closed)
                self.assertEqual(lines, [] if stderr_closed else [LOST_DISPLAY])

    def test_a_compositor_gone_during_start_up_ends_it_with_1_and_one_line(self):
        # Killed as a crash would, or ended as at a logout, which takes a moment longer.
        deadline = time.monotonic() + KILL_TRIES_DEADLINE
        for i, delay_ms in enumerate(KILL_AFTER_MS):
            how = ("killed", "ended")[i % 2]
            with self.subTest(how=how, after_ms=delay_ms):
                if time.monotonic() > deadline:
                    self.fail(f"the tries took longer than {KILL_TRIES_DEADLINE:.0f} s")
                compositor = self.fresh_compositor()
                snake = self.launch(compositor)
                time.sleep(delay_ms / 1000)
                end = compositor.kill if how == "killed" else compositor.stop
                end()
                # Lost once the program had it, or not there when SDL looked: never blamed on X.
                lines = self.assert_ends_by_itself(snake, (1,))
                self.assertTrue(lines == [LOST_DISPLAY] or f'"{compositor.name}"' in lines[0],
                                lines)


if __name__ == "__main__":
    case.main(wayland=True)
