"""What the game shows in its 400 x 400 window: sizes, the menu, cells, sprites on the board; and
the full screen around it."""

import array
import functools
import os
import re

SIZE = 400
CELL = 8
WHITE = 0xFFFFFF
# The thin frame just outside a full-screen picture.
FRAME = 0x404040
HEAD_START = (200, 200)
ITEM_CELLS = range(16, 393, CELL)
GAME_CAPTION = "0 Punkte    Laenge = 1"
MENU_LINES = ((24, 13, "F1 = Neues Spiel starten"), (25, 18, "Esc = Beenden"))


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


def cells_showing(pixels, sprite):
    """Every cell whose 64 pixels are the sprite's."""
    # One lit pixel of the sprite rules out almost every cell before the whole cell is compared.
    probe = next((i for i, p in enumerate(sprite) if p), 0)
    dy, dx = divmod(probe, CELL)
    want = sprite[probe]
    return {(x, y) for y in range(0, SIZE, CELL) for x in range(0, SIZE, CELL)
            if pixels[(y + dy) * SIZE + x + dx] == want and cell_at(pixels, x, y) == sprite}


def game_start_problems(pixels, head, food):
    """Head at its start, food on an item cell, all else black; empty when so."""
    lit = grid_of_lit_cells(pixels)
    head_cell = cell_at(pixels, *HEAD_START)
    if head_cell == xor_cells(head, food) and lit == [HEAD_START]:
        return []  # the food came to lie under the head; both were drawn with xor
    if head_cell != head:
        wrong = sorted({hex(p) for p, q in zip(head_cell, head) if p != q})
        return [f"the cell at {HEAD_START} is not the head ({wrong[:4]}); lit {lit[:8]}"]
    food_cells = [(x, y) for x in ITEM_CELLS for y in ITEM_CELLS
                  if (x, y) != HEAD_START and cell_at(pixels, x, y) == food]
    if len(food_cells) != 1:
        return [f"food shows on {food_cells[:8]}; lit cells {lit[:8]}"]
    stray = [c for c in lit if c not in (HEAD_START, food_cells[0])]
    return [f"stray pixels in cells {stray[:8]}"] if stray else []


