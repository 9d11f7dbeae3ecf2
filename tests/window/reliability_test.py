#!/usr/bin/env python3
"""The real program where its promises are easiest to break: the close button while keys pour in,
and the one line it prints when no window can open, with a refused cookie, a half-set Wayland
session or a display name that would write escape sequences to the terminal.

Usage: reliability_test.py --exe PATH/TO/snake [--launcher CMD] [--assets DIR] [unittest args]
"""

import os
import pathlib
import pwd
import resource
import secrets
import socket
import struct
import subprocess
import tempfile
import unittest

from common import procfs
from common.waiting import TIMEOUT, wait_until
from harness import case
from harness.program import program_env
from harness.xserver import XServer, free_display_numbers, require_x_tools

try:
    from Xlib import X, display
except ImportError:
    pass  # require_x_tools says so and skips

PREFIX = "snake: cannot open the window: "


class CloseRequestTest(case.XProgramCase):
    def hold_until_repeated(self, snake, keysym_name, presses):
        """Presses the key and keeps it down until the test ends; returns once the window has
        had that many presses of it, the first and its repeats."""
        # A second connection listens to the keys the window gets.
        listener = display.Display(self.server.name)
        self.addCleanup(listener.close)
        listener.create_resource_object("window", snake.window.id).change_attributes(
            event_mask=X.KeyPressMask)
        listener.sync()
        keycode = snake.keycode(keysym_name)
        self.enterContext(snake.held(keysym_name))
        seen = 0

        def repeated():
            nonlocal seen
            while listener.pending_events():
                event = listener.next_event()
                seen += event.type == X.KeyPress and event.detail == keycode
            return seen >= presses, f"{seen} presses"
        wait_until(repeated, what=f"{presses} presses of the held {keysym_name}")

    def test_the_close_button_while_an_arrow_is_held_ends_the_game(self):
        if not self.turn_auto_repeat_on():
            self.fail("the X server does not turn auto-repeat on")
        snake = self.start()
        self.start_game(snake)
        # Left has 25 cells to the wall, three seconds; the repeats start after 660 ms and then
        # come about three to a tick, so the close request shares its tick with arrows.
        self.hold_until_repeated(snake, "Left", 3)
        snake.close_button()
        self.assert_exits(snake, 0)

    def test_the_close_button_inside_a_flood_of_arrows_ends_the_game(self):
        snake = self.start()
        self.start_game(snake)
        # Far more keys than the queue holds, on both sides of the request, in one burst.
        snake.type(*["Up", "Down"] * 20)
        snake.close_button()
        snake.type(*["Up", "Down"] * 20)
        self.assert_exits(snake, 0)


def run_without_window(env, argv0=None, preexec_fn=None, command=None):
    """Runs the program where it cannot open its window, under the name argv0 if given, or as
    command, which ends by starting it; its status and standard error."""
    args = command or case.TARGET.command()
    executable = None
    if argv0 is not None:
        executable, args = args[0], [argv0, *args[1:]]
    try:
        run = subprocess.run(args, executable=executable, env=env, stdin=subprocess.DEVNULL,
                             capture_output=True, timeout=TIMEOUT, preexec_fn=preexec_fn)
    except subprocess.TimeoutExpired:
        raise AssertionError("the program did not end without its window") from None
    return run.returncode, run.stderr.decode(errors="replace")


