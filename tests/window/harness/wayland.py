"""A headless Wayland compositor of its own for each user, and the program's window in it.

The compositor is sway on wlroots' headless backend with software rendering, so it needs no
display hardware. Sway will not run as root, so when the tests run as root (as CI does) the
compositor and its clients (the program, grim, swaymsg) run as the user nobody, with a private
runtime directory: the program must then be readable by nobody. Keys are typed on one virtual
keyboard of the harness's own (wayland_keyboard), pictures taken by grim, and the window found,
described and closed through sway's IPC (swaymsg).
"""

import contextlib
import json
import os
import pwd
import shutil
import signal
import subprocess
import tempfile
import time
import unittest

from common.waiting import TIMEOUT, NotShown, wait_until

from .program import Process, SnakePicture, changed_env, check_loaded_sdl
from .wayland_keyboard import VirtualKeyboard
from .xserver import SCREEN

TOOLS = (("sway", "sway"), ("swaymsg", "sway"), ("grim", "grim"), ("setpriv", "util-linux"))
# The user that the compositor and its clients run as when the tests run as root.
UNPRIVILEGED_USER = "nobody"


def missing_wayland_tools():
    """What a headless compositor needs and this machine lacks, as Debian package hints."""
    return [f"{tool} (Debian package {package})" for tool, package in TOOLS
            if shutil.which(tool) is None]


def require_wayland_tools():
    missing = missing_wayland_tools()
    if missing:
        message = "Wayland window tests need " + " and ".join(missing)
        if os.environ.get("CI"):
            # On CI a missing tool is a broken machine, not a reason to pass quietly.
            raise RuntimeError(message + "; CI must provide them")
        raise unittest.SkipTest(message)


def as_user_prefix():
    """The command prefix that runs a program as the compositor's user: nothing unless we are
    root, who hands the programs to an unprivileged user with no groups."""
    if os.geteuid() != 0:
        return []
    user = pwd.getpwnam(UNPRIVILEGED_USER)
    return ["setpriv", f"--reuid={user.pw_uid}", f"--regid={user.pw_gid}", "--clear-groups",
            "--"]


def read_ppm(data):
    """(width, height, pixels) of a binary PPM (P6) at 8 bits a channel, as grim writes it."""
    fields = data.split(maxsplit=4)
    if len(fields) < 5 or fields[0] != b"P6" or fields[3] != b"255":
        raise AssertionError(f"not an 8-bit PPM: {data[:20]!r}")
    width, height, raw = int(fields[1]), int(fields[2]), fields[4]
    if len(raw) != 3 * width * height:
        raise AssertionError(f"{len(raw)} bytes for {width} x {height} pixels")
    return width, height, [int.from_bytes(raw[i:i + 3], "big") for i in range(0, len(raw), 3)]


