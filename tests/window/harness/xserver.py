"""An Xvfb of its own for each user, on a free display number, with an optional window manager."""

import contextlib
import os
import select
import shutil
import signal
import socket
import subprocess
import tempfile
import threading
import time
import unittest

from common.waiting import POLL, TIMEOUT, wait_until

try:
    from Xlib import X, XK, display, error as xerror
    from Xlib.ext import xtest
    XLIB_MISSING = None
except ImportError as missing:
    XLIB_MISSING = str(missing)

SCREEN = (1024, 768)


def missing_x_tools(window_manager=False):
    """What a real window needs and this machine lacks, as Debian package hints."""
    missing = []
    if shutil.which("Xvfb") is None:
        missing.append("Xvfb (Debian package xvfb)")
    if window_manager and shutil.which("openbox") is None:
        missing.append("openbox (Debian package openbox)")
    if XLIB_MISSING is not None:
        missing.append(f"python3-xlib ({XLIB_MISSING})")
    return missing


def require_x_tools(window_manager=False):
    missing = missing_x_tools(window_manager)
    if missing:
        message = "window tests need " + " and ".join(missing)
        if os.environ.get("CI"):
            # On CI a missing tool is a broken machine, not a reason to pass quietly.
            raise RuntimeError(message + "; CI must provide them")
        raise unittest.SkipTest(message)


def free_display_numbers(first=90):
    for number in range(first, first + 310):
        if not os.path.exists(f"/tmp/.X11-unix/X{number}") and not os.path.exists(
                f"/tmp/.X{number}-lock"):
            yield number


