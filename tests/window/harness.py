"""What the real-window tests share: an Xvfb of their own, the program in it, its pixels and keys.

A test script imports this and ends with harness.main(), which takes
--exe PATH/TO/snake [--assets DIR] before the unittest arguments.

Each test class starts an Xvfb of its own; no window manager runs, so the window sits exactly
where the program puts it. Keys go in through XTEST, as a keyboard would type them.
"""

import argparse
import array
import os
import pathlib
import select
import shutil
import struct
import subprocess
import sys
import tempfile
import time
import unittest

try:
    import Xlib  # noqa: F401
except ImportError:
    # Debian's python3-xlib lives with the distribution's interpreter, while CMake may have found
    # another Python 3 first on PATH; the package is pure Python, so any Python 3 can use it.
    sys.path.append("/usr/lib/python3/dist-packages")
try:
    from Xlib import X, XK, display, error as xerror, protocol
    from Xlib.ext import xtest
    XLIB_MISSING = None
except ImportError as missing:
    XLIB_MISSING = str(missing)

SCREEN_W, SCREEN_H = 1024, 768
SIZE = 400
CELL = 8
WHITE = 0xFFFFFF
HEAD_START = (200, 200)
ITEM_CELLS = range(16, 393, CELL)
GAME_CAPTION = "0 Punkte    Laenge = 1"
MENU_LINES = ((24, 13, "F1 = Neues Spiel starten"), (25, 18, "Esc = Beenden"))

# Generous: a loaded machine may take seconds where an idle one takes milliseconds.
TIMEOUT = 10.0
POLL = 0.03

EXE = None
ASSETS = None


def wait_until(predicate, timeout=TIMEOUT, what="the condition"):
    """Polls until predicate returns something true and returns it; fails with what was last seen.

    predicate returns (value, description): value is the outcome, description says what the
    last look found, for the failure message.
    """
    deadline = time.monotonic() + timeout
    while True:
        value, seen = predicate()
        if value:
            return value
        if time.monotonic() > deadline:
            raise AssertionError(f"waited {timeout:.0f} s for {what}; last seen: {seen}")
        time.sleep(POLL)


def require_x_tools():
    missing = []
    if shutil.which("Xvfb") is None:
        missing.append("Xvfb (Debian package xvfb)")
    if XLIB_MISSING is not None:
        missing.append(f"python3-xlib ({XLIB_MISSING})")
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


def program_env(display_name):
    env = dict(os.environ)
    env["DISPLAY"] = display_name
    # The program must find the X server on its own, the way a user starts it.
    for name in ("SDL_VIDEODRIVER", "WAYLAND_DISPLAY"):
        env.pop(name, None)
    return env


# ---- pictures --------------------------------------------------------------------------------