def full_screen_layout(screen_w, screen_h):
    """The factor and the top-left corner of the scaled picture on a full screen."""
    factor = min(screen_w // SIZE, screen_h // SIZE)
    return factor, (screen_w - SIZE * factor) // 2, (screen_h - SIZE * factor) // 2


def _font_source():
    """The game's font, src/services/font.cpp of the tree that holds these tools."""
    folder = os.path.dirname(os.path.abspath(__file__))
    while not os.path.exists(os.path.join(folder, "src", "services", "font.cpp")):
        if os.path.dirname(folder) == folder:
            raise RuntimeError("no src/services/font.cpp above tools/common")
        folder = os.path.dirname(folder)
    return os.path.join(folder, "src", "services", "font.cpp")


@functools.lru_cache(maxsize=None)
def font():
    """The game's glyphs as drawn in its source: {character: 8 rows of 8 '#' or '.'}, the box
    that stands for every other character under None."""
    with open(_font_source(), encoding="utf-8") as source:
        text = source.read()
    glyphs = {}
    for char, body in re.findall(r"\{'(\\?.)',\s*\{((?:\s*\"[#.]{8}\",?){8})\}\}", text):
        char = None if char == "\\0" else char[-1]
        glyphs[char] = re.findall(r'"([#.]{8})"', body)
    if len(glyphs) != 96:
        raise RuntimeError(f"{len(glyphs)} glyphs read from the font, not 96")
    return glyphs


def margin_caption(screen_w, screen_h, caption):
    """(factor, [(x, y, text)...]) of an ASCII caption in a full screen's margin: the largest whole
    factor up to the picture's at which it fits outside the frame, as one line centred above or
    else as the two lines on either side of its run of spaces, centred on the left; (0, []) where
    it fits nowhere."""
    factor, left, top = full_screen_layout(screen_w, screen_h)
    thickness = max(1, factor // 2)
    above, beside = top - min(top, thickness), left - min(left, thickness)
    lines = re.split(r" {2,}", caption, maxsplit=1)
    columns = max(map(len, lines))

    def fitting(width, height, columns, rows):
        if not caption or width <= 0 or height <= 0:
            return 0
        return min(width // (CELL * columns), height // (CELL * rows), factor)
    over, side = fitting(screen_w, above, len(caption), 1), fitting(beside, screen_h, columns,
                                                                     len(lines))
    if over == side == 0:
        return 0, []
    if over >= side:
        glyph = CELL * over
        return over, [((screen_w - len(caption) * glyph) // 2, (above - glyph) // 2, caption)]
    glyph = CELL * side
    x, y = (beside - columns * glyph) // 2, (screen_h - len(lines) * glyph) // 2
    return side, [(x, y + i * glyph, line) for i, line in enumerate(lines)]


def draw_text(screen, screen_w, x, y, text, factor, color=WHITE):
    """Paints the text into the screen's words in the game's font, white on black, each glyph
    pixel a factor x factor block."""
    for i, char in enumerate(text):
        rows = font().get(char, font()[None])
        for gy, row in enumerate(rows):
            for gx, bit in enumerate(row):
                left = x + (i * CELL + gx) * factor
                for line in range(y + gy * factor, y + (gy + 1) * factor):
                    screen[line * screen_w + left:line * screen_w + left + factor] = array.array(
                        "I", [color if bit == "#" else 0] * factor)


def full_screen(picture, screen_w, screen_h, frame=FRAME, caption="", white=WHITE):
    """The whole screen the 400 x 400 picture should make: scaled, centred on black, in a thin
    dim frame (half a scaled pixel, at least one) where the screen leaves room for it, and the
    caption in the margin where it fits."""
    factor, left, top = full_screen_layout(screen_w, screen_h)
    side = SIZE * factor
    screen = array.array("I", bytes(4 * screen_w * screen_h))
    thickness = max(1, factor // 2)
    frame_left, frame_top = max(0, left - thickness), max(0, top - thickness)
    frame_right = min(screen_w, left + side + thickness)
    frame_bottom = min(screen_h, top + side + thickness)
    for y in range(frame_top, frame_bottom):
        screen[y * screen_w + frame_left:y * screen_w + frame_right] = array.array(
            "I", [frame] * (frame_right - frame_left))
    for y in range(SIZE):
        line = array.array("I")
        for pixel in picture[y * SIZE:(y + 1) * SIZE]:
            line.extend([pixel] * factor)
        for row in range(top + y * factor, top + (y + 1) * factor):
            screen[row * screen_w + left:row * screen_w + left + side] = line
    text_factor, lines = margin_caption(screen_w, screen_h, caption)
    for x, y, text in lines:
        draw_text(screen, screen_w, x, y, text, text_factor, white)
    return screen


def picture_in_full_screen(screen, screen_w, screen_h):
    """The 400 x 400 picture behind a whole full screen's words: one pixel of each block."""
    factor, left, top = full_screen_layout(screen_w, screen_h)
    return [screen[(top + y * factor) * screen_w + left + x * factor]
            for y in range(SIZE) for x in range(SIZE)]


def stretched(picture, side):
    """The 400 x 400 picture stretched to side x side device pixels without smoothing: each
    device pixel shows the picture's pixel under its centre."""
    source = [(2 * i + 1) * SIZE // (2 * side) for i in range(side)]
    return [picture[sy * SIZE + sx] for sy in source for sx in source]


def unstretched(pixels, side):
    """The 400 x 400 picture behind side x side device pixels stretched from it."""
    pick = [0] * SIZE
    for i in range(side):
        pick[(2 * i + 1) * SIZE // (2 * side)] = i
    return [pixels[py * side + px] for py in pick for px in pick]


def first_difference(seen, wanted, width):
    """Where two screens of that width first differ, and how; None where they do not."""
    for i, (a, b) in enumerate(zip(seen, wanted)):
        if a != b:
            return f"first difference at ({i % width}, {i // width}): {a:#08x}, not {b:#08x}"
    return None

