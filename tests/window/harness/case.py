"""The base of the real-window test scripts and their command line.

A script defines XProgramCase subclasses and ends with case.main(), which takes
--exe PATH [--launcher CMD] [--assets DIR] [--wayland] before the unittest arguments. --launcher
is put in front of the program, split like a shell would: --launcher wine runs snake.exe under
Wine. --wayland runs the cases under a headless Wayland compositor instead of an X server.
The scripts find this package beside them, and tools/common through PYTHONPATH=tools, which
ctest sets for them.
"""

import argparse
import os
import shlex
import subprocess
import sys
import unittest
from dataclasses import dataclass

from common.pictures import as_on_16_bits, read_sprite
from common.screen import GAME_CAPTION, SIZE, game_start_problems, menu_cells, menu_problems
from common.waiting import TIMEOUT, wait_until

from .desktops import DESKTOP_WAYLAND_PROGRAMS, DESKTOPS, XwaylandServer, require_desktop
from .program import Snake, auto_repeat_on
from .wayland import Compositor, WaylandSnake, require_wayland_tools
from .xserver import SCREEN, XServer, require_x_tools


@dataclass
class Target:
    """The program under test: how to start it, where its sprite files are, whether its
    window is a Wayland one, and the desktop it runs in (a key of desktops.DESKTOPS), if any."""
    exe: str = ""
    launcher: tuple = ()
    assets: str = ""
    wayland: bool = False
    home: str = ""

    def start(self, server, exe=None, **options):
        """The program on the server; options go to Program (env, stderr_closed, argv0, and a
        launcher of the test's own)."""
        options.setdefault("launcher", self.launcher)
        kind = WaylandSnake if self.wayland else Snake
        if self.home and self.wayland:
            kind = DESKTOP_WAYLAND_PROGRAMS[self.home]
        return kind(server, exe or self.exe, **options)

    def display_server(self, size=SCREEN, window_manager=False, depth=24, scale=1):
        """An X server as asked, or under --wayland a compositor of that size and scale, which
        is also the window manager; in a desktop home, that desktop's compositor, whose Xwayland
        is the X server."""
        if self.home:
            if scale != 1:
                raise AssertionError("the desktops here are tested at a scale of 1 only")
            require_x_tools()
            require_desktop(self.home)
            if self.wayland:
                return DESKTOPS[self.home](size)
            return XwaylandServer(self.home, size)
        if self.wayland:
            require_wayland_tools()
            return Compositor(size, scale)
        if scale != 1:
            raise AssertionError("the X servers here have no scale")
        require_x_tools(window_manager)
        return XServer(size, window_manager, depth=depth)

    def runs_as_root(self):
        """Whether the program runs as root: when we do, except under Wayland, where it runs as
        its compositor's user, who is never root."""
        return os.geteuid() == 0 and not self.wayland

    def command(self):
        return [*self.launcher, self.exe]

    def under_wine(self):
        return bool(self.launcher) and os.path.basename(self.launcher[0]) == "wine"

    def end_session(self):
        """Ends what the launcher keeps running between programs: a Wine session keeps the
        screen size of the first X server it met, so each test server needs a session of its
        own."""
        if self.under_wine():
            subprocess.run(["wineserver", "--kill"], check=False)
            subprocess.run(["wineserver", "--wait"], check=False)


TARGET = Target()


