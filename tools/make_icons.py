#!/usr/bin/env python3
"""Draws the desktop icons from the game's own sprites and writes them as PNG files.

Usage: make_icons.py [sprite directory [icon directory]]
       (default: the repository's assets/ and packaging/icons/)

Each icon is a little board of 8 x 8 cells in the game's black: a snake of head sprites, as the
game draws its body, coming along the bottom and up the right towards an apple, nearest-neighbour
scaled by a whole factor so every sprite pixel stays a sharp square. Small icons have fewer cells,
so that the sprites keep a readable size. Writes snake-16.png, snake-32.png, snake-48.png and
snake-128.png.
"""

import pathlib
import struct
import sys
import zlib

CELL = 8
BOARD = (0, 0, 0)

# Size: (cells per side, factor, snake cells from the tail to the head, food cell), as (x, y).
DESIGNS = {
    16: (2, 1, [(0, 1), (1, 1)], (1, 0)),
    32: (2, 2, [(0, 1), (1, 1)], (1, 0)),
    48: (3, 2, [(0, 1), (0, 2), (1, 2), (2, 2), (2, 1)], (2, 0)),
    128: (4, 4, [(0, 1), (0, 2), (0, 3), (1, 3), (2, 3), (3, 3), (3, 2), (3, 1)], (3, 0)),
}


def read_sprite(path):
    """The top-left 8 x 8 pixels of an uncompressed BMP as (r, g, b), row by row from the top."""
    data = pathlib.Path(path).read_bytes()
    if data[:2] != b"BM":
        raise ValueError(f"{path}: not a BMP")
    pixel_offset, = struct.unpack_from("<I", data, 10)
    header, width, height, _planes, bpp, compression = struct.unpack_from("<IiiHHI", data, 14)
    colors_used, = struct.unpack_from("<I", data, 46)
    if header != 40 or compression != 0 or bpp not in (1, 4, 8, 24, 32):
        raise ValueError(f"{path}: header {header}, {bpp} bits, compression {compression}")
    if width < CELL or abs(height) < CELL:
        raise ValueError(f"{path}: {width} x {height} is smaller than a cell")
    palette = []
    if bpp <= 8:
        for i in range(min(colors_used or 1 << bpp, 1 << bpp)):
            b, g, r = data[54 + 4 * i:57 + 4 * i]
            palette.append((r, g, b))
    stride = (width * bpp + 31) // 32 * 4
    rows = []
    for y in range(CELL):
        stored = y if height < 0 else height - 1 - y
        row = data[pixel_offset + stored * stride:pixel_offset + (stored + 1) * stride]
        if len(row) < stride:
            raise ValueError(f"{path}: pixel data ends early")
        pixels = []
        for x in range(CELL):
            if bpp >= 24:
                b, g, r = row[x * bpp // 8:x * bpp // 8 + 3]
                pixels.append((r, g, b))
            else:
                bit = x * bpp
                index = row[bit // 8] >> (8 - bpp - bit % 8) & ((1 << bpp) - 1)
                pixels.append(palette[index] if index < len(palette) else BOARD)
        rows.append(pixels)
    return rows


def compose(cells, factor, snake, food, sprites):
    side = cells * CELL
    board = [[BOARD] * side for _ in range(side)]
    placed = [(cell, sprites["head"]) for cell in snake] + [(food, sprites["food"])]
    for (cx, cy), sprite in placed:
        for y in range(CELL):
            board[cy * CELL + y][cx * CELL:(cx + 1) * CELL] = sprite[y]
    return [[pixel for pixel in row for _ in range(factor)] for row in board for _ in range(factor)]


def png(rows):
    """An opaque 8-bit RGB PNG of the rows."""
    height, width = len(rows), len(rows[0])

    def chunk(kind, body):
        return (struct.pack(">I", len(body)) + kind + body +
                struct.pack(">I", zlib.crc32(kind + body) & 0xFFFFFFFF))
    raw = b"".join(b"\0" + bytes(channel for pixel in row for channel in pixel) for row in rows)
    return (b"\x89PNG\r\n\x1a\n" +
            chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)) +
            chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


def main():
    repo = pathlib.Path(__file__).resolve().parent.parent
    sprite_dir = pathlib.Path(sys.argv[1]) if len(sys.argv) > 1 else repo / "assets"
    icon_dir = pathlib.Path(sys.argv[2]) if len(sys.argv) > 2 else repo / "packaging" / "icons"
    sprites = {"head": read_sprite(sprite_dir / "Schlange.bmp"),
               "food": read_sprite(sprite_dir / "Futter.bmp")}
    icon_dir.mkdir(parents=True, exist_ok=True)
    for size, (cells, factor, snake, food) in DESIGNS.items():
        rows = compose(cells, factor, snake, food, sprites)
        if len(rows) != size:
            raise AssertionError(f"the {size} design comes out {len(rows)} pixels wide")
        (icon_dir / f"snake-{size}.png").write_bytes(png(rows))


if __name__ == "__main__":
    main()
