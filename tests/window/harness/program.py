"""One run of a program on an XServer, and its top-level window: keys, pixels, caption, close."""

import array
import contextlib
import os
import resource
import signal
import subprocess
import sys
import tempfile
import time

from common import procfs
from common.pictures import rgb565_to_rgb888
from common.screen import SIZE
from common.waiting import TIMEOUT, NotShown, wait_until

try:
    from Xlib import X, XK, error as xerror, protocol
    from Xlib.ext import xtest
except ImportError:
    pass  # require_x_tools says so


# The most any file the program writes may hold, its standard error above all.
LARGEST_FILE = 64 * 1024 * 1024


def program_env(display_name, changes=None):
    """Our environment for a program on the display, with the changes: a value sets its
    variable, None unsets it."""
    env = dict(os.environ)
    env["DISPLAY"] = display_name
    # The program must find the X server on its own, the way a user starts it.
    for name in ("SDL_VIDEODRIVER", "WAYLAND_DISPLAY"):
        env.pop(name, None)
    return changed_env(env, changes)


def changed_env(env, changes):
    """env with the changes made: a value sets its variable, None unsets it."""
    for name, value in (changes or {}).items():
        if value is None:
            env.pop(name, None)
        else:
            env[name] = value
    return env


def check_loaded_sdl(pid, driver):
    """Reads which SDL the program with its window up has mapped. Where LD_LIBRARY_PATH swaps a
    library under the program, its SDL must come from there; a run that writes SNAKE_SDL_REPORT
    gets a line there, the driver whose window showed and the SDL libraries."""
    libraries = procfs.mapped_files(pid, "libSDL")
    folders = [os.path.realpath(f) for f in os.environ.get("LD_LIBRARY_PATH", "").split(":") if f]
    sdl2 = [path for path in libraries if os.path.basename(path).startswith("libSDL2-")]
    if folders and not any(os.path.dirname(path) in folders for path in sdl2):
        raise AssertionError(f"the program loaded {sdl2}, not the SDL 2 in {folders}")
    report = os.environ.get("SNAKE_SDL_REPORT")
    if report:
        with open(report, "a", encoding="utf-8") as out:
            out.write(f"{driver} {' '.join(libraries)}\n")


class Process:
    """The program started as command in the environment env, its standard error kept in a file
    or, with stderr_closed, not open at all; executable, when given, is the file run, and
    command[0] only the name it is given."""

    def __init__(self, command, env, cwd=None, stderr_closed=False, executable=None):
        self.stderr = tempfile.TemporaryFile()

        def prepare_child():
            # A program that writes without end is stopped (SIGXFSZ) long before it fills the
            # disk with its standard error.
            resource.setrlimit(resource.RLIMIT_FSIZE, (LARGEST_FILE, LARGEST_FILE))
            if stderr_closed:
                os.close(2)
        # A group of its own, so that whatever a launcher starts ends with it.
        self.proc = subprocess.Popen(command, executable=executable, env=env, cwd=cwd,
                                     stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                     stderr=self.stderr, process_group=0,
                                     preexec_fn=prepare_child)

    def error_text(self):
        self.stderr.seek(0)
        return self.stderr.read().decode(errors="replace")

    def exit_status(self, timeout=TIMEOUT):
        return self.proc.wait(timeout=timeout)

    def kill(self):
        if self.proc.poll() is None:
            self.proc.kill()
            self.proc.wait(timeout=TIMEOUT)
        try:
            os.killpg(self.proc.pid, signal.SIGKILL)
        except ProcessLookupError:
            pass  # nothing of the group is left
        self.stderr.close()