class XProgramCase(unittest.TestCase):
    """Tests of the program on one X server for the class: SCREEN sized, DEPTH bits a pixel, with
    a window manager when WINDOW_MANAGER says so; or on one Wayland compositor under --wayland,
    its output at SCALE."""

    SCREEN = SCREEN
    SCALE = 1
    DEPTH = 24
    WINDOW_MANAGER = False

    @classmethod
    def shown(cls, color):
        """The 0xRRGGBB colour this class's display shows for color."""
        return as_on_16_bits(color) if cls.DEPTH == 16 else color

    @classmethod
    def setUpClass(cls):
        cls.target = TARGET
        cls.server = cls.target.display_server(cls.SCREEN, cls.WINDOW_MANAGER, cls.DEPTH,
                                               cls.SCALE)
        # Runs even when the rest of the set-up fails, unlike tearDownClass.
        cls.addClassCleanup(cls.server.close)
        # Cleanups run last first: the session ends while its server is still there.
        cls.addClassCleanup(cls.target.end_session)
        cls.head = read_sprite(os.path.join(cls.target.assets, "Schlange.bmp"))
        cls.food = read_sprite(os.path.join(cls.target.assets, "Futter.bmp"))
        # As the display shows them.
        cls.head = tuple(map(cls.shown, cls.head))
        cls.food = tuple(map(cls.shown, cls.food))
        # A sprite with no lit pixel could not be told from the board it lies on.
        for name, sprite in (("head", cls.head), ("food", cls.food)):
            if not any(sprite):
                raise RuntimeError(f"the {name} sprite is all black")

    def setUp(self):
        # A run may leave out cases by name (class.method), each for a reason it prints itself.
        left_out = os.environ.get("SNAKE_LEAVE_OUT", "").split()
        if any(self.id().endswith("." + name) for name in left_out):
            self.skipTest("left out of this run by SNAKE_LEAVE_OUT")

    def turn_auto_repeat_on(self):
        """Whether held keys repeat now: the X server is told to repeat them; under Wayland the
        program repeats them itself, at the rate the compositor gives, which sway always does."""
        return self.target.wayland or auto_repeat_on(self.server.display)

    def launch(self, server=None, exe=None, **options):
        """The program started, not yet waited for; killed at the end of the test."""
        snake = self.target.start(server or self.server, exe, **options)
        self.addCleanup(snake.kill)
        return snake

    def start(self, server=None, exe=None, **options):
        snake = self.launch(server, exe, **options)
        snake.wait_for_window()
        return snake

    def wait_for_centred(self, snake):
        """Waits until the window is centred on the screen, where the program asks for it; a
        manager may place it there only a moment after showing it. X's managers centre the
        window's outside, title bar included; under Wine, Windows' frame is the manager's own
        and the inside is what is centred."""
        screen_w, screen_h = self.SCREEN
        centred = ((screen_w - SIZE) // 2, (screen_h - SIZE) // 2)
        corner = ((lambda: snake.geometry()[:2]) if self.target.under_wine()
                  else snake.outer_corner)
        wait_until(lambda: (tuple(corner()) == centred, corner()),
                   what=f"the window's corner at {centred}")

    def assert_exits(self, snake, status):
        try:
            code = snake.exit_status()
        except subprocess.TimeoutExpired:
            self.fail(f"the program was still running {TIMEOUT:.0f} s later")
        self.assertEqual(code, status, snake.error_text())

    def assert_ends_by_itself(self, snake, statuses, timeout=TIMEOUT, quiet=False):
        """The program ends by itself, never by a signal, with one of the statuses: 0 quietly,
        as after a close, or 1 with one line on standard error that says why (none when quiet:
        it had no standard error). Returns the lines."""
        try:
            code = snake.exit_status(timeout)
        except subprocess.TimeoutExpired:
            self.fail(f"the program was still running {timeout:.0f} s later")
        lines = snake.error_text().splitlines()
        if code < 0:
            self.fail(f"the program ended by signal {-code}: {lines}")
        self.assertIn(code, statuses, lines)
        self.assertEqual(len(lines), 0 if code == 0 or quiet else 1, lines)
        return lines

    def wait_for_menu_on_black(self, snake):
        return snake.wait_for_picture(menu_problems, "the menu on a black screen")

    def wait_for_menu_as_before(self, snake, menu, what):
        """The menu's lines as first shown (menu_cells of that picture), over whatever is there."""
        snake.wait_for_picture(
            lambda pixels: [cell for cell, shape in menu_cells(pixels).items()
                            if shape != menu[cell]],
            what)

    def escape_to_menu(self, snake, menu, what="the menu after Esc"):
        """Esc in a game, then the menu's lines standing over its picture."""
        snake.press("Escape")
        self.wait_for_menu_as_before(snake, menu, what)

    def game_start_problems(self, pixels, head=None):
        """Head (ours, unless given) at its start, food on an item cell, all else black."""
        return game_start_problems(pixels, self.head if head is None else head, self.food)

    def start_game(self, snake, head=None):
        """F1 in the menu on black, then the game's first picture, which it returns."""
        self.wait_for_menu_on_black(snake)
        snake.press("F1")
        snake.wait_for_caption(GAME_CAPTION)
        return snake.wait_for_picture(lambda pixels: self.game_start_problems(pixels, head),
                                      "the first picture of a game")


def main(wayland=False):
    """Takes the program from the command line and runs the calling script's tests, under
    Wayland when the script or its command line asks for it."""
    parser = argparse.ArgumentParser(add_help=False)
    parser.add_argument("--exe", required=True, help="the snake executable")
    parser.add_argument("--launcher", default="", help="a command to start it with, e.g. wine")
    parser.add_argument("--assets", help="where the sprite files are; default: the ones beside "
                                         "the executable, which the game reads")
    parser.add_argument("--wayland", action="store_true",
                        help="under a headless Wayland compositor instead of an X server")
    parser.add_argument("--home", choices=sorted(DESKTOPS), default="",
                        help="in a desktop's headless compositor: through its Xwayland, or "
                             "with --wayland as its Wayland client")
    args, rest = parser.parse_known_args()
    TARGET.exe = os.path.abspath(args.exe)
    TARGET.launcher = tuple(shlex.split(args.launcher))
    TARGET.assets = args.assets or os.path.dirname(TARGET.exe)
    TARGET.wayland = wayland or args.wayland
    TARGET.home = args.home
    unittest.main(module="__main__", argv=[sys.argv[0]] + rest, verbosity=2)
