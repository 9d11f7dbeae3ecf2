"""What the game shows in its 400 x 400 window: sizes, the menu, cells, sprites on the board."""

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