class HeadlessSession:
    """What every headless compositor here shares: a private runtime directory that the
    compositor's user owns, the environment of its clients, its log and its Wayland socket.
    The compositor itself is started by the subclass into self.proc."""

    def __init__(self, runtime_prefix):
        self.prefix = as_user_prefix()
        self.log = tempfile.TemporaryFile()
        self.proc = None
        self.runtime_dir = tempfile.mkdtemp(prefix=runtime_prefix)
        self.give_to_user(self.runtime_dir)

    def give_to_user(self, *paths):
        """Makes the files the compositor's user's, when that is another user."""
        if self.prefix:
            user = pwd.getpwnam(UNPRIVILEGED_USER)
            for path in paths:
                os.chown(path, user.pw_uid, user.pw_gid)

    def _env(self, compositor=False, changes=None):
        env = {"PATH": os.environ.get("PATH", "/usr/bin:/bin"), "HOME": self.runtime_dir,
               "XDG_RUNTIME_DIR": self.runtime_dir,
               "XDG_CONFIG_HOME": os.path.join(self.runtime_dir, "config.d")}
        # The sanitizers' settings, and the library path that chooses an SDL, follow the program
        # into its user's hands.
        env.update((name, value) for name, value in os.environ.items()
                   if name.endswith("SAN_OPTIONS") or name == "LD_LIBRARY_PATH")
        env.update(self._compositor_env() if compositor else self._client_env())
        return changed_env(env, changes)

    def _entries(self, start):
        try:
            return [e for e in os.listdir(self.runtime_dir) if e.startswith(start)]
        except OSError as unreadable:
            return [f"!{unreadable}"]

    def _alive(self):
        if self.proc.poll() is not None:
            raise AssertionError(f"{self.manager} ended with {self.proc.returncode}: "
                                 f"{self.log_text()}")

    def _socket(self):
        self._alive()
        sockets = [e for e in self._entries("wayland-") if not e.endswith(".lock")]
        return (sockets[0] if sockets else None), f"runtime directory holds {sockets}"

    def env(self, changes=None):
        """The environment of a client of this compositor, with the changes: a value sets its
        variable, None unsets it. It names no X display, so a program must use Wayland."""
        return self._env(changes=changes)

    def run(self, *command, check=True, env=None):
        """Runs a client command to its end, as the compositor's user, its environment changed
        by env; returns its output."""
        done = subprocess.run([*self.prefix, *command], env=self.env(env), stdin=subprocess.DEVNULL,
                              capture_output=True, timeout=TIMEOUT, check=False)
        if check and done.returncode != 0:
            raise AssertionError(f"{command[0]} ended with {done.returncode}: "
                                 f"{done.stderr.decode(errors='replace')}")
        return done

    def can_run(self, path):
        """Whether the compositor's user may run the program at path."""
        return self.run("test", "-x", path, "-a", "-r", path, check=False).returncode == 0

    def log_text(self):
        self.log.seek(0)
        return self.log.read().decode(errors="replace")

    def close(self):
        self.stop()
        self.log.close()
        shutil.rmtree(self.runtime_dir, ignore_errors=True)


