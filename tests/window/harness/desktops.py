"""GNOME's and KDE's compositors as homes for the game: mutter and KWin on their headless backends,
each in a D-Bus session of its own, as the compositor's user in a private runtime directory (what
wayland.HeadlessSession sets up for sway), each with its Xwayland.

The program as an X11 client of that Xwayland is the program of an X server (XwaylandServer):
keys typed through XTEST, pixels read through XGetImage, the close button a request to the
compositor as its window manager, as under Xvfb with openbox. As a Wayland client under KWin it
is typed to through KWin's fake-input protocol, pictured through its ScreenShot2 interface on
the session's bus, and its window found, described and closed by KWin scripts loaded over that
bus (KWinProgram).
"""

import contextlib
import itertools
import json
import os
import re
import shutil
import signal
import socket
import struct
import subprocess
import sys
import unittest

from common import procfs
from common.waiting import TIMEOUT, NotShown, wait_until

from .program import SnakePicture
from .wayland import HeadlessSession, WaylandProgram
from .wayland_keyboard import KEY_CODES, PRESSED, RELEASED, VirtualKeyboard
from .xserver import SCREEN, XServer

try:
    from Xlib import display, error as xerror
except ImportError:
    pass  # require_x_tools says so

# What the homes need beside the X harness's own tools, as Debian package hints.
COMMON_TOOLS = (("dbus-run-session", "dbus-daemon"), ("Xwayland", "xwayland"),
                ("setpriv", "util-linux"))
# Lets a user in by name (server-interpreted access, as `xhost +si:localuser:NAME` does); run as
# a user the server already lets in.
LET_USER_IN = """
import sys
from Xlib import X, display
d = display.Display()
d.change_hosts(X.HostInsert, X.FamilyServerInterpreted, b"localuser\\0" + sys.argv[1].encode())
d.sync()
"""

# KWin scripts: each window KWin manages as a line of JSON; the close request to a process's.
LIST_WINDOWS = """
workspace.clientList().forEach(function (w) {
    function box(r) { return [r.x, r.y, r.width, r.height]; }
    say(JSON.stringify({pid: w.pid, caption: w.caption, resource_class: String(w.resourceClass),
                        desktop_file: w.desktopFileName, frame: box(w.frameGeometry),
                        inside: box(w.bufferGeometry), full_screen: w.fullScreen}));
});
"""
CLOSE_WINDOW = """
workspace.clientList().forEach(function (w) { if (w.pid == PID) w.closeWindow(); });
"""
SCRIPT_NUMBERS = itertools.count()
# Where the helpers find the harness and the pieces it shares with the other tools: the folder
# of the window tests, and tools/ at the top of the tree.
_WINDOW_TESTS = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
HELPER_PYTHONPATH = os.pathsep.join(
    [_WINDOW_TESTS, os.path.join(os.path.dirname(os.path.dirname(_WINDOW_TESTS)), "tools")])
