#!/usr/bin/env python3
"""Writes the fuzzer's seed corpus: one small valid picture of every kind the decoder reads.

Usage: make_fuzz_corpus.py [directory]   (default: fuzz/corpus beside this script's parent)
"""

import pathlib
import sys

from common.pictures import bmp_bytes


def encode_row(values, width, bpp):
    stride = (width * bpp + 31) // 32 * 4
    row = bytearray(stride)
    for x, value in enumerate(values):
        if bpp <= 8:
            bit = x * bpp
            row[bit // 8] |= value << (8 - bpp - bit % 8)
        else:
            row[x * bpp // 8:(x + 1) * bpp // 8] = value.to_bytes(4, "little")[:bpp // 8]
    return bytes(row)


def bmp(rows, bpp, palette=(), top_down=False, colors_used=0):
    """rows: pixel values from the top row down; palette: 0xRRGGBB entries."""
    width, height = len(rows[0]), len(rows)
    stored = rows if top_down else rows[::-1]
    pixels = b"".join(encode_row(row, width, bpp) for row in stored)
    return bmp_bytes(width, -height if top_down else height, bpp, pixels, palette, colors_used)


def pattern(width, height, levels):
    return [[(x * 3 + y * 5 + x * y) % levels for x in range(width)] for y in range(height)]


def colours(width, height, top):
    return [[top << 24 | (x * 32) << 16 | (y * 32) << 8 | (x ^ y) * 16 for x in range(width)]
            for y in range(height)]


def grey_palette(count):
    return [(i * 255 // (count - 1)) * 0x010101 for i in range(count)]


SEEDS = {
    "1bpp_bottom_up.bmp": bmp(pattern(8, 8, 2), 1, [0x102030, 0xE0D0C0]),
    "1bpp_top_down_padded.bmp": bmp(pattern(3, 5, 2), 1, [0x000000, 0xFFFFFF], top_down=True),
    "4bpp_bottom_up.bmp": bmp(pattern(8, 8, 16), 4, grey_palette(16)),
    "4bpp_top_down_short_palette.bmp": bmp(pattern(5, 8, 6), 4, grey_palette(4), top_down=True,
                                           colors_used=4),
    "8bpp_bottom_up_padded.bmp": bmp(pattern(5, 3, 256), 8, grey_palette(256)),
    "8bpp_top_down.bmp": bmp(pattern(8, 8, 64), 8, grey_palette(64), top_down=True,
                             colors_used=64),
    "24bpp_bottom_up.bmp": bmp(colours(8, 8, 0), 24),
    "24bpp_top_down_padded.bmp": bmp(colours(3, 2, 0), 24, top_down=True),
    "32bpp_bottom_up.bmp": bmp(colours(8, 8, 0xFF), 32),
    "32bpp_top_down_large.bmp": bmp(colours(10, 12, 0x80), 32, top_down=True),
}


def main():
    default = pathlib.Path(__file__).resolve().parent.parent / "fuzz" / "corpus"
    directory = pathlib.Path(sys.argv[1]) if len(sys.argv) > 1 else default
    directory.mkdir(parents=True, exist_ok=True)
    for name, data in SEEDS.items():
        (directory / name).write_bytes(data)


if __name__ == "__main__":
    main()