class Program(Process):
    """The program started as launcher + [exe] (["wine"] runs a Windows build) on the X server,
    or without a launcher under the name argv0 when given; its environment changed by env (see
    program_env), its standard error kept in a file or, with stderr_closed, not open at all; and
    its window once it shows."""

    def __init__(self, server, exe, launcher=(), env=None, cwd=None, stderr_closed=False,
                 argv0=None):
        self.server = server
        self.d = server.display
        self.launcher = tuple(launcher)
        command, executable = [*self.launcher, str(exe)], None
        if argv0 is not None:
            command, executable = [argv0], str(exe)
        super().__init__(command, program_env(server.name, {**server.client_env, **(env or {})}),
                         cwd, stderr_closed, executable)
        self.window = None

    # ---- the window -------------------------------------------------------------------------

    def wait_for_window(self):
        """Waits until the program's window is mapped. Without a window manager nobody hands out
        the focus, so then the keyboard is given to it here."""
        self.window = wait_until(self._find_window, what="the program's window to be mapped")
        if not self.launcher:
            check_loaded_sdl(self.proc.pid, "x11")
        if self.server.manager is None:
            self.window.set_input_focus(X.RevertToParent, X.CurrentTime)
            self.d.sync()
        elif self.server.focuses_late:
            wait_until(self.has_keyboard, what="the manager to give the window the keyboard")
        return self.window

    def has_keyboard(self):
        """Whether the window has the keyboard focus, and what has it, for wait_until."""
        focus = self.d.get_input_focus().focus
        return getattr(focus, "id", None) == self.window.id, f"focus on {focus}"

    def _find_window(self):
        if self.proc.poll() is not None:
            raise AssertionError(f"the program ended with {self.proc.returncode} before its "
                                 f"window showed: {self.error_text()!r}")
        # Behind a launcher the window belongs to a process the launcher started.
        pids = procfs.descendants(self.proc.pid) if self.launcher else {self.proc.pid}
        pid_atom = self.d.intern_atom("_NET_WM_PID")
        # A window manager puts each top-level window into a frame of its own, KWin into a
        # wrapper inside that frame.
        for top in self.server.root.query_tree().children:
            try:
                framed = top.query_tree().children
                wrapped = [inner for window in framed for inner in window.query_tree().children]
                for window in [top, *framed, *wrapped]:
                    pid = window.get_full_property(pid_atom, X.AnyPropertyType)
                    if pid is None or pid.value[0] not in pids:
                        continue
                    if window.get_attributes().map_state == X.IsViewable:
                        return window, "mapped"
            except xerror.BadWindow:
                continue  # gone while being looked at
        return None, "no viewable window with the program's pid"

    def geometry(self):
        """(x, y, width, height) of the window's inside on the screen."""
        size = self.window.get_geometry()
        origin = self.window.translate_coords(self.server.root, 0, 0)
        return -origin.x, -origin.y, size.width, size.height

    def outer_corner(self):
        """Where the window's outside begins on the screen, its title bar's corner where a
        manager draws one: a manager puts that corner where the program asked for its window's
        own (X's north-west gravity), so the inside then lies lower."""
        x, y, _, _ = self.geometry()
        extents = self.window.get_full_property(self.d.intern_atom("_NET_FRAME_EXTENTS"),
                                                X.AnyPropertyType)
        left, _, top, _ = extents.value if extents is not None else (0, 0, 0, 0)
        return x - left, y - top

    def captions(self):
        """WM_NAME and _NET_WM_NAME; both are what a window manager might show."""
        net = self.window.get_full_property(self.d.intern_atom("_NET_WM_NAME"),
                                            self.d.intern_atom("UTF8_STRING"))
        plain = self.window.get_wm_name()
        return (plain if isinstance(plain, str) else plain.decode("latin-1") if plain else None,
                net.value.decode("utf-8") if net is not None else None)

    def wait_for_caption(self, wanted):
        def check():
            names = self.captions()
            return all(n == wanted for n in names if n is not None) and any(names), names
        wait_until(check, what=f"the caption {wanted!r}")

    def image_words(self, x, y, width, height):
        """The window's pixels in the rectangle as an array of 0xRRGGBB words, row by row.

        Xvfb keeps pixels at 24 bits as 32-bit words of 0xXXRRGGBB, and at 16 bits as RGB565,
        which is widened here as displays show it (each channel's top bits repeated below it);
        any other layout would need a converter this harness does not have.
        """
        try:
            image = self.window.get_image(x, y, width, height, X.ZPixmap, 0xFFFFFFFF)
        except xerror.BadMatch as hidden:
            raise NotShown(hidden) from None
        bits = {f.depth: f.bits_per_pixel for f in self.d.display.info.pixmap_formats}
        visual = self.window.get_attributes().visual
        masks = [(v.red_mask, v.green_mask, v.blue_mask)
                 for depth in self.d.screen().allowed_depths for v in depth.visuals
                 if v.visual_id == visual]
        layout = (image.depth, bits.get(image.depth), masks)
        if layout not in ((24, 32, [(0xFF0000, 0xFF00, 0xFF)]), (16, 16, [(0xF800, 0x7E0, 0x1F)])):
            raise AssertionError(f"unexpected image layout: depth {image.depth}, "
                                 f"{bits.get(image.depth)} bits per pixel, masks {masks}")
        data = bytearray(image.data)
        size = bits[image.depth] // 8
        if len(data) != size * width * height:
            raise AssertionError(f"{len(data)} bytes for {width} x {height} pixels")
        lsb_first = self.d.display.info.image_byte_order == X.LSBFirst
        if size == 2:
            pixels = array.array("H", data)
            if lsb_first != (sys.byteorder == "little"):
                pixels.byteswap()
            return array.array("I", map(rgb565_to_rgb888, pixels))
        # The fourth byte of each word is padding, whatever it holds.
        data[3 if lsb_first else 0::4] = bytes(width * height)
        words = array.array("I", data)
        if lsb_first != (sys.byteorder == "little"):
            words.byteswap()
        return words

    def close_button(self):
        """A click on the close button: the window manager, when one runs, is asked to close the
        window as a pager would, and sends the program its close request; without one that
        request is sent here."""
        if self.server.manager is not None:
            self.ask_manager("_NET_CLOSE_WINDOW", X.CurrentTime, 2)  # 2: on behalf of the user
            return
        protocols = self.d.intern_atom("WM_PROTOCOLS")
        delete = self.d.intern_atom("WM_DELETE_WINDOW")
        event = protocol.event.ClientMessage(window=self.window, client_type=protocols,
                                             data=(32, [delete, X.CurrentTime, 0, 0, 0]))
        self.window.send_event(event, event_mask=X.NoEventMask)
        self.d.sync()

    def ask_manager(self, message, *data):
        """Sends the window manager a request about this window, the way pagers and taskbars do:
        a client message to the root window."""
        words = [*(self.d.intern_atom(w) if isinstance(w, str) else w for w in data), 0, 0, 0, 0]
        event = protocol.event.ClientMessage(window=self.window,
                                             client_type=self.d.intern_atom(message),
                                             data=(32, words[:5]))
        self.server.root.send_event(
            event, event_mask=X.SubstructureRedirectMask | X.SubstructureNotifyMask)
        self.d.sync()

    # ---- keys -------------------------------------------------------------------------------

    def keycode(self, keysym_name):
        keycode = self.d.keysym_to_keycode(XK.string_to_keysym(keysym_name))
        if keycode == 0:
            raise AssertionError(f"no key types {keysym_name} on this server")
        return keycode

    def type(self, *strokes, pace=None):
        """Types the strokes. A stroke is a key name or a chord, a tuple of names held down in
        order and let go in reverse: ("Alt_L", "Return").

        Without a pace, as fast as the connection takes them: one sync at the end, so that the
        requests go out in large writes and the server handles them back to back, faster than
        any typist (and with one time stamp, which a program may take for a held key's repeats).
        With a pace of s seconds, each stroke goes out on its own, s seconds after the last.
        """
        if pace is None:
            self._fake_strokes(strokes)
            self.d.sync()
            return
        for stroke in strokes:
            self._fake_strokes([stroke])
            self.d.sync()
            time.sleep(pace)

    def _fake_strokes(self, strokes):
        codes = {}
        for stroke in strokes:
            chord = (stroke,) if isinstance(stroke, str) else stroke
            for name in chord:
                codes.setdefault(name, self.keycode(name))
            for name in chord:
                xtest.fake_input(self.d, X.KeyPress, codes[name])
            for name in reversed(chord):
                xtest.fake_input(self.d, X.KeyRelease, codes[name])

    def press(self, keysym_name, times=1):
        self.type(*[keysym_name] * times)

    @contextlib.contextmanager
    def held(self, keysym_name, typed_first=()):
        """Holds the key down for the body of the with statement; the server's auto-repeat, when
        on, types it again and again meanwhile. The strokes typed_first go out with the press,
        in one write, so that the program gets them together."""
        code = self.keycode(keysym_name)
        self._fake_strokes(typed_first)
        xtest.fake_input(self.d, X.KeyPress, code)
        self.d.sync()
        try:
            yield
        finally:
            xtest.fake_input(self.d, X.KeyRelease, code)
            self.d.sync()


def auto_repeat_on(d):
    """Turns the server's auto-repeat on and tells whether it now is."""
    d.change_keyboard_control(auto_repeat_mode=X.AutoRepeatModeOn)
    d.sync()
    return bool(d.get_keyboard_control().global_auto_repeat)


class SnakePicture:
    """The game's picture, and waits on what it shows, for a program whose window gives its
    pixels as image_words (on an X server or under a Wayland compositor)."""

    def pixels(self):
        """The window's 400 x 400 pixels as 0xRRGGBB, row by row."""
        return list(self.image_words(0, 0, SIZE, SIZE))

    def wait_for_picture(self, problems_of, what, timeout=TIMEOUT):
        """Polls the window until problems_of(pixels) finds none; returns those pixels."""
        def check():
            pixels = self.pixels()
            problems = problems_of(pixels)
            return (None if problems else pixels), "; ".join(map(str, problems[:6]))
        return wait_until(check, timeout=timeout, what=what)


class Snake(SnakePicture, Program):
    """The game's program on an X server."""