# Types the key events of each line of standard input, a JSON list of [name, pressed], on a
# fake keyboard in the compositor whose socket the first argument names; says "ready" once
# the compositor has them.
SERVE_FAKE_INPUT = """
import json
import sys
from harness.desktops import FakeInputKeyboard
keyboard = FakeInputKeyboard(sys.argv[1])
print("ready", flush=True)
for line in sys.stdin:
    keyboard.send_keys(json.loads(line))
    print("ready", flush=True)
"""
# The same through a remote desktop session of mutter's, over the session's bus.
SERVE_REMOTE_DESKTOP = """
import json
import sys
import dbus
from harness.wayland_keyboard import KEY_CODES
bus = dbus.SessionBus()
desktop = dbus.Interface(bus.get_object("org.gnome.Mutter.RemoteDesktop",
                                        "/org/gnome/Mutter/RemoteDesktop"),
                         "org.gnome.Mutter.RemoteDesktop")
session = dbus.Interface(bus.get_object("org.gnome.Mutter.RemoteDesktop", desktop.CreateSession()),
                         "org.gnome.Mutter.RemoteDesktop.Session")
session.Start()
print("ready", flush=True)
for line in sys.stdin:
    for name, pressed in json.loads(line):
        session.NotifyKeyboardKeycode(dbus.UInt32(KEY_CODES[name]), dbus.Boolean(pressed))
    print("ready", flush=True)
"""
# Loads the script file named by the first argument into KWin under the second and runs it,
# over the session's bus. It stays loaded: KWin runs it after the call returns, and one
# unloaded at once may never run.
RUN_SCRIPT = """
import sys
import dbus
path, name = sys.argv[1:3]
bus = dbus.SessionBus()
scripting = dbus.Interface(bus.get_object("org.kde.KWin", "/Scripting"), "org.kde.kwin.Scripting")
scripting.loadScript(path, name, signature="ss")
scripting.start()
"""
# Writes the pixels of the rectangle (x, y, width, height) to standard output as KWin gives
# them, in a pipe: 32-bit words of premultiplied ARGB.
CAPTURE_AREA = """
import os
import sys
import dbus
x, y, width, height = map(int, sys.argv[1:5])
bus = dbus.SessionBus()
shots = dbus.Interface(bus.get_object("org.kde.KWin", "/org/kde/KWin/ScreenShot2"),
                       "org.kde.KWin.ScreenShot2")
read_end, write_end = os.pipe()
shots.CaptureArea(x, y, width, height, {}, dbus.types.UnixFd(write_end))
os.close(write_end)
with os.fdopen(read_end, "rb") as pixels:
    sys.stdout.buffer.write(pixels.read())
"""


class DesktopCompositor(HeadlessSession):
    """The compositor on one virtual output of size (width, height), started by
    dbus-run-session in a process group of its own, so that the session's bus, the compositor
    and its Xwayland end together. name is its Wayland socket, x_display its Xwayland's."""

    TOOLS = ()
    manager = None
    # The Python that runs the harness's helpers in the session.
    python = sys.executable

    def __init__(self, size=SCREEN):
        super().__init__(f"snake-{self.manager}-")
        self.size = size
        self.bus_file = os.path.join(self.runtime_dir, "bus")
        try:
            command = self._command()
            # The session's bus address, written where this side can read it.
            announce = 'printf %s "$DBUS_SESSION_BUS_ADDRESS" > "$0" && exec "$@"'
            self.proc = subprocess.Popen(
                [*self.prefix, "dbus-run-session", "--", "sh", "-c", announce, self.bus_file,
                 *command],
                env=self._env(compositor=True), stdin=subprocess.DEVNULL, stdout=self.log,
                stderr=self.log, process_group=0)
            self.name = wait_until(self._socket, what=f"{self.manager} to open its Wayland socket")
            self.x_display = wait_until(self._xwayland, what=f"{self.manager} to start Xwayland")
            self.bus = wait_until(self._bus, what=f"{self.manager}'s session bus")
            self.keyboard = None
            self._settle()
        except BaseException:
            self.close()
            raise

    @classmethod
    def missing_tools(cls):
        return [f"{tool} (Debian package {package})" for tool, package in COMMON_TOOLS + cls.TOOLS
                if shutil.which(tool) is None]

    @staticmethod
    def _compositor_env():
        return {}

    def _client_env(self):
        return {"WAYLAND_DISPLAY": self.name}

    def _xwayland(self):
        """The display that the compositor's Xwayland serves, once it runs."""
        self._alive()
        for pid in procfs.descendants(self.proc.pid):
            try:
                with open(f"/proc/{pid}/cmdline", "rb") as cmdline:
                    argv = cmdline.read().split(b"\0")
            except OSError:
                continue  # gone while being looked at
            if os.path.basename(argv[0]) == b"Xwayland" and argv[1:2] and argv[1][:1] == b":":
                return argv[1].decode(), "Xwayland runs"
        return None, "no Xwayland among the compositor's processes"

    def _bus(self):
        try:
            with open(self.bus_file, encoding="utf-8") as address:
                return address.read(), "announced"
        except FileNotFoundError:
            return None, "not yet announced"

    def _settle(self):
        """Waits for what the compositor sets up after it serves clients."""

    def bus_env(self):
        return {"DBUS_SESSION_BUS_ADDRESS": self.bus}

    def x_client_env(self):
        """What an X client needs beside DISPLAY to be let into the Xwayland."""
        return {}

    def _signal_all(self, number):
        with contextlib.suppress(ProcessLookupError):
            os.killpg(self.proc.pid, number)

    def kill(self):
        """Ends the session at once, the way a crash would: the compositor, its Xwayland, its
        bus."""
        if self.proc is not None:
            self._signal_all(signal.SIGKILL)
            self.proc.wait(timeout=TIMEOUT)

    def stop(self):
        """Ends the session as a logout does, the compositor told to end."""
        if getattr(self, "keyboard", None) is not None:
            self.keyboard.close()
            self.keyboard = None
        if self.proc is None or self.proc.poll() is not None:
            return
        self._signal_all(signal.SIGTERM)
        try:
            self.proc.wait(timeout=TIMEOUT)
        except subprocess.TimeoutExpired:
            pass
        # Whatever of the session outlived its start is ended too.
        self.kill()


