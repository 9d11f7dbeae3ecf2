#!/usr/bin/env bash
# Takes the two pictures of the game shown in docs/: the menu (docs/menu.png) and a game in
# progress (docs/game.png), each exactly the 400 x 400 window, from build/snake in an Xvfb of its
# own. Build first; needs Xvfb and python3-xlib (Debian packages xvfb and python3-xlib).
#
# Usage: tools/screenshots.sh [path/to/snake]   (default: build/snake)
set -euo pipefail
cd "$(dirname "$0")/.."

exe=$(realpath "${1:-build/snake}")
[[ -x "$exe" ]] || { echo "no executable at $exe; build first" >&2; exit 1; }
mkdir -p docs

exec python3 - "$exe" docs <<'PY'
import array, os, select, struct, subprocess, sys, tempfile, time, zlib

try:
    import Xlib  # noqa: F401
except ImportError:
    # Debian's python3-xlib lives with the distribution's interpreter; it is pure Python.
    sys.path.append("/usr/lib/python3/dist-packages")
from Xlib import X, XK, display, error as xerror
from Xlib.ext import xtest

exe, out_dir = sys.argv[1], sys.argv[2]
SIZE, CELL, TIMEOUT = 400, 8, 15.0


def wait_until(predicate, what, timeout=TIMEOUT, must=True):
    deadline = time.monotonic() + timeout
    while True:
        value = predicate()
        if value:
            return value
        if time.monotonic() > deadline:
            if must:
                sys.exit(f"screenshots: gave up waiting for {what}")
            print(f"screenshots: {what} did not happen; going on", file=sys.stderr)
            return None
        time.sleep(0.02)


def connect(name):
    try:
        return display.Display(name)
    except (xerror.DisplayError, OSError):
        return None


def start_xvfb():
    for number in range(90, 400):
        if os.path.exists(f"/tmp/.X11-unix/X{number}") or os.path.exists(f"/tmp/.X{number}-lock"):
            continue
        read_end, write_end = os.pipe()
        proc = subprocess.Popen(["Xvfb", f":{number}", "-screen", "0", "1024x768x24",
                                 "-nolisten", "tcp", "-displayfd", str(write_end)],
                                pass_fds=(write_end,), stdout=subprocess.DEVNULL,
                                stderr=subprocess.DEVNULL)
        os.close(write_end)
        # The number comes down the pipe once the server listens; a taken number closes it.
        announced, deadline = b"", time.monotonic() + TIMEOUT
        while not announced.endswith(b"\n") and time.monotonic() < deadline:
            if select.select([read_end], [], [], 0.05)[0]:
                chunk = os.read(read_end, 64)
                if not chunk:
                    break
                announced += chunk
        os.close(read_end)
        if announced.strip() == str(number).encode():
            return proc, f":{number}"
        proc.kill()
        proc.wait()
    sys.exit("screenshots: no free display number for Xvfb")


def write_png(path, pixels):
    # 8-bit RGB, each row behind filter byte 0.
    raw = b"".join(b"\0" + b"".join(p.to_bytes(3, "big") for p in pixels[y * SIZE:(y + 1) * SIZE])
                   for y in range(SIZE))

    def chunk(kind, data):
        crc = zlib.crc32(kind + data)
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", crc)
    header = struct.pack(">IIBBBBB", SIZE, SIZE, 8, 2, 0, 0, 0)
    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header)
                + chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))
    print(f"wrote {path}")


