#!/usr/bin/env python3
"""The real program with a broken head sprite beside it: it keeps running and shows what it read.

Each case copies the executable and the good sprites into a scratch directory, puts a broken
Schlange.bmp in place, starts a game and looks at the head's start cell: the key colour magenta
where nothing could be read, the rows read where the file ends early, the picture where the file
is odd but whole. Then Esc, Esc must end the program with status 0.

Usage: bad_sprites_test.py --exe PATH/TO/snake [--launcher CMD] [--assets DIR] [unittest args]
"""

import os
import pathlib
import shutil
import struct
import tempfile

from common import procfs
from common.pictures import MAGENTA, bmp_bytes, bmp_rows, sprite_from_bmp
from common.screen import CELL, menu_cells
from harness import case

LARGEST = 2**31 - 1
# Three games' own buffers and the sanitizers' quarantine stay far below the 16 MiB that one read
# of a huge file up to an old cap of that size kept.
HUGE_FILE_GROWTH_KIB = 4096


class Scratch:
    """A directory with a copy of the executable and the good sprites, for one to be replaced."""

    def __init__(self, exe, assets, prefix="snake-bad-sprite-"):
        self.dir = pathlib.Path(tempfile.mkdtemp(prefix=prefix))
        # Open to the user the program runs as, who may not be us (see Target.runs_as_root).
        self.dir.chmod(0o755)
        self.exe = self.dir / os.path.basename(exe)
        shutil.copy2(exe, self.exe)
        for sprite in pathlib.Path(assets).glob("*.bmp"):
            shutil.copy2(sprite, self.dir / sprite.name)

    def close(self):
        for path in self.dir.rglob("*"):
            if path.is_file():
                path.chmod(0o600)
        shutil.rmtree(self.dir)


class BadSpriteTest(case.XProgramCase):
    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        cls.good_bytes = pathlib.Path(cls.target.assets, "Schlange.bmp").read_bytes()
        # The cut case needs a head stored as plain 24-bit rows of 8 pixels.
        if cls.good_bytes[28] != 24 or struct.unpack_from("<ii", cls.good_bytes, 18) != (8, 8):
            raise RuntimeError("Schlange.bmp is no longer an 8 x 8 picture at 24 bits")

    def cases(self):
        """(name, how to put the broken file in place, the head cell the game must show)."""
        magenta = (MAGENTA,) * (CELL * CELL)
        head = self.head
        offset = struct.unpack_from("<I", self.good_bytes, 10)[0]
        stride = CELL * 3
        kept_rows = 3
        # Three whole rows and half of the fourth; bottom-up, the three are the bottom rows.
        cut = self.good_bytes[:offset + kept_rows * stride + stride // 2]
        cut_shows = tuple(head[i] if i // CELL >= CELL - kept_rows else MAGENTA
                          for i in range(CELL * CELL))
        palette = [(i * 97 + 13) % 256 << 16 | (255 - i) << 8 | (i * 5) % 256 for i in range(256)]
        indices = bytes((x * 29 + y * 11 + x * y) % 256 for y in range(CELL) for x in range(CELL))
        many_colours = bmp_bytes(CELL, CELL, 8, indices, palette, colors_used=2**32 - 1)

        def write(data):
            return lambda path: path.write_bytes(data)

        def unreadable(path):
            path.write_bytes(self.good_bytes)
            path.chmod(0)

        # Root reads a file without read permission all the same, and then the game must show
        # the picture; anyone else gets the magenta square.
        root_reads = self.target.runs_as_root()
        return (
            ("no file at all", lambda path: None, magenta),
            ("empty file", write(b""), magenta),
            ("the signature and nothing else", write(b"BM"), magenta),
            ("2^31 - 1 by 2^31 - 1 pixels claimed",
             write(bmp_bytes(LARGEST, LARGEST, 24, b"\0" * 64)), magenta),
            ("negative height: a top-down picture",
             write(bmp_bytes(CELL, -CELL, 24, bmp_rows(head, CELL, True))), head),
            ("16 bits per pixel", write(bmp_bytes(CELL, CELL, 16, b"\x1f\x7c" * 64)), magenta),
            ("2^32 - 1 palette entries claimed at 8 bits", write(many_colours),
             sprite_from_bmp(many_colours)),
            ("pixel offset past the end", write(bmp_bytes(CELL, CELL, 24, bmp_rows(head, CELL),
                                                          pixel_offset=100_000)), magenta),
            ("cut in the middle of a row", write(cut), cut_shows),
            ("a directory with the sprite's name", lambda path: path.mkdir(), magenta),
            ("no read permission", unreadable, head if root_reads else magenta),
        )

    def test_broken_head_sprites_show_what_could_be_read_and_the_program_goes_on(self):
        for name, put_in_place, shows in self.cases():
            with self.subTest(file=name):
                scratch = Scratch(self.target.exe, self.target.assets)
                self.addCleanup(scratch.close)
                (scratch.dir / "Schlange.bmp").unlink()
                put_in_place(scratch.dir / "Schlange.bmp")
                snake = self.start(exe=scratch.exe)
                menu = menu_cells(self.wait_for_menu_on_black(snake))
                self.start_game(snake, head=shows)
                self.assertIsNone(snake.proc.poll(), "the program ended")
                self.escape_to_menu(snake, menu)
                snake.press("Escape")
                self.assert_exits(snake, 0)

    def test_a_huge_sprite_file_costs_no_memory_that_stays(self):
        # A 10 GiB file with nothing stored (sparse), read anew at the start of every game: only
        # the little a sprite file can hold is read, into a buffer that is given back each time.
        scratch = Scratch(self.target.exe, self.target.assets)
        self.addCleanup(scratch.close)
        with open(scratch.dir / "Schlange.bmp", "wb") as huge:
            huge.truncate(10 * 2**30)
        snake = self.start(exe=scratch.exe)
        menu = menu_cells(self.wait_for_menu_on_black(snake))
        before = procfs.resident_kib(snake.proc.pid)
        magenta = (MAGENTA,) * (CELL * CELL)
        self.start_game(snake, head=magenta)
        for _ in range(2):
            self.escape_to_menu(snake, menu)
            snake.press("F1")
            snake.wait_for_picture(lambda pixels: self.game_start_problems(pixels, magenta),
                                   "the first picture of the next game")
        self.escape_to_menu(snake, menu)
        grown = procfs.resident_kib(snake.proc.pid) - before
        # Under a sanitizer, Mesa's allocations for a Wayland window go through the sanitizer's
        # allocator, which keeps what is freed: the figure then says nothing of the game, whose
        # memory the X run of the same build checks.
        if not (self.target.wayland and procfs.sanitizer_in(self.target.exe)):
            self.assertLess(grown, HUGE_FILE_GROWTH_KIB, f"resident memory grew by {grown} KiB")
        snake.press("Escape")
        self.assert_exits(snake, 0)


if __name__ == "__main__":
    case.main()