class Compositor(HeadlessSession):
    """sway on the headless backend with one output of size (width, height) in device pixels, at
    the scale given (a scaled display's: 2 makes it half as many of the desktop's units each way),
    in a runtime directory of its own; the attributes that XServer's users look at, name and
    display among them, say so (display is None: nobody here talks X)."""

    def __init__(self, size=SCREEN, scale=1):
        super().__init__("snake-sway-")
        self.size = size
        self.scale = scale
        self.display = None
        self.manager = "sway"  # it decorates, places and focuses windows as a manager does
        self.keyboard = None
        try:
            config = os.path.join(self.runtime_dir, "config")
            width, height = size
            with open(config, "w", encoding="utf-8") as out:
                # No X server of its own; nothing but the one output at the layout's corner.
                out.write(f"xwayland disable\n"
                          f"output HEADLESS-1 resolution {width}x{height} position 0 0 "
                          f"scale {scale}\n")
            os.chmod(config, 0o644)
            self.proc = subprocess.Popen(
                [*self.prefix, "sway", "--config", config], env=self._env(compositor=True),
                stdin=subprocess.DEVNULL, stdout=self.log, stderr=self.log)
            self.name = wait_until(self._socket, what="sway to open its Wayland socket")
            self.ipc = wait_until(self._ipc_socket, what="sway to open its IPC socket")
            wait_until(self._output_ready, what="sway's headless output")
            # A player's seat has its keyboard, with its layout, before any window opens; the
            # headless one has none until a client brings one. (Keyboards that come and go, as
            # wtype's do with each run, crash SDL 2.26 when one of them gives a window the
            # keyboard with a key already down, or when a window meets the seat between two of
            # them, without a keymap.) One key, typed while no window has the keyboard, makes
            # it the seat's.
            self.keyboard = VirtualKeyboard(os.path.join(self.runtime_dir, self.name))
            self.keyboard.send_keys([("F24", True), ("F24", False)])
            self.num_lock = False
        except BaseException:
            self.close()
            raise

    @staticmethod
    def _compositor_env():
        # No display hardware, no input devices, and pictures drawn by the processor.
        return {"WLR_BACKENDS": "headless", "WLR_RENDERER": "pixman",
                "WLR_LIBINPUT_NO_DEVICES": "1"}

    def _client_env(self):
        return {"WAYLAND_DISPLAY": self.name, "SWAYSOCK": self.ipc}

    def _ipc_socket(self):
        self._alive()
        sockets = self._entries("sway-ipc.")
        return (os.path.join(self.runtime_dir, sockets[0]) if sockets else None), "no IPC socket"

    def _output_ready(self):
        self._alive()
        outputs = self.query("get_outputs", check=False)
        active = [o for o in outputs or () if o.get("active")]
        return bool(active), f"outputs {outputs}"

    def query(self, kind, check=True):
        """What sway answers to swaymsg -t kind, decoded; None when it cannot answer."""
        done = self.run("swaymsg", "--raw", "-t", kind, check=check)
        return json.loads(done.stdout) if done.returncode == 0 else None

    def command(self, text):
        self.run("swaymsg", text)

    def picture(self, x, y, width, height):
        """The output's pixels in the rectangle as a list of 0xRRGGBB words, row by row."""
        done = self.run("grim", "-t", "ppm", "-g", f"{x},{y} {width}x{height}", "-")
        shot_width, shot_height, pixels = read_ppm(done.stdout)
        if (shot_width, shot_height) != (width, height):
            raise AssertionError(f"grim gave {shot_width} x {shot_height} pixels")
        return pixels

    def views(self):
        """Every window sway manages, tiled or floating."""
        found = []
        nodes = [self.query("get_tree")]
        while nodes:
            node = nodes.pop()
            if node.get("pid") is not None:
                found.append(node)
            nodes.extend(node.get("nodes", ()))
            nodes.extend(node.get("floating_nodes", ()))
        return found

    def set_num_lock(self, on):
        """Types NumLock until the keyboard's lock is as asked. The lock is the seat's: it
        outlives the program that saw it typed."""
        if self.num_lock != on:
            self.keyboard.send_keys([("Num_Lock", True), ("Num_Lock", False)])
            self.num_lock = on

    def kill(self):
        """Ends the compositor at once, the way a crash would."""
        if self.proc is not None and self.proc.poll() is None:
            self.proc.send_signal(signal.SIGKILL)
            self.proc.wait(timeout=TIMEOUT)

    def stop(self):
        if self.keyboard is not None:
            self.keyboard.close()
            self.keyboard = None
        if self.proc is not None and self.proc.poll() is None:
            self.proc.terminate()
            try:
                self.proc.wait(timeout=TIMEOUT)
            except subprocess.TimeoutExpired:
                self.kill()