class Mutter(DesktopCompositor):
    """GNOME's compositor. Its Xwayland takes clients with the cookie it writes into the runtime
    directory, which it hands to its session's programs as XAUTHORITY."""

    TOOLS = (("mutter", "mutter"),)
    manager = "mutter"

    def _command(self):
        width, height = self.size
        return ["mutter", "--wayland", "--headless", f"--virtual-monitor={width}x{height}"]

    @staticmethod
    def _compositor_env():
        # Where the keyboard goes, said in the log: mutter tells no other program.
        return {"MUTTER_VERBOSE": "1", "MUTTER_DEBUG": "focus"}

    def open_keyboard(self):
        if self.keyboard is None:
            self.keyboard = KeyboardHelper(self, SERVE_REMOTE_DESKTOP)
            # The seat has a keyboard once one is used, as a player's has from the start; one
            # key, typed while no window has the keyboard, makes it the seat's before any
            # window meets the seat.
            self.keyboard.send_keys([("F24", True), ("F24", False)])
        return self.keyboard

    def x_client_env(self):
        return {"XAUTHORITY": wait_until(self._cookie, what="mutter's Xwayland cookie")}

    def _cookie(self):
        cookies = self._entries(".mutter-Xwaylandauth.")
        return (os.path.join(self.runtime_dir, cookies[0]) if cookies else None), "no cookie"