class XServer:
    """Xvfb with a screen of size (width, height) at depth bits (24, or 16 as some remote and
    small displays have), and openbox in it when asked; xvfb_args go to Xvfb as well, such as
    ("-auth", cookie_file).

    Without a window manager a window sits exactly where its program puts it and gets the
    keyboard only when given the focus. display is this side's own connection.
    """

    # What a client needs in its environment beside DISPLAY to be let in: nothing here.
    client_env = {}
    # Whether the manager may give a new window the keyboard only a moment after it shows.
    focuses_late = False

    def __init__(self, size=SCREEN, window_manager=False, xvfb_args=(), depth=24):
        self.size = size
        self.depth = depth
        self.xvfb_args = tuple(xvfb_args)
        self.proc = None
        self.manager = None
        self.display = None
        self.killed = False
        self.log = tempfile.TemporaryFile()
        self.home = None
        try:
            for number in free_display_numbers():
                if self._start(number):
                    self.name = f":{number}"
                    break
            else:
                raise RuntimeError("no display number left for Xvfb")
            self.display = wait_until(self._connect, what=f"Xvfb on {self.name} to accept clients")
            self.root = self.display.screen().root
            if not self.display.query_extension("XTEST").present:
                raise RuntimeError("Xvfb runs without XTEST; keys cannot be typed")
            if window_manager:
                self._start_window_manager()
        except BaseException:
            self.close()
            raise

    def _start(self, number):
        """Starts Xvfb on the number; False when that number turned out to be taken."""
        read_end, write_end = os.pipe()
        width, height = self.size
        try:
            self.proc = subprocess.Popen(
                ["Xvfb", f":{number}", "-screen", "0", f"{width}x{height}x{self.depth}",
                 "-nolisten", "tcp", "-displayfd", str(write_end), *self.xvfb_args],
                pass_fds=(write_end,), stdin=subprocess.DEVNULL, stdout=self.log,
                stderr=self.log)
        finally:
            os.close(write_end)
        # Xvfb writes its number to the pipe once it listens, or closes it by dying.
        announced = b""
        deadline = time.monotonic() + TIMEOUT
        try:
            while not announced.endswith(b"\n") and time.monotonic() < deadline:
                ready, _, _ = select.select([read_end], [], [], POLL)
                if ready:
                    chunk = os.read(read_end, 64)
                    if not chunk:
                        break
                    announced += chunk
        finally:
            os.close(read_end)
        if announced.strip() == str(number).encode():
            return True
        self.stop()
        return False

    def _connect(self):
        try:
            return display.Display(self.name), "connected"
        except (xerror.DisplayError, ConnectionError, OSError) as refused:
            return None, refused

    def _start_window_manager(self):
        # A home of its own, so that no user's configuration changes what the tests see.
        self.home = tempfile.TemporaryDirectory(prefix="snake-openbox-")
        env = dict(os.environ, DISPLAY=self.name, HOME=self.home.name,
                   XDG_CONFIG_HOME=os.path.join(self.home.name, ".config"))
        self.manager = subprocess.Popen(
            ["openbox", "--sm-disable", "--config-file", "/etc/xdg/openbox/rc.xml"],
            env=env, stdin=subprocess.DEVNULL, stdout=self.log, stderr=self.log)
        wait_until(self._manager_ready, what="openbox to manage the screen")

    def _manager_ready(self):
        """Whether a window manager announces itself the way the desktop standard says.

        It owns the screen's manager selection and points the root's supporting-check property
        at a window of its own that points back at itself.
        """
        if self.manager.poll() is not None:
            raise AssertionError(f"openbox ended with {self.manager.returncode}: {self.log_text()}")
        owner = self.display.get_selection_owner(self.display.intern_atom("WM_S0"))
        check_atom = self.display.intern_atom("_NET_SUPPORTING_WM_CHECK")
        check = self.root.get_full_property(check_atom, X.AnyPropertyType)
        if owner == X.NONE or check is None:
            return False, "no manager selection owner or no supporting-check window yet"
        child = self.display.create_resource_object("window", check.value[0])
        try:
            back = child.get_full_property(check_atom, X.AnyPropertyType)
        except xerror.BadWindow:
            return False, "the supporting-check window is gone"
        return back is not None and back.value[0] == check.value[0], "check window not set up"

    def kill_window_manager(self):
        """Ends the window manager at once, the way a crash would; the server takes back its
        windows and gives them to the root again, where they stay as the manager left them."""
        if self.manager is not None:
            self.manager.kill()
            self.manager.wait(timeout=TIMEOUT)
            self.manager = None

    def set_num_lock(self, on):
        """Types NumLock until the keyboard's lock is as asked. The lock is the server's: it
        outlives the program that saw it typed."""
        d = self.display
        lock = d.keysym_to_keycode(XK.string_to_keysym("Num_Lock"))
        bit = next((1 << index for index, codes in enumerate(d.get_modifier_mapping())
                    if lock and lock in codes), None)
        if bit is None:
            raise AssertionError("NumLock is no modifier on this server")

        def state():
            locked = bool(self.root.query_pointer().mask & bit)
            return locked == on, f"NumLock {'on' if locked else 'off'}"
        if not state()[0]:
            xtest.fake_input(d, X.KeyPress, lock)
            xtest.fake_input(d, X.KeyRelease, lock)
            d.sync()
        wait_until(state, what=f"NumLock {'on' if on else 'off'}")

    def log_text(self):
        self.log.seek(0)
        return self.log.read().decode(errors="replace")

    def kill(self):
        """Ends the server at once, the way a crash would. The lock and socket it could not take
        away stay until close: while they hold the display's number, no other test's server can
        take it and be found there by a program that was still starting."""
        if self.proc is not None and self.proc.poll() is None:
            self.proc.send_signal(signal.SIGKILL)
            self.proc.wait(timeout=TIMEOUT)
            self.killed = True

    def _remove_leftovers(self):
        number = self.name.lstrip(":")
        for leftover in (f"/tmp/.X{number}-lock", f"/tmp/.X11-unix/X{number}"):
            with contextlib.suppress(FileNotFoundError):
                os.unlink(leftover)
        self.killed = False

    def stop(self):
        for proc in (self.manager, self.proc):
            if proc is not None and proc.poll() is None:
                proc.terminate()
                try:
                    proc.wait(timeout=TIMEOUT)
                except subprocess.TimeoutExpired:
                    proc.kill()
                    proc.wait(timeout=TIMEOUT)
        self.manager = None
        self.proc = None

    def close(self):
        if self.display is not None:
            try:
                self.display.close()
            except (xerror.ConnectionClosedError, OSError):
                pass  # the server went first
            self.display = None
        self.stop()
        if self.killed:
            self._remove_leftovers()
        self.log.close()
        if self.home is not None:
            self.home.cleanup()
            self.home = None


class DisplayRelay:
    """A display number of its own whose connections it passes on to the server's, both ways,
    until stop_reading: from then on it reads nothing more that a program sends (its ends of the
    connections shut for reading), while what the server sends still arrives. A program's next
    write then fails, as when the server's end closed between the program's look at the
    connection, which found it open, and the write."""

    def __init__(self, server):
        number = next(free_display_numbers(first=6100))
        self.name = f":{number}"
        self.path = f"/tmp/.X11-unix/X{number}"
        self.server_path = f"/tmp/.X11-unix/X{server.name.lstrip(':')}"
        self.sockets = []
        self.listener = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        self.listener.bind(self.path)
        self.listener.listen()
        threading.Thread(target=self._accept, daemon=True).start()

    def _accept(self):
        while True:
            try:
                program, _ = self.listener.accept()
            except OSError:
                return  # closed
            upstream = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
            upstream.connect(self.server_path)
            self.sockets += [program, upstream]
            for source, sink in ((program, upstream), (upstream, program)):
                threading.Thread(target=self._pass, args=(source, sink), daemon=True).start()

    @staticmethod
    def _pass(source, sink):
        try:
            while data := source.recv(65536):
                sink.sendall(data)
        except OSError:
            pass

    def stop_reading(self):
        for end in self.sockets[0::2]:
            end.shutdown(socket.SHUT_RD)

    def close(self):
        self.listener.close()
        for end in self.sockets:
            end.close()
        with contextlib.suppress(FileNotFoundError):
            os.unlink(self.path)
