#!/usr/bin/env python3
"""Draws the game's five 8 x 8 sprites and writes them as BMP files.

Usage: make_sprites.py [directory]   (default: the repository's assets/)

Each sprite is a pixel map with its own colour legend. The screen behind them is black, so the
background inside a sprite is near-black: pure black, pure white and the key colour magenta never
appear in a sprite, which keeps them apart from the screen, the text and an image that failed to
load.
"""

import pathlib
import sys

from common.pictures import bmp_bytes

BACKGROUND = 0x101010
FORBIDDEN = {0x000000: "pure black", 0xFFFFFF: "pure white", 0xFF00FF: "the key colour"}

# A green body segment, lit from the top left, with one diamond scale: a long snake shows its
# length segment by segment.
SNAKE = ("""
    .DDDDDD.
    DLLGGGGD
    DLGGLGGD
    DGGLYLGD
    DGLYLGGD
    DGGLGGdD
    DGGGGddD
    .DDDDDD.
""", {".": BACKGROUND, "D": 0x1B5E20, "G": 0x2E9E3A, "L": 0x7BD651, "Y": 0xD4EC6A,
      "d": 0x1F7A2A})

# A red apple with a brown stalk, a green leaf and a shine on its left.
FOOD = ("""
    ....SLL.
    ...S.LL.
    .RRSRRR.
    RHRRRRRR
    RHRRRRRR
    RRRRRRRd
    .RRRRRd.
    ..Rd.d..
""", {".": BACKGROUND, "S": 0x7A4A1E, "L": 0x3CB043, "R": 0xD8262A, "H": 0xF6A0A0,
      "d": 0x8C1418})

# A gold star.
BONUS = ("""
    ...YY...
    ...YY...
    YYYLLYYY
    .OYLLYO.
    ..YYYY..
    .YYOOYY.
    .YO..OY.
    .O....O.
""", {".": BACKGROUND, "Y": 0xFFCC1A, "L": 0xFFF2A8, "O": 0xE07A10})

# A cut blue gem.
BONUS2 = ("""
    ..CCCC..
    .CWCCBC.
    CCCBBBBC
    NBBBBBBN
    .NBBBBN.
    ..NBBN..
    ...NN...
    ........
""", {".": BACKGROUND, "C": 0x8FE3FF, "W": 0xEAF8FF, "B": 0x2F7BEA, "N": 0x173C9E})

# A violet mushroom with pale spots on a cream stalk.
BONUS3 = ("""
    ..VVVV..
    .VSVVSV.
    VVVVVVSV
    VSVVSVVV
    DDDDDDDD
    ..CCCC..
    ..CCCC..
    ..cccc..
""", {".": BACKGROUND, "V": 0x9B3FD0, "S": 0xF2E6F4, "D": 0x5E2484, "C": 0xEFDDB4,
      "c": 0xC9B48A})


def pixels(sprite):
    art, legend = sprite
    rows = [line.strip() for line in art.strip().splitlines()]
    assert len(rows) == 8 and all(len(row) == 8 for row in rows), "a sprite is 8 x 8"
    for colour in legend.values():
        assert colour not in FORBIDDEN, f"{colour:06X} is {FORBIDDEN.get(colour)}"
    return [[legend[symbol] for symbol in row] for row in rows]


def bmp(bpp, stored_rows, palette=()):
    """stored_rows: the encoded rows, bottom row first as in an ordinary BMP."""
    return bmp_bytes(8, 8, bpp, b"".join(stored_rows), palette, colors_used=len(palette))


def direct(sprite, bpp):
    """24-bit rows hold blue, green, red; 32-bit ones add an opaque top byte."""
    rows = []
    for row in reversed(pixels(sprite)):
        if bpp == 24:
            rows.append(b"".join(colour.to_bytes(3, "little") for colour in row))
        else:
            rows.append(b"".join((0xFF000000 | colour).to_bytes(4, "little") for colour in row))
    return bmp(bpp, rows)


def indexed(sprite, bpp):
    """The palette holds the legend's colours only, and says so in the colours-used field."""
    grid = pixels(sprite)
    palette = list(dict.fromkeys(sprite[1].values()))
    assert len(palette) <= 1 << bpp
    rows = []
    for row in reversed(grid):
        indices = [palette.index(colour) for colour in row]
        if bpp == 8:
            rows.append(bytes(indices))
        else:  # two pixels a byte, the left one in the high half; 8 pixels need no padding
            rows.append(bytes(indices[i] << 4 | indices[i + 1] for i in range(0, 8, 2)))
    return bmp(bpp, rows, palette)


SPRITES = {
    "Schlange.bmp": lambda: direct(SNAKE, 24),
    "Futter.bmp": lambda: direct(FOOD, 24),
    "Bonus.bmp": lambda: indexed(BONUS, 8),
    "Bonus2.bmp": lambda: indexed(BONUS2, 4),
    "Bonus3.bmp": lambda: direct(BONUS3, 32),
}


def main():
    default = pathlib.Path(__file__).resolve().parent.parent / "assets"
    directory = pathlib.Path(sys.argv[1]) if len(sys.argv) > 1 else default
    directory.mkdir(parents=True, exist_ok=True)
    for name, make in SPRITES.items():
        (directory / name).write_bytes(make())


if __name__ == "__main__":
    main()
