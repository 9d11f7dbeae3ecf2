#!/usr/bin/python3
"""Takes the pictures of the game shown in docs/: the menu (docs/menu.png) and a game in
progress (docs/game.png), each exactly the 400 x 400 window, from build-release/snake in an Xvfb
of its own; a game in full screen on a 1280 x 800 screen, its caption in the margin
(docs/fullscreen.png), in an Xvfb with openbox; and the menu's window on displays scaled to 200 %
and 150 %, in device pixels (docs/window-200.png, docs/window-150.png), under a headless sway.
Build first; needs Xvfb, openbox, python3-xlib, sway and grim.

Usage: tools/screenshots.py [path/to/snake]   (default: build-release/snake)
"""

import os
import pathlib
import sys
import time

REPO = pathlib.Path(__file__).resolve().parent.parent
# The real-window harness lives beside the window tests.
sys.path.insert(0, str(REPO / "tests" / "window"))
from common.pictures import read_sprite, write_png  # noqa: E402
from common.screen import (CELL, GAME_CAPTION, HEAD_START, ITEM_CELLS, SIZE, cell_at,  # noqa: E402
                           menu_problems, picture_in_full_screen, unstretched)
from common.waiting import wait_until  # noqa: E402
from harness.program import Snake  # noqa: E402
from harness.wayland import (Compositor, WaylandSnake, read_ppm,  # noqa: E402
                             require_wayland_tools)
from harness.xserver import XServer, require_x_tools  # noqa: E402

DOCS = REPO / "docs"
# Generous for a loaded machine; the shot is taken as soon as the picture is there.
TIMEOUT = 15.0


def main():
    exe = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else "build-release/snake").resolve()
    if not os.access(exe, os.X_OK):
        sys.exit(f"no executable at {exe}; build first")
    require_x_tools(window_manager=True)
    require_wayland_tools()
    DOCS.mkdir(exist_ok=True)
    server = XServer()
    snake = Snake(server, exe)
    try:
        take_pictures(snake, exe.parent)
    finally:
        snake.kill()
        server.close()
    take_full_screen(exe)
    for scale, name in ((2, "window-200.png"), (1.5, "window-150.png")):
        take_scaled_window(exe, scale, name)


def shoot(snake, name):
    write(name, SIZE, SIZE, snake.pixels())


def write(name, width, height, pixels):
    path = DOCS / name
    write_png(path, width, height, pixels)
    print(f"wrote {path}")


def take_full_screen(exe):
    server = XServer((1280, 800), window_manager=True)
    snake = Snake(server, exe)
    try:
        snake.wait_for_window()
        snake.wait_for_picture(menu_problems, "the menu", TIMEOUT)
        snake.press("F1")
        snake.wait_for_caption(GAME_CAPTION)
        play_a_meal(snake, exe.parent)
        # Paused, so that the switch loses no tick of the game; Alt+Enter is no key to it.
        snake.press("Return")
        picture = snake.pixels()
        snake.type(("Alt_L", "Return"))
        width, height = server.size

        def shown():
            if snake.geometry() != (0, 0, width, height):
                return None, f"the window at {snake.geometry()}"
            words = snake.image_words(0, 0, width, height)
            behind = picture_in_full_screen(words, width, height)
            return (words if behind == picture else None), "the picture not yet scaled"
        write("fullscreen.png", width, height, list(wait_until(shown, TIMEOUT, "full screen")))
    finally:
        snake.kill()
        server.close()


def take_scaled_window(exe, scale, name):
    server = Compositor((1920, 1080), scale)
    snake = WaylandSnake(server, exe)
    side = round(SIZE * scale)

    def menu():
        x, y, width, height = snake.geometry()
        shot = read_ppm(server.run("grim", "-t", "ppm", "-g", f"{x},{y} {width}x{height}",
                                   "-").stdout)
        good = shot[:2] == (side, side) and not menu_problems(unstretched(shot[2], side))
        return (shot[2] if good else None), f"{shot[0]} x {shot[1]} device pixels"
    try:
        snake.wait_for_window()
        write(name, side, side, wait_until(menu, TIMEOUT, f"the menu at {scale:g} x"))
    finally:
        snake.kill()
        server.close()


def take_pictures(snake, assets):
    snake.wait_for_window()
    snake.wait_for_picture(menu_problems, "the menu", TIMEOUT)
    shoot(snake, "menu.png")

    snake.press("F1")
    snake.wait_for_caption(GAME_CAPTION)
    play_a_meal(snake, assets)
    shoot(snake, "game.png")
    # A tick acts on one key and drops the rest, so the second Esc waits for the menu.
    snake.press("Escape")
    wait_until(lambda: (snake.proc.poll() is None and
                        0xFFFFFF in snake.pixels()[23 * CELL * SIZE:24 * CELL * SIZE],
                        "no menu line"), TIMEOUT, "the menu after the game")
    snake.press("Escape")
    snake.exit_status(TIMEOUT)


def play_a_meal(snake, assets):
    """Steers the snake of a game just started to the food, and one cell on where it can."""
    head = read_sprite(assets / "Schlange.bmp")
    food = read_sprite(assets / "Futter.bmp")

    def food_cell():
        pixels = snake.pixels()
        return next(((x, y) for x in ITEM_CELLS for y in ITEM_CELLS
                     if cell_at(pixels, x, y) == food), None), "no food on the board"
    fx, fy = wait_until(food_cell, TIMEOUT, "the food")

    def head_on(xs, ys):
        # Only the cells on the snake's way are searched, so a look takes well under a tick.
        pixels = snake.pixels()
        return next(((x, y) for x in xs for y in ys if cell_at(pixels, x, y) == head),
                    None), "the head elsewhere"

    # Steer for the food: along the column to its row, then along the row to it. A player's
    # first arrow comes a few ticks into the game, and so does this one.
    time.sleep(0.4)
    hx, hy = HEAD_START
    if fy != hy:
        snake.press("Up" if fy < hy else "Down")
        wait_until(lambda: head_on([hx], [fy]), TIMEOUT, "the head to reach the food's row")
    if fx != hx:
        snake.press("Left" if fx < hx else "Right")
    try:
        wait_until(lambda: (snake.captions()[0] != GAME_CAPTION, "no meal yet"), TIMEOUT,
                   "the snake to eat")
        # One tick more shows the grown snake's two cells, unless a wall is that next cell.
        dx = (fx > hx) - (fx < hx)
        dy = 0 if dx else (fy > hy) - (fy < hy)
        nx, ny = fx + CELL * dx, fy + CELL * dy
        if 0 <= nx < SIZE and 0 <= ny < SIZE:
            wait_until(lambda: head_on([nx], [ny]), TIMEOUT, "one step past the food")
    except AssertionError as missed:
        print(f"screenshots: {missed}; taking the game as it is", file=sys.stderr)


if __name__ == "__main__":
    main()
