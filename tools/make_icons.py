#!/usr/bin/env python3
"""Draws the desktop icons from the game's own sprites and writes them as PNG files.

Usage: make_icons.py [sprite directory [icon directory]]
       (default: the repository's assets/ and packaging/icons/)

Each icon is a little board of 8 x 8 cells in the game's black: a snake of head sprites, as the
game draws its body, coming along the bottom and up the right towards an apple, nearest-neighbour
scaled by a whole factor so every sprite pixel stays a sharp square. Small icons have fewer cells,
so that the sprites keep a readable size. Writes snake-16.png, snake-32.png, snake-48.png and
snake-128.png for the desktop's icon theme; snake.ico, all four in one file, for the Windows
executable; snake-48.bmp, which the game hands its window at run time, in the one picture
format SDL reads without help; and snake-192.png and snake-512.png for the page and its web app
manifest.
"""

import pathlib
import struct
import sys

from common.pictures import bmp_bytes, bmp_rows, png_bytes, read_sprite

CELL = 8
BOARD = 0

# Size: (cells per side, factor, snake cells from the tail to the head, food cell), as (x, y).
DESIGNS = {
    16: (2, 1, [(0, 1), (1, 1)], (1, 0)),
    32: (2, 2, [(0, 1), (1, 1)], (1, 0)),
    48: (3, 2, [(0, 1), (0, 2), (1, 2), (2, 2), (2, 1)], (2, 0)),
    128: (4, 4, [(0, 1), (0, 2), (0, 3), (1, 3), (2, 3), (3, 3), (3, 2), (3, 1)], (3, 0)),
}
# The page's icons, for its tab and for a home screen: the largest design, scaled on.
DESIGNS.update({size: (4, size // 32, *DESIGNS[128][2:]) for size in (192, 512)})
DESKTOP_SIZES = (16, 32, 48, 128)


def sprite_rows(path):
    """The top-left 8 x 8 pixels of the sprite file as 0xRRGGBB, in rows from the top."""
    sprite = read_sprite(path, CELL)
    return [sprite[y * CELL:(y + 1) * CELL] for y in range(CELL)]


def compose(cells, factor, snake, food, sprites):
    side = cells * CELL
    board = [[BOARD] * side for _ in range(side)]
    placed = [(cell, sprites["head"]) for cell in snake] + [(food, sprites["food"])]
    for (cx, cy), sprite in placed:
        for y in range(CELL):
            board[cy * CELL + y][cx * CELL:(cx + 1) * CELL] = sprite[y]
    return [[pixel for pixel in row for _ in range(factor)] for row in board for _ in range(factor)]


def ico_image(size, pixels):
    """One image of an icon file: a 32-bit BGRA bitmap, opaque, bottom row first, its height
    doubled for the AND mask that follows (all clear: every pixel shows)."""
    header = struct.pack("<IiiHHIIiiII", 40, size, 2 * size, 1, 32, 0, 0, 0, 0, 0, 0)
    rows = [b"".join(struct.pack("<I", 0xFF000000 | p) for p in pixels[y * size:(y + 1) * size])
            for y in range(size)]
    mask_row = b"\0" * (((size + 31) // 32) * 4)
    return header + b"".join(reversed(rows)) + mask_row * size


def ico_bytes(images):
    """An icon file holding the {size: pixels} images, smallest first."""
    sizes = sorted(images)
    data = [ico_image(size, images[size]) for size in sizes]
    offset = 6 + 16 * len(sizes)
    directory = struct.pack("<HHH", 0, 1, len(sizes))
    for size, image in zip(sizes, data):
        directory += struct.pack("<BBBBHHII", size % 256, size % 256, 0, 0, 1, 32, len(image),
                                 offset)
        offset += len(image)
    return directory + b"".join(data)


def main():
    repo = pathlib.Path(__file__).resolve().parent.parent
    sprite_dir = pathlib.Path(sys.argv[1]) if len(sys.argv) > 1 else repo / "assets"
    icon_dir = pathlib.Path(sys.argv[2]) if len(sys.argv) > 2 else repo / "packaging" / "icons"
    sprites = {"head": sprite_rows(sprite_dir / "Schlange.bmp"),
               "food": sprite_rows(sprite_dir / "Futter.bmp")}
    icon_dir.mkdir(parents=True, exist_ok=True)
    images = {}
    for size, (cells, factor, snake, food) in DESIGNS.items():
        rows = compose(cells, factor, snake, food, sprites)
        if len(rows) != size:
            raise AssertionError(f"the {size} design comes out {len(rows)} pixels wide")
        images[size] = [pixel for row in rows for pixel in row]
        (icon_dir / f"snake-{size}.png").write_bytes(png_bytes(size, size, images[size]))
    (icon_dir / "snake.ico").write_bytes(ico_bytes({size: images[size] for size in DESKTOP_SIZES}))
    window_size = 48
    (icon_dir / f"snake-{window_size}.bmp").write_bytes(
        bmp_bytes(window_size, window_size, 24, bmp_rows(images[window_size], window_size)))


if __name__ == "__main__":
    main()