def read_sprite(path):
    """The 8 x 8 top-left pixels of an uncompressed BMP, as the game draws them."""
    data = open(path, "rb").read()
    offset, = struct.unpack_from("<I", data, 10)
    width, height, _, bpp = struct.unpack_from("<iiHH", data, 18)
    stride = (width * bpp + 31) // 32 * 4
    palette = [struct.unpack_from("<I", data, 54 + 4 * i)[0] & 0xFFFFFF for i in range(256)
               if bpp <= 8 and 58 + 4 * i <= offset]
    sprite = []
    for y in range(CELL):
        row = data[offset + (y if height < 0 else abs(height) - 1 - y) * stride:]
        for x in range(CELL):
            if bpp >= 24:
                sprite.append(int.from_bytes(row[x * bpp // 8:x * bpp // 8 + 3], "little"))
            else:
                bit = x * bpp
                sprite.append(palette[row[bit // 8] >> (8 - bpp - bit % 8) & ((1 << bpp) - 1)])
    return sprite


xvfb, name = start_xvfb()
snake = None
try:
    d = wait_until(lambda: connect(name), "Xvfb to accept clients")
    root = d.screen().root
    env = {k: v for k, v in os.environ.items() if k not in ("SDL_VIDEODRIVER", "WAYLAND_DISPLAY")}
    env["DISPLAY"] = name
    snake = subprocess.Popen([exe], env=env)
    pid_atom = d.intern_atom("_NET_WM_PID")

    def find_window():
        if snake.poll() is not None:
            sys.exit(f"screenshots: the game ended with {snake.returncode}")
        for child in root.query_tree().children:
            pid = child.get_full_property(pid_atom, X.AnyPropertyType)
            if pid is not None and pid.value[0] == snake.pid and \
                    child.get_attributes().map_state == X.IsViewable:
                return child
    window = wait_until(find_window, "the game's window")
    window.set_input_focus(X.RevertToParent, X.CurrentTime)
    d.sync()

    def pixels():
        image = window.get_image(0, 0, SIZE, SIZE, X.ZPixmap, 0xFFFFFFFF)
        return [w & 0xFFFFFF for w in array.array("I", image.data)]

    def cell(px, x, y):
        return [px[(y + dy) * SIZE + x + dx] for dy in range(CELL) for dx in range(CELL)]

    def press(key):
        code = d.keysym_to_keycode(XK.string_to_keysym(key))
        xtest.fake_input(d, X.KeyPress, code)
        xtest.fake_input(d, X.KeyRelease, code)
        d.sync()

    def caption():
        return window.get_wm_name()

    def menu_shows():
        # White pixels in text row 24, where its first line stands.
        return 0xFFFFFF in pixels()[23 * CELL * SIZE:24 * CELL * SIZE]

    wait_until(menu_shows, "the menu")
    write_png(os.path.join(out_dir, "menu.png"), pixels())

    press("F1")
    wait_until(lambda: caption() == "0 Punkte    Laenge = 1", "a game to start")
    assets = os.path.dirname(exe)
    head = read_sprite(os.path.join(assets, "Schlange.bmp"))
    food = read_sprite(os.path.join(assets, "Futter.bmp"))
    item_cells = [(x, y) for x in range(16, 393, CELL) for y in range(16, 393, CELL)]

    def food_cell():
        p = pixels()
        return next(((x, y) for x, y in item_cells if cell(p, x, y) == food), None)
    fx, fy = wait_until(food_cell, "the food")

    def head_on(xs, ys):
        # Only the cells on the snake's way are searched, so a look takes well under a tick.
        p = pixels()
        return next(((x, y) for x in xs for y in ys if cell(p, x, y) == head), None)

    # Steer for the food: along the column to its row, then along the row to it. A player's
    # first arrow comes a few ticks into the game, and so does this one.
    time.sleep(0.4)
    hx, hy = 200, 200
    if fy != hy:
        press("Up" if fy < hy else "Down")
        wait_until(lambda: head_on([hx], [fy]), "the head to reach the food's row")
    if fx != hx:
        press("Left" if fx < hx else "Right")
    if wait_until(lambda: caption() != "0 Punkte    Laenge = 1", "the snake to eat", must=False):
        # One tick more shows the grown snake's two cells, unless a wall is that next cell.
        dx = (fx > hx) - (fx < hx)
        dy = 0 if dx else (fy > hy) - (fy < hy)
        nx, ny = fx + CELL * dx, fy + CELL * dy
        if 0 <= nx < SIZE and 0 <= ny < SIZE:
            wait_until(lambda: head_on([nx], [ny]), "one step past the food", must=False)
    write_png(os.path.join(out_dir, "game.png"), pixels())
    # A tick acts on one key and drops the rest, so the second Esc waits for the menu.
    press("Escape")
    wait_until(menu_shows, "the menu after the game")
    press("Escape")
    snake.wait(timeout=TIMEOUT)
finally:
    if snake is not None and snake.poll() is None:
        snake.kill()
        snake.wait()
    xvfb.terminate()
    xvfb.wait()
PY