def read_bmp_sprite(path):
    """The top-left 8 x 8 pixels of an uncompressed BMP as 0xRRGGBB values, row by row.

    Pixels a smaller picture does not cover keep the game's key colour, magenta.
    """
    data = pathlib.Path(path).read_bytes()
    if data[:2] != b"BM":
        raise ValueError(f"{path}: not a BMP")
    pixel_offset, = struct.unpack_from("<I", data, 10)
    (header, width, height, _planes, bpp, compression, _size, _xr, _yr,
     colors_used, _important) = struct.unpack_from("<IiiHHIIiiII", data, 14)
    if header != 40 or compression != 0 or bpp not in (1, 4, 8, 24, 32) or width <= 0:
        raise ValueError(f"{path}: header {header}, {bpp} bits, compression {compression}")
    top_down = height < 0
    height = abs(height)
    palette = []
    if bpp <= 8:
        count = min(colors_used or 1 << bpp, 1 << bpp)
        for i in range(count):
            b, g, r, _ = data[54 + 4 * i:58 + 4 * i]
            palette.append(r << 16 | g << 8 | b)
    stride = (width * bpp + 31) // 32 * 4
    sprite = [0xFF00FF] * (CELL * CELL)
    for y in range(min(height, CELL)):
        stored = y if top_down else height - 1 - y
        row = data[pixel_offset + stored * stride:pixel_offset + (stored + 1) * stride]
        if len(row) < stride:
            raise ValueError(f"{path}: pixel data ends early")
        for x in range(min(width, CELL)):
            if bpp == 24:
                b, g, r = row[3 * x:3 * x + 3]
                value = r << 16 | g << 8 | b
            elif bpp == 32:
                value = struct.unpack_from("<I", row, 4 * x)[0] & 0xFFFFFF
            else:
                bit = x * bpp
                index = row[bit // 8] >> (8 - bpp - bit % 8) & ((1 << bpp) - 1)
                value = palette[index] if index < len(palette) else 0
            sprite[y * CELL + x] = value
    return tuple(sprite)


def cell_at(pixels, x, y):
    return tuple(pixels[(y + dy) * SIZE + x + dx] for dy in range(CELL) for dx in range(CELL))


def text_cell(pixels, row, column):
    return cell_at(pixels, CELL * (column - 1), CELL * (row - 1))


def xor_cells(a, b):
    return tuple(p ^ q for p, q in zip(a, b))


def menu_cells(pixels):
    return {(row, column + i): text_cell(pixels, row, column + i)
            for row, column, text in MENU_LINES for i in range(len(text))}


def menu_problems(pixels):
    """What keeps the screen from being the menu on black; empty when it is."""
    problems = []
    others = {p for p in pixels if p not in (0, WHITE)}
    if others:
        problems.append(f"colours besides black and white: {sorted(map(hex, others))[:5]}")
    expected = {}
    for row, column, text in MENU_LINES:
        for i, char in enumerate(text):
            expected[(row, column + i)] = char
    glyph_of = {}
    for row in range(1, SIZE // CELL + 1):
        for column in range(1, SIZE // CELL + 1):
            cell = text_cell(pixels, row, column)
            lit = WHITE in cell
            char = expected.get((row, column), " ")
            if lit != (char != " "):
                problems.append(f"cell row {row} column {column} is {'lit' if lit else 'dark'}")
            if char != " ":
                glyph_of.setdefault(char, set()).add(cell)
    # Shapes are the font's business; only that a letter always looks the same and no two
    # letters look alike is the screen's.
    for char, shapes in glyph_of.items():
        if len(shapes) > 1:
            problems.append(f"{char!r} is drawn in {len(shapes)} different ways")
    owners = {}
    for char, shapes in glyph_of.items():
        for shape in shapes:
            owners.setdefault(shape, set()).add(char)
    problems.extend(f"{sorted(chars)} share one glyph" for chars in owners.values()
                    if len(chars) > 1)
    return problems


def grid_of_lit_cells(pixels):
    """The 8-aligned cells holding any pixel that is not black, as (x, y) of their corners."""
    return sorted({(i % SIZE // CELL * CELL, i // SIZE // CELL * CELL)
                   for i, p in enumerate(pixels) if p})


# ---- the X server and the program -------------------------------------------------------------

class XServer:
    def __init__(self, args=()):
        """args go to Xvfb as well, such as ("-auth", cookie_file)."""
        self.args = tuple(args)
        self.proc = None
        self.display = None
        self.log = tempfile.TemporaryFile()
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
        except BaseException:
            self.close()
            raise

    def _start(self, number):
        """Starts Xvfb on the number; False when that number turned out to be taken."""
        read_end, write_end = os.pipe()
        try:
            self.proc = subprocess.Popen(
                ["Xvfb", f":{number}", "-screen", "0", f"{SCREEN_W}x{SCREEN_H}x24",
                 "-nolisten", "tcp", "-displayfd", str(write_end), *self.args],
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

    def stop(self):
        if self.proc is not None and self.proc.poll() is None:
            self.proc.terminate()
            try:
                self.proc.wait(timeout=TIMEOUT)
            except subprocess.TimeoutExpired:
                self.proc.kill()
                self.proc.wait(timeout=TIMEOUT)
        self.proc = None

    def close(self):
        if self.display is not None:
            self.display.close()
            self.display = None
        self.stop()
        self.log.close()


class Snake:
    """One run of the program on the X server, with its top-level window once it shows."""

    def __init__(self, server, env_changes=None, stderr_closed=False):
        """env_changes: variables to set, or with None to unset, in the program's environment;
        stderr_closed starts the program without a standard error at all."""
        self.server = server
        self.d = server.display
        self.stderr = tempfile.TemporaryFile()
        env = program_env(server.name)
        for name, value in (env_changes or {}).items():
            if value is None:
                env.pop(name, None)
            else:
                env[name] = value
        self.proc = subprocess.Popen([EXE], env=env,
                                     stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                     stderr=self.stderr,
                                     preexec_fn=(lambda: os.close(2)) if stderr_closed else None)
        self.window = None

    def wait_for_window(self):
        self.window = wait_until(self._find_window, what="the program's window to be mapped")
        # No window manager hands out the focus, so the keyboard is given to the window here.
        self.window.set_input_focus(X.RevertToParent, X.CurrentTime)
        self.d.sync()

    def _find_window(self):
        if self.proc.poll() is not None:
            raise AssertionError(f"the program ended with {self.proc.returncode} before its "
                                 f"window showed: {self.error_text()!r}")
        pid_atom = self.d.intern_atom("_NET_WM_PID")
        for child in self.server.root.query_tree().children:
            try:
                pid = child.get_full_property(pid_atom, X.AnyPropertyType)
                if pid is None or pid.value[0] != self.proc.pid:
                    continue
                if child.get_attributes().map_state == X.IsViewable:
                    return child, "mapped"
            except xerror.BadWindow:
                continue  # gone while being looked at
        return None, "no viewable window with the program's pid"

    def error_text(self):
        self.stderr.seek(0)
        return self.stderr.read().decode(errors="replace")

    def kill(self):
        if self.proc.poll() is None:
            self.proc.kill()
            self.proc.wait(timeout=TIMEOUT)
        self.stderr.close()

    def exit_status(self):
        return self.proc.wait(timeout=TIMEOUT)

    def press(self, keysym_name, times=1):
        keycode = self.d.keysym_to_keycode(XK.string_to_keysym(keysym_name))
        if keycode == 0:
            raise AssertionError(f"no key types {keysym_name} on this server")
        for _ in range(times):
            xtest.fake_input(self.d, X.KeyPress, keycode)
            xtest.fake_input(self.d, X.KeyRelease, keycode)
        self.d.sync()

    def close_button(self):
        protocols = self.d.intern_atom("WM_PROTOCOLS")
        delete = self.d.intern_atom("WM_DELETE_WINDOW")
        event = protocol.event.ClientMessage(window=self.window, client_type=protocols,
                                             data=(32, [delete, X.CurrentTime, 0, 0, 0]))
        self.window.send_event(event, event_mask=X.NoEventMask)
        self.d.sync()

    def captions(self):
        """WM_NAME and _NET_WM_NAME; both are what a window manager might show."""
        net = self.window.get_full_property(self.d.intern_atom("_NET_WM_NAME"),
                                            self.d.intern_atom("UTF8_STRING"))
        plain = self.window.get_wm_name()
        return (plain if isinstance(plain, str) else plain.decode("latin-1") if plain else None,
                net.value.decode("utf-8") if net is not None else None)

    def pixels(self):
        """The window's 400 x 400 pixels as 0xRRGGBB, row by row."""
        return list(image_words(self, 0, 0, SIZE, SIZE))

    def wait_for_caption(self, wanted):
        def check():
            names = self.captions()
            return all(n == wanted for n in names if n is not None) and any(names), names
        wait_until(check, what=f"the caption {wanted!r}")

    def wait_for_picture(self, problems_of, what):
        """Polls the window until problems_of(pixels) finds none; returns those pixels."""
        def check():
            pixels = self.pixels()
            problems = problems_of(pixels)
            return (None if problems else pixels), "; ".join(map(str, problems[:6]))
        return wait_until(check, what=what)


class XProgramCase(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        require_x_tools()
        cls.server = XServer()
        # Runs even when the rest of the set-up fails, unlike tearDownClass.
        cls.addClassCleanup(cls.server.close)
        cls.head = read_bmp_sprite(os.path.join(ASSETS, "Schlange.bmp"))
        cls.food = read_bmp_sprite(os.path.join(ASSETS, "Futter.bmp"))
        # A sprite with no lit pixel could not be told from the board it lies on.
        for name, sprite in (("head", cls.head), ("food", cls.food)):
            if not any(sprite):
                raise RuntimeError(f"the {name} sprite is all black")

    def start(self):
        snake = Snake(self.server)
        self.addCleanup(snake.kill)
        snake.wait_for_window()
        return snake

    def assert_exits(self, snake, status):
        try:
            code = snake.exit_status()
        except subprocess.TimeoutExpired:
            self.fail(f"the program was still running {TIMEOUT:.0f} s later")
        self.assertEqual(code, status, snake.error_text())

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
        """Head (ours, unless given) at its start, food on an item cell, all else black; empty
        when so."""
        head = self.head if head is None else head
        lit = grid_of_lit_cells(pixels)
        head_cell = cell_at(pixels, *HEAD_START)
        if head_cell == xor_cells(head, self.food) and lit == [HEAD_START]:
            return []  # the food came to lie under the head; both were drawn with xor
        if head_cell != head:
            wrong = sorted({hex(p) for p, q in zip(head_cell, head) if p != q})
            return [f"the cell at {HEAD_START} is not the head ({wrong[:4]}); lit {lit[:8]}"]
        food_cells = [(x, y) for x in ITEM_CELLS for y in ITEM_CELLS
                      if (x, y) != HEAD_START and cell_at(pixels, x, y) == self.food]
        if len(food_cells) != 1:
            return [f"food shows on {food_cells[:8]}; lit cells {lit[:8]}"]
        stray = [c for c in lit if c not in (HEAD_START, food_cells[0])]
        return [f"stray pixels in cells {stray[:8]}"] if stray else []

    def start_game(self, snake):
        self.wait_for_menu_on_black(snake)
        snake.press("F1")
        snake.wait_for_caption(GAME_CAPTION)
        return snake.wait_for_picture(self.game_start_problems, "the first picture of a game")


def main():
    """Takes the program's path from the command line and runs the calling script's tests."""
    global EXE, ASSETS
    parser = argparse.ArgumentParser(add_help=False)
    parser.add_argument("--exe", required=True, help="the snake executable")
    parser.add_argument("--assets", help="where the sprite files are; default: the ones beside "
                                         "the executable, which the game reads")
    args, rest = parser.parse_known_args()
    EXE = os.path.abspath(args.exe)
    ASSETS = args.assets or os.path.dirname(EXE)
    unittest.main(module="__main__", argv=[sys.argv[0]] + rest, verbosity=2)


# ---- process figures, key floods and auto-repeat ----------------------------------------------

def proc_status(pid, field):
    """A number from /proc/PID/status, such as VmRSS (in KiB) or Threads."""
    with open(f"/proc/{pid}/status") as status:
        for line in status:
            name, _, value = line.partition(":")
            if name == field:
                return int(value.split()[0])
    raise AssertionError(f"/proc/{pid}/status has no {field}")


def resident_kib(pid):
    return proc_status(pid, "VmRSS")


def thread_count(pid):
    return proc_status(pid, "Threads")


def sanitizer_in(exe):
    """'address' or 'thread' when the executable was built with that sanitizer, else None.

    Sanitizer runtimes keep freed memory in quarantine and shadow it, so memory figures need a
    wider slack there.
    """
    data = pathlib.Path(exe).read_bytes()
    if b"__tsan_init" in data:
        return "thread"
    if b"__asan_init" in data:
        return "address"
    return None


def keycode_of(d, keysym_name):
    keycode = d.keysym_to_keycode(XK.string_to_keysym(keysym_name))
    if keycode == 0:
        raise AssertionError(f"no key types {keysym_name} on this server")
    return keycode


def flood(d, keysym_names):
    """Types the keys, press and release each, as fast as the connection takes them.

    One sync at the end: the requests go out in large writes and the server handles them
    back to back, faster than any typist.
    """
    codes = {name: keycode_of(d, name) for name in set(keysym_names)}
    for name in keysym_names:
        xtest.fake_input(d, X.KeyPress, codes[name])
        xtest.fake_input(d, X.KeyRelease, codes[name])
    d.sync()


def auto_repeat_on(d):
    """Turns the server's auto-repeat on and tells whether it now is."""
    d.change_keyboard_control(auto_repeat_mode=X.AutoRepeatModeOn)
    d.sync()
    return bool(d.get_keyboard_control().global_auto_repeat)


# ---- screens of other sizes, key chords, pictures larger than the game's ---------------------

def sized_x_server(width, height):
    """An XServer whose screen is width x height instead of SCREEN_W x SCREEN_H."""
    global SCREEN_W, SCREEN_H
    usual = SCREEN_W, SCREEN_H
    SCREEN_W, SCREEN_H = width, height
    try:
        return XServer()
    finally:
        SCREEN_W, SCREEN_H = usual


def press_chord(d, keysym_names):
    """Holds the keys down in order, then lets them go in reverse: ("Alt_L", "Return") types
    Alt+Enter."""
    codes = [d.keysym_to_keycode(XK.string_to_keysym(name)) for name in keysym_names]
    if 0 in codes:
        raise AssertionError(f"not every one of {keysym_names} has a key on this server")
    for code in codes:
        xtest.fake_input(d, X.KeyPress, code)
    for code in reversed(codes):
        xtest.fake_input(d, X.KeyRelease, code)
    d.sync()


def image_words(snake, x, y, width, height):
    """The window's pixels in the rectangle as an array of 0xRRGGBB words, row by row.

    Xvfb at 24 bits keeps pixels as 32-bit words of 0xXXRRGGBB; anything else would need a
    converter these tests do not have.
    """
    image = snake.window.get_image(x, y, width, height, X.ZPixmap, 0xFFFFFFFF)
    bits = {f.depth: f.bits_per_pixel for f in snake.d.display.info.pixmap_formats}
    visual = snake.window.get_attributes().visual
    masks = [(v.red_mask, v.green_mask, v.blue_mask)
             for depth in snake.d.screen().allowed_depths for v in depth.visuals
             if v.visual_id == visual]
    if image.depth != 24 or bits.get(24) != 32 or masks != [(0xFF0000, 0xFF00, 0xFF)]:
        raise AssertionError(f"unexpected image layout: depth {image.depth}, "
                             f"{bits.get(image.depth)} bits per pixel, masks {masks}")
    data = bytearray(image.data)
    if len(data) != 4 * width * height:
        raise AssertionError(f"{len(data)} bytes for {width} x {height} pixels")
    # The fourth byte of each word is padding, whatever it holds.
    lsb_first = snake.d.display.info.image_byte_order == X.LSBFirst
    data[3 if lsb_first else 0::4] = bytes(width * height)
    words = array.array("I", data)
    if lsb_first != (sys.byteorder == "little"):
        words.byteswap()
    return words