class KWin(DesktopCompositor):
    """KDE's compositor. Debian's binary carries file capabilities, which an unprivileged start
    refuses, so a plain copy of it runs from the runtime directory. Its Xwayland lets in its
    own user; the tests' user, when another, is let in by name."""

    TOOLS = (("kwin_wayland", "kwin-wayland"),)
    manager = "kwin"

    def _command(self):
        copy = os.path.join(self.runtime_dir, "kwin_wayland")
        shutil.copy(shutil.which("kwin_wayland"), copy)
        os.chmod(copy, 0o755)
        self._allow_screenshots_and_keys()
        width, height = self.size
        return [copy, "--virtual", f"--width={width}", f"--height={height}", "--xwayland"]

    @staticmethod
    def _compositor_env():
        # Its own widgets drawn nowhere; tests only: its protected interfaces open to any client.
        return {"QT_QPA_PLATFORM": "offscreen", "KWIN_WAYLAND_NO_PERMISSION_CHECKS": "1"}

    def let_tests_in(self):
        if self.prefix:
            self.run(sys.executable, "-c", LET_USER_IN, "root", env={"DISPLAY": self.x_display})

    def _allow_screenshots_and_keys(self):
        """KWin gives pictures of the screen, and its fake input, only to a program that a
        desktop entry names with those interfaces, found by the program's file. The entry
        names a copy of Python of the tests' own, which takes the pictures and types the keys
        here: the system's Python has a desktop entry of its own, and KWin may take that one."""
        self.python = os.path.join(self.runtime_dir, "snake-tests-python")
        shutil.copy(os.path.realpath(sys.executable), self.python)
        os.chmod(self.python, 0o755)
        folder = os.path.join(self.runtime_dir, ".local", "share", "applications")
        os.makedirs(folder)
        with open(os.path.join(folder, "snake-tests.desktop"), "w", encoding="utf-8") as entry:
            entry.write("[Desktop Entry]\nType=Application\nName=snake tests\nNoDisplay=true\n"
                        f"Exec={self.python}\n"
                        "X-KDE-DBUS-Restricted-Interfaces=org.kde.KWin.ScreenShot2\n"
                        "X-KDE-Wayland-Interfaces=org_kde_kwin_fake_input\n")
        self.give_to_user(os.path.join(self.runtime_dir, ".local"),
                          os.path.join(self.runtime_dir, ".local", "share"), folder,
                          os.path.join(folder, "snake-tests.desktop"))

    def open_keyboard(self):
        if self.keyboard is None:
            self.keyboard = KeyboardHelper(self, SERVE_FAKE_INPUT,
                                           os.path.join(self.runtime_dir, self.name))
        return self.keyboard

    def windows(self):
        """KWin's description of every window it manages, as a list of dicts: pid, caption,
        resource_class, desktop_file, frame and inside (x, y, width, height), full_screen."""
        return [json.loads(line) for line in self.script(LIST_WINDOWS)]

    def close_window(self, pid):
        """Asks the window of the process to close, as its close button does."""
        self.script(CLOSE_WINDOW.replace("PID", str(int(pid))))

    def script(self, body):
        """Runs the script in KWin and returns the lines it printed."""
        token = f"snake-{next(SCRIPT_NUMBERS)}"
        path = os.path.join(self.runtime_dir, f"{token}.js")
        with open(path, "w", encoding="utf-8") as script:
            script.write(f"function say(line) {{ print('{token} ' + line); }}\n{body}\n"
                         "say('end');\n")
        os.chmod(path, 0o644)
        self.run(self.python, "-c", RUN_SCRIPT, path, token, env=self.bus_env())
        marker = f"js: {token} "

        def said():
            lines = [line.split(marker, 1)[1] for line in self.log_text().splitlines()
                     if marker in line]
            return (lines if lines[-1:] == ["end"] else None), f"{len(lines)} lines so far"
        return wait_until(said, what=f"KWin to run the script {token}")[:-1]

    def _settle(self):
        # KWin reads the desktop entries into its cache of them only when first asked, and
        # refuses what they allow until it has: the first picture it gives is the sign.
        def shown():
            done = self._capture(0, 0, 1, 1)
            return done.returncode == 0, done.stderr.decode(errors="replace")[-200:]
        wait_until(shown, what="KWin to let the tests take pictures")

    def _capture(self, x, y, width, height):
        return self.run(self.python, "-c", CAPTURE_AREA, str(x), str(y), str(width),
                        str(height), check=False, env=self.bus_env())

    def picture(self, x, y, width, height):
        """The screen's pixels in the rectangle as a list of 0xRRGGBB words, row by row."""
        done = self._capture(x, y, width, height)
        raw = done.stdout
        if done.returncode != 0:
            raise AssertionError(f"no picture from KWin: {done.stderr.decode(errors='replace')}")
        if len(raw) != 4 * width * height:
            raise AssertionError(f"KWin gave {len(raw)} bytes for {width} x {height} pixels")
        # Words of 0xAARRGGBB in the machine's order.
        return [word & 0xFFFFFF for word in struct.unpack(f"={width * height}I", raw)]


DESKTOPS = {"gnome": Mutter, "kde": KWin}


