"""GNOME's and KDE's compositors as homes for the game: mutter and KWin on their headless backends,
each in a D-Bus session of its own, as the compositor's user in a private runtime directory (what
wayland.HeadlessSession sets up for sway), each with its Xwayland.

The program as an X11 client of that Xwayland is the program of an X server (XwaylandServer):
keys typed through XTEST, pixels read through XGetImage, the close button a request to the
compositor as its window manager, as under Xvfb with openbox.
"""

import contextlib
import os
import shutil
import signal
import subprocess
import sys
import unittest

from . import procfs
from .wayland import HeadlessSession
from .xserver import SCREEN, TIMEOUT, XServer, wait_until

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


class DesktopCompositor(HeadlessSession):
    """The compositor on one virtual output of size (width, height), started by
    dbus-run-session in a process group of its own, so that the session's bus, the compositor
    and its Xwayland end together. name is its Wayland socket, x_display its Xwayland's."""

    TOOLS = ()
    manager = None

    def __init__(self, size=SCREEN):
        super().__init__(f"snake-{self.manager}-")
        self.size = size
        try:
            command = self._command()
            self.proc = subprocess.Popen(
                [*self.prefix, "dbus-run-session", "--", *command],
                env=self._env(compositor=True), stdin=subprocess.DEVNULL, stdout=self.log,
                stderr=self.log, process_group=0)
            self.name = wait_until(self._socket, what=f"{self.manager} to open its Wayland socket")
            self.x_display = wait_until(self._xwayland, what=f"{self.manager} to start Xwayland")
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
        width, height = self.size
        return [copy, "--virtual", f"--width={width}", f"--height={height}", "--xwayland"]

    @staticmethod
    def _compositor_env():
        # Its own widgets drawn nowhere; tests only: its protected interfaces open to any client.
        return {"QT_QPA_PLATFORM": "offscreen", "KWIN_WAYLAND_NO_PERMISSION_CHECKS": "1"}

    def let_tests_in(self):
        if self.prefix:
            self.run(sys.executable, "-c", LET_USER_IN, "root", env={"DISPLAY": self.x_display})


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
