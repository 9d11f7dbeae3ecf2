"""Plays the real window by what it shows: finds the head, steers to the food, runs into itself.

The program draws the whole body with the head's picture, so the head is told from the body by
where it went: each tick one new head-picture cell appears next to the last head. Keys go in one
per tick: the next one only after the head has moved, since a tick acts on one key and drops the
rest.
"""

import re
import time

from common.screen import CELL, HEAD_START, MENU_LINES, SIZE, cells_showing, menu_cells, text_cell

STEPS = {"Up": (0, -CELL), "Down": (0, CELL), "Left": (-CELL, 0), "Right": (CELL, 0)}
REVERSE = {"Up": "Down", "Down": "Up", "Left": "Right", "Right": "Left"}
TURN_RIGHT = {"Up": "Right", "Right": "Down", "Down": "Left", "Left": "Up"}
LAST = SIZE - CELL
# Where "Game Over!" stands (row 25 from column 20), with the menu's letters it shares.
MESSAGE_LETTERS = {(25, 21): "a", (25, 23): "e", (25, 27): "e", (25, 28): "r"}


def on_board(cell):
    return 0 <= cell[0] <= LAST and 0 <= cell[1] <= LAST


def step(cell, direction):
    dx, dy = STEPS[direction]
    return cell[0] + dx, cell[1] + dy


def length_in(captions):
    for name in captions:
        found = re.search(r"Laenge = (\d+)$", name or "")
        if found:
            return int(found.group(1))
    return None


class HeadTracker:
    """Follows the head from its start cell through the frames it is shown."""

    def __init__(self, head_sprite):
        self.sprite = head_sprite
        self.head = HEAD_START
        self.heading = None
        self.seen = {HEAD_START}
        self.moves = 0

    def update(self, pixels):
        """Takes a frame; returns how many cells the head moved since the last one."""
        cells = cells_showing(pixels, self.sprite)
        new = cells - self.seen
        moved = 0
        # Frames can miss ticks; the head's trail is then several new cells in a row.
        while True:
            nexts = [(d, step(self.head, d)) for d in STEPS if step(self.head, d) in new]
            if len(nexts) != 1:
                break
            self.heading, self.head = nexts[0]
            new.discard(self.head)
            moved += 1
        if not moved and len(new) == 1:
            # The head went through a cell that already showed its picture (the start cell
            # keeps one when the very first tick moves) and came out on the far side.
            cell = new.pop()
            dx, dy = cell[0] - self.head[0], cell[1] - self.head[1]
            self.heading = next((d for d, (sx, sy) in STEPS.items()
                                 if (sx * dy == sy * dx) and sx * dx + sy * dy > 0), None)
            self.head = cell
            moved = 1
        self.seen = cells
        self.moves += moved
        return moved


class Driver:
    """Turns keys into moves, one per tick, never into a wall if it can help it."""

    def __init__(self, snake, head_sprite):
        self.snake = snake
        self.tracker = HeadTracker(head_sprite)
        self.pressed_at = None  # the tracker's move count when a key went in, until it acts

    def frame(self):
        pixels = self.snake.pixels()
        self.tracker.update(pixels)
        if self.pressed_at is not None and self.tracker.moves > self.pressed_at:
            self.pressed_at = None
        return pixels

    def ready(self):
        return self.pressed_at is None

    def press(self, direction):
        self.snake.press(direction)
        self.pressed_at = self.tracker.moves

    def safe_turn(self, preferred=()):
        """A direction other than the heading and its reverse that keeps the head on the board."""
        t = self.tracker
        sideways = [d for d in STEPS
                    if t.heading is None or d not in (t.heading, REVERSE[t.heading])]
        # The wanted way first, then the one with the most room.
        sideways.sort(key=lambda d: (d not in preferred, -min_wall_distance(step(t.head, d))))
        return next((d for d in sideways if on_board(step(t.head, d))), sideways[0])

    def towards(self, target):
        """The key that takes the head a step nearer the target, or None to go on as it goes."""
        t = self.tracker
        hx, hy = t.head
        wanted = []
        if target is not None:
            tx, ty = target
            if tx != hx:
                wanted.append("Right" if tx > hx else "Left")
            if ty != hy:
                wanted.append("Down" if ty > hy else "Up")
        if t.heading is not None and not on_board(step(t.head, t.heading)):
            return self.safe_turn(wanted)
        if not wanted:
            return None
        if t.heading in wanted:
            return None
        usable = [d for d in wanted if t.heading is None or d != REVERSE[t.heading]]
        return usable[0] if usable else self.safe_turn()


def min_wall_distance(cell):
    return min(cell[0], cell[1], LAST - cell[0], LAST - cell[1])


def letter_glyphs(menu):
    """The menu's letters as the program draws them, from menu_cells of a menu picture."""
    return {char: menu[(row, column + i)] for row, column, text in MENU_LINES
            for i, char in enumerate(text) if char != " "}


def game_over_shown(pixels, glyphs):
    """Whether "Game Over!" stands in its place, told by the letters it shares with the menu."""
    return all(text_cell(pixels, row, column) == glyphs[char]
               for (row, column), char in MESSAGE_LETTERS.items())


def drive_to_game_over(snake, menu, head_sprite, food_sprite, deadline):
    """From the first picture of a game, eats until the snake is five long and runs into it.

    Returns once "Game Over!" shows; False when the game ended otherwise (a wall), so that the
    caller can start another; raises when the deadline passes.
    """
    driver = Driver(snake, head_sprite)
    glyphs = letter_glyphs(menu)
    circling = False
    while True:
        if time.monotonic() > deadline:
            raise AssertionError(f"no Game Over before the deadline; head at "
                                 f"{driver.tracker.head}, {driver.tracker.moves} moves")
        if snake.proc.poll() is not None:
            raise AssertionError(f"the program ended with {snake.proc.returncode}")
        pixels = driver.frame()
        if game_over_shown(pixels, glyphs):
            return True
        if menu_cells(pixels) == menu and driver.tracker.moves > 0:
            return False  # a wall: the menu stands over the last picture
        if not driver.ready():
            continue
        length = length_in(snake.captions())
        t = driver.tracker
        if length is not None and length >= 5 and min_wall_distance(t.head) >= 2 * CELL:
            circling = True
        if circling and t.heading is not None:
            # Turning the same way every tick closes a square of four cells, and a snake of
            # five cannot fit in it.
            driver.press(TURN_RIGHT[t.heading])
            continue
        foods = cells_showing(pixels, food_sprite)
        target = min(foods, key=lambda f: abs(f[0] - t.head[0]) + abs(f[1] - t.head[1]),
                     default=None)
        key = driver.towards(target)
        if key is not None:
            driver.press(key)