def require_desktop(home):
    missing = DESKTOPS[home].missing_tools()
    if missing:
        message = f"{home} window tests need " + " and ".join(missing)
        if os.environ.get("CI"):
            # On CI a missing tool is a broken machine, not a reason to pass quietly.
            raise RuntimeError(message + "; CI must provide them")
        raise unittest.SkipTest(message)


class XwaylandServer(XServer):
    """A desktop compositor of its own (DESKTOPS[home]) and its Xwayland, as XServer's users see
    an X server: name, display (this side's connection), root, and a manager, the compositor,
    which places, decorates and focuses windows; its life is the compositor's."""

    # KWin places a new window, and hands it the keyboard, a moment after showing it.
    focuses_late = True

    def __init__(self, home, size=SCREEN):
        # pylint: disable=super-init-not-called  # no Xvfb to start
        self.size = size
        self.depth = 24
        self.display = None
        self.home = None
        self.desktop = DESKTOPS[home](size)
        try:
            self.log = self.desktop.log
            self.name = self.desktop.x_display
            self.client_env = self.desktop.x_client_env()
            if hasattr(self.desktop, "let_tests_in"):
                self.desktop.let_tests_in()
            self.manager = self.desktop.proc
            self.display = wait_until(self._connect, what=f"{self.name} to accept clients")
            self.root = self.display.screen().root
            wait_until(self._manager_ready, what=f"{self.desktop.manager} to manage the screen")
        except BaseException:
            self.close()
            raise

    def _connect(self):
        saved = os.environ.get("XAUTHORITY")
        os.environ.update(self.client_env)
        try:
            return display.Display(self.name), "connected"
        except (xerror.DisplayError, ConnectionError, OSError) as refused:
            return None, refused
        finally:
            if saved is None:
                os.environ.pop("XAUTHORITY", None)
            else:
                os.environ["XAUTHORITY"] = saved

    def kill_window_manager(self):
        raise AssertionError("the compositor is the window manager and the X server's life")

    def kill(self):
        self.desktop.kill()

    def stop(self):
        self.desktop.stop()

    def close(self):
        if self.display is not None:
            with contextlib.suppress(xerror.ConnectionClosedError, OSError):
                self.display.close()
            self.display = None
        self.desktop.close()


class FakeInputKeyboard(VirtualKeyboard):
    """KWin's fake input (org_kde_kwin_fake_input, version 4) as a keyboard, on a connection of
    its own: its keys go to the window that has the keyboard, with KWin's own layout."""

    # pylint: disable=super-init-not-called  # another protocol's set-up on the same wire
    def __init__(self, path, timeout=10.0):
        self.sock = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        self.sock.settimeout(timeout)
        self.sock.connect(path)
        self.next_id = 2
        self.received = b""
        self.globals = {}
        try:
            registry = self._new_id()
            self._send(1, 1, struct.pack("<I", registry))  # wl_display.get_registry
            self.roundtrip(registry)
            self.keyboard = self._bind("org_kde_kwin_fake_input", 4)
            # authenticate(application, reason)
            self._send(self.keyboard, 0, self._string("snake tests") + self._string("keys"))
            self.roundtrip()
        except BaseException:
            self.sock.close()
            raise

    def send_keys(self, events):
        body = b""
        for name, pressed in events:
            # keyboard_key(button, state)
            body += self._message(self.keyboard, 10, struct.pack(
                "<II", KEY_CODES[name], PRESSED if pressed else RELEASED))
        self.sock.sendall(body)
        self.roundtrip()


class KeyboardHelper:
    """A keyboard in a process of the compositor's user, in its session: the script serve (see
    SERVE_FAKE_INPUT) with the arguments. KWin tells its clients apart by the executable that
    /proc names for them, which it cannot read of another user's; mutter's remote desktop lives
    as long as the bus connection that asked for it."""

    def __init__(self, session, serve, *arguments):
        env = session.env({"PYTHONPATH": HELPER_PYTHONPATH, **session.bus_env()})
        self.proc = subprocess.Popen([*session.prefix, session.python, "-c", serve, *arguments],
                                     env=env, stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                     stderr=session.log)
        self._answer()

    def _answer(self):
        if self.proc.stdout.readline() != b"ready\n":
            raise AssertionError(f"the keyboard's helper ended with {self.proc.wait(TIMEOUT)}")

    def send_keys(self, events):
        """Sends (key name, pressed) events in one write; returns once KWin has taken them."""
        self.proc.stdin.write(json.dumps(events).encode() + b"\n")
        self.proc.stdin.flush()
        self._answer()

    def close(self):
        self.proc.stdin.close()
        self.proc.wait(timeout=TIMEOUT)
        self.proc.stdout.close()