class WaylandProgram(Process):
    """The program under the compositor with SDL's Wayland driver asked for by name, under the
    name argv0 when given, its environment changed by env (see Compositor.env); and its window
    once sway shows it."""

    def __init__(self, server, exe, launcher=(), env=None, cwd=None, stderr_closed=False,
                 argv0=None):
        if launcher:
            raise AssertionError("no launcher runs a program under Wayland here")
        if argv0 is not None and server.prefix:
            raise AssertionError("setpriv gives the program no name but its path")
        self.server = server
        if not server.can_run(str(exe)):
            raise AssertionError(f"{UNPRIVILEGED_USER} cannot run {exe}: the build folder must "
                                 f"be readable by the compositor's user")
        command, executable = [*server.prefix, str(exe)], None
        if argv0 is not None:
            command, executable = [argv0], str(exe)
        super().__init__(command, server.env({"SDL_VIDEODRIVER": "wayland", **(env or {})}),
                         cwd, stderr_closed, executable)
        self.window = None

    # ---- the window -------------------------------------------------------------------------

    def wait_for_window(self):
        """Waits until sway shows the program's window; sway gives a new window the keyboard."""
        self.window = wait_until(self._find_window, what="the program's window to be shown")
        self.check_native_window()
        check_loaded_sdl(self.proc.pid, "wayland")
        return self.window

    def check_native_window(self):
        """Fails on a window that came through Xwayland, which sway names as one of X's."""
        if self.window.get("shell") != "xdg_shell":
            raise AssertionError(f"the program's window is a {self.window.get('shell')} one")

    def _find_window(self):
        view = self.view()
        if view is None:
            return None, "no window with the program's pid"
        return (view if view.get("visible") else None), f"window {view.get('name')!r} hidden"

    def view(self):
        """sway's description of the program's window, as it is now; None without one. Fails
        once the program has ended, which no window outlives."""
        if self.proc.poll() is not None:
            raise AssertionError(f"the program ended with {self.proc.returncode}: "
                                 f"{self.error_text()!r}")
        return next((v for v in self.server.views() if v.get("pid") == self.proc.pid), None)

    def geometry(self):
        """(x, y, width, height) of the window's inside in the compositor's layout."""
        view = self.view()
        if view is None:
            raise NotShown("the window is gone")
        outer, inner = view["rect"], view["window_rect"]
        return (outer["x"] + inner["x"], outer["y"] + inner["y"], inner["width"],
                inner["height"])

    def app_id(self):
        return self.view()["app_id"]

    def full_screen(self):
        return self.view()["fullscreen_mode"] == 1

    def floats(self):
        """Whether the window lies over the tiles at its own size instead of filling one."""
        return self.view()["type"] == "floating_con"

    def captions(self):
        """The title, the one name a Wayland window has for its caption."""
        view = self.view()
        return (view.get("name") if view is not None else None,)

    def wait_for_caption(self, wanted):
        def check():
            names = self.captions()
            return names == (wanted,), names
        wait_until(check, what=f"the caption {wanted!r}")

    def image_words(self, x, y, width, height):
        """The window's pixels in the rectangle as a list of 0xRRGGBB words, row by row, as the
        compositor shows them."""
        left, top, inner_width, inner_height = self.geometry()
        if x + width > inner_width or y + height > inner_height:
            raise NotShown(f"the window is {inner_width} x {inner_height}")
        return self.server.picture(left + x, top + y, width, height)

    def close_button(self):
        """What the close button does: the compositor asks the window to close."""
        self.server.command(f"[pid={self.proc.pid}] kill")

    # ---- keys -------------------------------------------------------------------------------

    def type(self, *strokes, pace=None):
        """Types the strokes. A stroke is a key name or a chord, a tuple of names held down in
        order and let go in reverse: ("Alt_L", "Return").

        Without a pace, all in one write, faster than any typist; with a pace of s seconds,
        each stroke on its own, s seconds after the last."""
        keyboard = self.server.keyboard
        if pace is None:
            keyboard.send_keys([event for stroke in strokes for event in self._chord(stroke)])
            return
        for stroke in strokes:
            keyboard.send_keys(self._chord(stroke))
            time.sleep(pace)

    @staticmethod
    def _chord(stroke):
        chord = (stroke,) if isinstance(stroke, str) else stroke
        return [(name, True) for name in chord] + [(name, False) for name in reversed(chord)]

    def press(self, keysym_name, times=1):
        self.type(*[keysym_name] * times)

    @contextlib.contextmanager
    def held(self, keysym_name, typed_first=()):
        """Holds the key down for the body of the with statement; SDL repeats it meanwhile, as
        Wayland leaves repeating to the program. The strokes typed_first go out with the press,
        in one write."""
        keyboard = self.server.keyboard
        keyboard.send_keys([event for stroke in typed_first for event in self._chord(stroke)] +
                           [(keysym_name, True)])
        try:
            yield
        finally:
            keyboard.send_keys([(keysym_name, False)])


class WaylandSnake(SnakePicture, WaylandProgram):
    """The game's program under a Wayland compositor."""
