#!/usr/bin/python3
"""Plays the real program in an Xvfb of its own for a while, game after game, and watches its
resident memory and thread count.

A bot starts a game with F1, presses arrows at random moments (now and then heading for the
food), and leaves with Esc after a while unless a wall or the body ends the game first; then the
next game. Every 10 s it samples VmRSS and the thread count and prints them. It fails when the
program ends early, when the thread count changes, or when memory grows past the slack after the
warm-up (the first minute, or the first third of a shorter run).

Usage: soak_window.py --exe PATH/TO/snake --minutes N [--slack-kib 512] [--seed S]
"""

import argparse
import os
import pathlib
import random
import sys
import time

# The real-window harness lives beside the window tests.
sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent.parent / "tests" / "window"))
from common.pictures import read_sprite  # noqa: E402
from common.procfs import resident_kib, thread_count  # noqa: E402
from common.screen import (GAME_CAPTION, HEAD_START, cell_at, cells_showing,  # noqa: E402
                           menu_cells, menu_problems, xor_cells)
from common.waiting import TIMEOUT, wait_until  # noqa: E402
from harness.program import Snake  # noqa: E402
from harness.steering import Driver, game_over_shown, letter_glyphs  # noqa: E402
from harness.xserver import XServer, require_x_tools  # noqa: E402

SAMPLE_EVERY = 10.0
ARROWS = ("Up", "Down", "Left", "Right")


class Soak:
    def __init__(self, snake, head, food, rng):
        self.snake = snake
        self.head = head
        self.food = food
        self.rng = rng
        self.menu = None
        self.glyphs = None
        self.games = 0
        self.ends = {"wall": 0, "Esc": 0, "Game Over": 0}
        self.keys = 0
        self.samples = []
        self.started = time.monotonic()
        self.next_sample = self.started

    def press(self, name):
        self.snake.press(name)
        self.keys += 1

    def sample(self, force=False):
        now = time.monotonic()
        if not force and now < self.next_sample:
            return
        self.next_sample += SAMPLE_EVERY
        pid = self.snake.proc.pid
        row = (now - self.started, resident_kib(pid), thread_count(pid), self.games)
        self.samples.append(row)
        print(f"  {row[0]:7.1f} s  VmRSS {row[1]:7d} KiB  threads {row[2]}  games {row[3]}",
              flush=True)

    def alive(self):
        if self.snake.proc.poll() is not None:
            raise AssertionError(f"the program ended with {self.snake.proc.returncode}: "
                                 f"{self.snake.error_text()!r}")

    def menu_standing(self, pixels):
        return menu_cells(pixels) == self.menu

    def wait_for_menu(self):
        def check():
            self.alive()
            self.sample()
            return self.menu_standing(self.snake.pixels()), "no menu yet"
        wait_until(check, what="the menu")

    def play_one(self, until):
        self.press("F1")
        self.snake.wait_for_caption(GAME_CAPTION)
        starts = (self.head, xor_cells(self.head, self.food))
        self.snake.wait_for_picture(
            lambda pixels: [] if cell_at(pixels, *HEAD_START) in starts and not
            self.menu_standing(pixels) else ["not the first picture of a game"],
            "the first picture of a game")
        self.games += 1
        driver = Driver(self.snake, self.head)
        leave_at = time.monotonic() + self.rng.uniform(1, 12)
        steering = self.rng.random() < 0.5
        next_key = time.monotonic() + self.rng.uniform(0.05, 0.5)
        while True:
            self.alive()
            self.sample()
            pixels = driver.frame()
            if game_over_shown(pixels, self.glyphs):
                self.ends["Game Over"] += 1
                self.press("space")
                break
            if self.menu_standing(pixels):
                self.ends["wall"] += 1
                break
            now = time.monotonic()
            if now > leave_at or now > until:
                self.press("Escape")
                self.ends["Esc"] += 1
                break
            if now < next_key:
                continue
            next_key = now + self.rng.uniform(0.05, 0.5)
            key = None
            if steering and driver.ready():
                foods = cells_showing(pixels, self.food)
                t = driver.tracker
                target = min(foods, key=lambda f: abs(f[0] - t.head[0]) + abs(f[1] - t.head[1]),
                             default=None)
                key = driver.towards(target)
                if key is not None:
                    driver.press(key)
                    self.keys += 1
                    continue
            if key is None and self.rng.random() < 0.4:
                self.press(self.rng.choice(ARROWS))
        self.wait_for_menu()

    def run(self, minutes):
        self.menu = menu_cells(self.snake.wait_for_picture(menu_problems, "the first menu"))
        self.glyphs = letter_glyphs(self.menu)
        until = self.started + 60 * minutes
        self.sample(force=True)
        while time.monotonic() < until:
            self.play_one(until)
        self.sample(force=True)
        self.press("Escape")
        status = self.snake.exit_status(TIMEOUT)
        if status != 0:
            raise AssertionError(f"Esc in the menu ended the program with {status}")


def check(samples, minutes, slack_kib):
    """The problems with the samples: growth after the warm-up, a changed thread count."""
    warm_up = min(60.0, 60 * minutes / 3)
    after = [s for s in samples if s[0] >= warm_up]
    problems = []
    if len(after) >= 2:
        base = after[0][1]
        peak = max(s[1] for s in after)
        if peak - base > slack_kib:
            problems.append(f"VmRSS grew from {base} KiB at {after[0][0]:.0f} s to {peak} KiB")
    threads = {s[2] for s in samples}
    if len(threads) > 1:
        problems.append(f"the thread count changed: {sorted(threads)}")
    return problems


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--exe", required=True)
    parser.add_argument("--minutes", type=float, default=10)
    parser.add_argument("--slack-kib", type=int, default=512)
    parser.add_argument("--seed", type=int, default=1)
    args = parser.parse_args()
    exe = os.path.abspath(args.exe)
    assets = os.path.dirname(exe)
    require_x_tools()
    server = XServer()
    snake = None
    try:
        snake = Snake(server, exe)
        snake.wait_for_window()
        soak = Soak(snake, read_sprite(os.path.join(assets, "Schlange.bmp")),
                    read_sprite(os.path.join(assets, "Futter.bmp")), random.Random(args.seed))
        print(f"soaking {exe} for {args.minutes:g} min; samples every "
              f"{SAMPLE_EVERY:.0f} s:", flush=True)
        soak.run(args.minutes)
        first, last = soak.samples[0], soak.samples[-1]
        print(f"{soak.games} games ({soak.ends['wall']} wall, {soak.ends['Esc']} Esc, "
              f"{soak.ends['Game Over']} Game Over), {soak.keys} keys; VmRSS {first[1]} KiB at "
              f"start, {last[1]} KiB at the end; threads {first[2]} at start, {last[2]} at the end")
        problems = check(soak.samples, args.minutes, args.slack_kib)
        for problem in problems:
            print(f"FAIL: {problem}", file=sys.stderr)
        return 1 if problems else 0
    finally:
        if snake is not None:
            snake.kill()
        server.close()


if __name__ == "__main__":
    sys.exit(main())