class OneLineTest(unittest.TestCase):
    """Each way of failing to open the window gives status 1 and one line in our own words."""

    @classmethod
    def setUpClass(cls):
        require_x_tools()
        cls.scratch = tempfile.TemporaryDirectory()
        cls.addClassCleanup(cls.scratch.cleanup)
        cls.cookie = cls.authority_file("right")
        cls.wrong_cookie = cls.authority_file("wrong")
        # Our own connection to the server needs the cookie as much as the program does.
        usual = os.environ.get("XAUTHORITY")
        os.environ["XAUTHORITY"] = str(cls.cookie)
        cls.addClassCleanup(cls.restore_environment, "XAUTHORITY", usual)
        cls.server = XServer(xvfb_args=("-auth", str(cls.cookie)))
        cls.addClassCleanup(cls.server.close)

    @staticmethod
    def restore_environment(name, value):
        if value is None:
            os.environ.pop(name, None)
        else:
            os.environ[name] = value

    @classmethod
    def authority_file(cls, name):
        """An X authority file with one random cookie for every display of this machine.

        The entry names no display number, which the server gets only once it runs; clients
        take such an entry for any number, and the server reads every entry of its file.
        """
        def counted(data):
            return struct.pack(">H", len(data)) + data
        family_local = 256
        entry = (struct.pack(">H", family_local) + counted(socket.gethostname().encode()) +
                 counted(b"") + counted(b"MIT-MAGIC-COOKIE-1") + counted(secrets.token_bytes(16)))
        path = pathlib.Path(cls.scratch.name, name)
        path.write_bytes(entry)
        return path

    def env(self, display_name=None, **changes):
        """The program's environment on our server, or on the display named, without a
        Wayland session unless changes make one."""
        return program_env(display_name or self.server.name, {"XDG_RUNTIME_DIR": None, **changes})

    def assert_one_line(self, env, *words, prefix=PREFIX, **how):
        """One line, in our words, with the words in it; how goes to run_without_window."""
        status, text = run_without_window(env, **how)
        lines = text.splitlines()
        self.assertEqual(status, 1, text)
        self.assertEqual(len(lines), 1, text)
        self.assertTrue(text.endswith("\n"), text)
        self.assertTrue(lines[0].startswith(prefix), text)
        self.assertFalse([c for c in lines[0] if ord(c) < 0x20 or ord(c) == 0x7F],
                         f"control characters in {text!r}")
        for word in words:
            self.assertIn(word, lines[0])
        return lines[0]

    def test_a_refused_cookie_is_named_as_the_cause(self):
        empty_home = pathlib.Path(self.scratch.name, "home")
        empty_home.mkdir(exist_ok=True)
        # What Xvfb answers each, which the X library prints: quoted whole, without its line end.
        for name, env, said in (
                ("wrong cookie", self.env(XAUTHORITY=str(self.wrong_cookie)),
                 "Invalid MIT-MAGIC-COOKIE-1 key"),
                ("no cookie", self.env(XAUTHORITY=None, HOME=str(empty_home)),
                 "Authorization required, but no authorization protocol specified")):
            with self.subTest(name):
                line = self.assert_one_line(env, "refused", f'"{self.server.name}"')
                self.assertIn(f'refused the connection ("{said}")', line)

    def test_the_window_opens_with_the_right_cookie_and_nothing_is_printed(self):
        # A Wayland display named without its runtime directory cannot be reached; the library
        # that finds this out says so, but the X display is there and nothing went wrong.
        for name, changes in (("X only", {}),
                              ("Wayland half set", {"WAYLAND_DISPLAY": "wayland-0",
                                                    "XDG_RUNTIME_DIR": None})):
            with self.subTest(name):
                snake = case.TARGET.start(self.server, env=changes)
                self.addCleanup(snake.kill)
                snake.wait_for_window()
                snake.close_button()
                self.assertEqual(snake.exit_status(), 0)
                self.assertEqual(snake.error_text(), "")

    def test_a_wayland_display_without_its_runtime_directory_is_named_as_the_cause(self):
        nowhere = f":{next(free_display_numbers(first=6000))}"
        for name, display_name in (("no X display either", None), ("a dead X display", nowhere)):
            with self.subTest(name):
                env = self.env(nowhere, WAYLAND_DISPLAY="wayland-0", DISPLAY=display_name)
                self.assert_one_line(env, "WAYLAND_DISPLAY", "XDG_RUNTIME_DIR")

    def test_a_display_name_with_control_characters_is_printed_escaped(self):
        number = next(free_display_numbers(first=6000))
        for raw, shown in ((f":{number}\nsnake: fake second line", rf'":{number}\nsnake: '),
                           (f":{number}\x1b[31m", rf'":{number}\x1b[31m"')):
            with self.subTest(shown):
                self.assert_one_line(self.env(raw), shown)

    def test_a_program_name_with_control_characters_is_printed_escaped(self):
        # The name comes from whoever started the program (exec -a), as the display's does.
        self.assert_one_line(self.env(DISPLAY=None), "DISPLAY is not set",
                             prefix=r"evil\nsecond\x1b[31m: cannot open the window: ",
                             argv0="evil\nsecond\x1b[31m")

    def test_a_process_without_room_for_the_window_names_what_it_lacks(self):
        sanitizer = procfs.sanitizer_in(case.TARGET.exe)
        if sanitizer == "thread":
            self.skipTest("ThreadSanitizer starts a thread of its own before the program runs")
        env = self.env()
        if sanitizer == "address":
            # The leak check at the end runs in a process of its own, which it could not start.
            env["ASAN_OPTIONS"] = env.get("ASAN_OPTIONS", "") + ":detect_leaks=0"
        cases = [("no second thread or process", single_process, "no thread could be started")]
        # Four to six descriptors: the standard three and a few, fewer than the window takes. The
        # undefined-behaviour checks need descriptors of their own to look at memory.
        if sanitizer is None:
            cases += [(f"RLIMIT_NOFILE {n}", descriptor_limit(n), f"only {n} files open at once")
                      for n in range(4, 7)]
        for name, preexec_fn, words in cases:
            with self.subTest(name):
                self.assert_one_line(env, words, preexec_fn=preexec_fn)

    def test_a_refused_cookie_is_named_also_with_tmp_read_only(self):
        # The libraries' words are kept off standard error without any file, so a read-only /tmp
        # (in a mount namespace of the test's own) changes nothing, Wayland's runtime directory
        # missing as well.
        remount = "mount --bind /tmp /tmp && mount -o remount,ro,bind /tmp"
        probe = subprocess.run(["unshare", "--mount", "sh", "-c", f"{remount} && ! touch /tmp"],
                               capture_output=True, check=False)
        if probe.returncode != 0:
            self.skipTest(f"no mount namespace with /tmp read-only here: {probe.stderr!r}")
        command = ["unshare", "--mount", "sh", "-c", f'{remount} && exec "$0"',
                   *case.TARGET.command()]
        env = self.env(XAUTHORITY=str(self.wrong_cookie))
        line = self.assert_one_line(env, "refused", command=command)
        self.assertIn('("Invalid MIT-MAGIC-COOKIE-1 key")', line)


def single_process():
    """For preexec_fn: the program may start no thread or process besides its first. Root is
    exempt from that limit, so there the program runs as nobody."""
    if os.geteuid() == 0:
        nobody = pwd.getpwnam("nobody")
        os.setgroups([])
        os.setgid(nobody.pw_gid)
        os.setuid(nobody.pw_uid)
    resource.setrlimit(resource.RLIMIT_NPROC, (1, 1))


def descriptor_limit(count):
    """For preexec_fn: the program may have that many descriptors open at once."""
    return lambda: resource.setrlimit(resource.RLIMIT_NOFILE, (count, count))


if __name__ == "__main__":
    case.main()