class KWinProgram(WaylandProgram):
    """The program as a Wayland client of KWin: its window as KWin describes it, its pixels from
    KWin's pictures of the screen, its close request KWin's own."""

    def __init__(self, server, *args, **kwargs):
        server.open_keyboard()
        super().__init__(server, *args, **kwargs)

    def view(self):
        """KWin's description of the program's window (see KWin.windows); None without one.
        Fails once the program has ended, which no window outlives."""
        if self.proc.poll() is not None:
            raise AssertionError(f"the program ended with {self.proc.returncode}: "
                                 f"{self.error_text()!r}")
        return next((w for w in self.server.windows() if w["pid"] == self.proc.pid), None)

    def _find_window(self):
        view = self.view()
        return view, "no window with the program's pid"

    def check_native_window(self):
        """KWin's description of a window names no shell; with SDL_VIDEODRIVER=wayland SDL has no
        X to fall back on, and the library check that follows names the runtime."""

    def geometry(self):
        view = self.view()
        if view is None:
            raise NotShown("the window is gone")
        return tuple(view["inside"])

    def captions(self):
        """The title as KWin shows it, its runs of spaces made one."""
        view = self.view()
        return (view["caption"] if view is not None else None,)

    def wait_for_caption(self, wanted):
        super().wait_for_caption(" ".join(wanted.split()))

    def app_id(self):
        return self.view()["desktop_file"]

    def full_screen(self):
        return self.view()["full_screen"]

    @staticmethod
    def floats():
        """KWin tiles no window by itself: every one floats."""
        return True


    def close_button(self):
        self.server.close_window(self.proc.pid)


class KWinSnake(SnakePicture, KWinProgram):
    """The game's program as a Wayland client of KWin."""


class MutterProgram(WaylandProgram):
    """The program as a Wayland client of mutter, typed to through a remote desktop session.
    mutter tells other programs nothing of its windows but its log, where the window shows as
    the one that gets the keyboard; it has no pictures here (they would come through a screen
    cast on PipeWire) and no way for another program to ask a window to close."""

    def __init__(self, server, *args, **kwargs):
        server.open_keyboard()
        self.log_start = len(server.log_text())
        super().__init__(server, *args, **kwargs)

    def wait_for_window(self):
        """Waits until mutter gives the program's window the keyboard."""
        self.window = wait_until(self._find_window, what="mutter to focus the program's window")
        return self.window

    def _find_window(self):
        if self.proc.poll() is not None:
            raise AssertionError(f"the program ended with {self.proc.returncode}: "
                                 f"{self.error_text()!r}")
        focused = re.findall(r"Focus --> (W\d+)", self.server.log_text()[self.log_start:])
        return (focused[-1] if focused else None), "no window focused since the program started"

    def log_since_start(self):
        """What mutter has logged since the program started."""
        return self.server.log_text()[self.log_start:]

    def view(self):
        raise AssertionError("mutter describes its windows to no other program")

    def image_words(self, x, y, width, height):
        raise AssertionError("no pictures of mutter's screen here: they come only through a "
                             "screen cast on PipeWire")

    def close_button(self):
        raise AssertionError("mutter has no way for another program to close a window")


class MutterSnake(SnakePicture, MutterProgram):
    """The game's program as a Wayland client of mutter."""


# The program's kind as a Wayland client of each desktop.
DESKTOP_WAYLAND_PROGRAMS = {"gnome": MutterSnake, "kde": KWinSnake}
