"""Pictures as lists of 0xRRGGBB words, row by row from the top: BMP and PNG in and out."""

import pathlib
import struct
import zlib

MAGENTA = 0xFF00FF


def rgb565_to_rgb888(pixel):
    """A 16-bit display's RGB565 pixel as 0xRRGGBB, each channel's top bits repeated below it."""
    red, green, blue = pixel >> 11, (pixel >> 5) & 0x3F, pixel & 0x1F
    return ((red << 3 | red >> 2) << 16) | ((green << 2 | green >> 4) << 8) | (blue << 3 | blue >> 2)


def as_on_16_bits(color):
    """The 0xRRGGBB colour a 16-bit display shows for color: its channels cut to 5, 6, 5 bits."""
    red, green, blue = color >> 16 & 0xFF, color >> 8 & 0xFF, color & 0xFF
    return rgb565_to_rgb888((red >> 3) << 11 | (green >> 2) << 5 | blue >> 3)


def read_bmp(data):
    """(width, height, pixels) of an uncompressed BMP with a 40-byte header, at 1, 4, 8, 24 or 32
    bits per pixel; raises ValueError for anything else or for pixel data that ends early.

    As the game reads them: an index past the palette is black, and 32-bit pixels keep their low
    three bytes.
    """
    if data[:2] != b"BM":
        raise ValueError("not a BMP")
    pixel_offset, = struct.unpack_from("<I", data, 10)
    (header, width, height, _planes, bpp, compression, _size, _xr, _yr,
     colors_used, _important) = struct.unpack_from("<IiiHHIIiiII", data, 14)
    if header != 40 or compression != 0 or bpp not in (1, 4, 8, 24, 32) or width <= 0:
        raise ValueError(f"header {header}, {bpp} bits, compression {compression}")
    top_down = height < 0
    height = abs(height)
    palette = []
    if bpp <= 8:
        count = min(colors_used or 1 << bpp, 1 << bpp)
        for i in range(count):
            b, g, r, _ = data[54 + 4 * i:58 + 4 * i]
            palette.append(r << 16 | g << 8 | b)
    stride = (width * bpp + 31) // 32 * 4
    pixels = []
    for y in range(height):
        stored = y if top_down else height - 1 - y
        row = data[pixel_offset + stored * stride:pixel_offset + (stored + 1) * stride]
        if len(row) < stride:
            raise ValueError("pixel data ends early")
        for x in range(width):
            if bpp == 24:
                b, g, r = row[3 * x:3 * x + 3]
                pixels.append(r << 16 | g << 8 | b)
            elif bpp == 32:
                pixels.append(struct.unpack_from("<I", row, 4 * x)[0] & 0xFFFFFF)
            else:
                bit = x * bpp
                index = row[bit // 8] >> (8 - bpp - bit % 8) & ((1 << bpp) - 1)
                pixels.append(palette[index] if index < len(palette) else 0)
    return width, height, pixels


def sprite_from_bmp(data, size=8):
    """The top-left size x size pixels, as the game puts a picture on its sprite: what a smaller
    picture does not cover keeps the key colour, magenta."""
    width, height, pixels = read_bmp(data)
    sprite = [MAGENTA] * (size * size)
    for y in range(min(height, size)):
        for x in range(min(width, size)):
            sprite[y * size + x] = pixels[y * width + x]
    return tuple(sprite)


def read_sprite(path, size=8):
    try:
        return sprite_from_bmp(pathlib.Path(path).read_bytes(), size)
    except ValueError as bad:
        raise ValueError(f"{path}: {bad}") from None


def bmp_rows(pixels, width, top_down=False):
    """0xRRGGBB pixels as 24-bit BMP rows in storage order, each padded to 4 bytes."""
    padding = b"\0" * (-3 * width % 4)
    rows = [b"".join(struct.pack("<I", p)[:3] for p in pixels[y:y + width]) + padding
            for y in range(0, len(pixels), width)]
    return b"".join(rows if top_down else rows[::-1])


def bmp_bytes(width, height, bpp, pixel_data=b"", palette=(), colors_used=0, pixel_offset=None):
    """A file and info header as a writer would put them, then the palette (0xRRGGBB) and the
    pixel bytes as given; a negative height says the rows are stored top-down."""
    table = b"".join(struct.pack("<I", colour) for colour in palette)
    offset = 14 + 40 + len(table) if pixel_offset is None else pixel_offset
    file_header = struct.pack("<2sIHHI", b"BM", 14 + 40 + len(table) + len(pixel_data), 0, 0,
                              offset)
    info_header = struct.pack("<IiiHHIIiiII", 40, width, height, 1, bpp, 0, len(pixel_data),
                              2835, 2835, colors_used, 0)
    return file_header + info_header + table + pixel_data


def png_bytes(width, height, pixels):
    """An 8-bit RGB PNG of the 0xRRGGBB pixels, each row behind filter byte 0."""
    raw = b"".join(b"\0" + b"".join(p.to_bytes(3, "big")
                                    for p in pixels[y * width:(y + 1) * width])
                   for y in range(height))

    def chunk(kind, data):
        return (struct.pack(">I", len(data)) + kind + data +
                struct.pack(">I", zlib.crc32(kind + data)))
    header = struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) +
            chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


def write_png(path, width, height, pixels):
    pathlib.Path(path).write_bytes(png_bytes(width, height, pixels))


def read_png(data):
    """(width, height, pixels) of a non-interlaced 8-bit RGB or RGBA PNG; alpha is dropped."""
    assert data[:8] == b"\x89PNG\r\n\x1a\n"
    pos, chunks, header = 8, [], None
    while pos < len(data):
        (length,) = struct.unpack(">I", data[pos:pos + 4])
        kind, body = data[pos + 4:pos + 8], data[pos + 8:pos + 8 + length]
        if kind == b"IHDR":
            header = struct.unpack(">IIBBBBB", body)
        elif kind == b"IDAT":
            chunks.append(body)
        pos += 12 + length
    width, height, depth, colour, _, _, interlace = header
    assert depth == 8 and colour in (2, 6) and interlace == 0, header
    channels = 4 if colour == 6 else 3
    raw = zlib.decompress(b"".join(chunks))
    stride = width * channels
    pixels, previous = [], bytearray(stride)
    for y in range(height):
        kind = raw[y * (stride + 1)]
        line = bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for i in range(stride):
            left = line[i - channels] if i >= channels else 0
            up = previous[i]
            corner = previous[i - channels] if i >= channels else 0
            if kind == 1:
                line[i] = (line[i] + left) & 0xFF
            elif kind == 2:
                line[i] = (line[i] + up) & 0xFF
            elif kind == 3:
                line[i] = (line[i] + (left + up) // 2) & 0xFF
            elif kind == 4:
                p = left + up - corner
                pa, pb, pc = abs(p - left), abs(p - up), abs(p - corner)
                nearest = left if pa <= pb and pa <= pc else up if pb <= pc else corner
                line[i] = (line[i] + nearest) & 0xFF
        pixels.extend(int.from_bytes(line[x * channels:x * channels + 3], "big")
                      for x in range(width))
        previous = line
    return width, height, pixels
