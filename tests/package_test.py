#!/usr/bin/env python3
"""The Debian package: built with cpack from the build tree, unpacked into a scratch root, its
layout and control fields checked, and the game it installs run to the menu in an Xvfb.

Usage: PYTHONPATH=tools package_test.py --build-dir DIR [--cpack PATH] [unittest arguments]

Ends with status 77, which CTest counts as skipped, when the tools are missing; with CI set in
the environment a missing tool fails instead.
"""

import argparse
import os
import pathlib
import re
import shutil
import struct
import subprocess
import sys
import tempfile
import unittest

from xharness import case, xserver

SOURCE = pathlib.Path(__file__).resolve().parent.parent

SKIPPED = 77
SPRITES = ("Schlange.bmp", "Futter.bmp", "Bonus.bmp", "Bonus2.bmp", "Bonus3.bmp")
ICON_SIZES = (16, 32, 48, 128)

BUILD = None
CPACK = None
PACKAGE = {}  # the .deb, the scratch root it is unpacked in, and its control fields


def missing_tools():
    missing = [] if CPACK and shutil.which(CPACK) else ["cpack (Debian package cmake)"]
    missing += [f"{tool} (Debian package {package})" for tool, package in
                (("dpkg-deb", "dpkg"), ("dpkg-shlibdeps", "dpkg-dev"), ("Xvfb", "xvfb"))
                if shutil.which(tool) is None]
    if xserver.XLIB_MISSING is not None:
        missing.append(f"python3-xlib ({xserver.XLIB_MISSING})")
    return missing


def project_version():
    cache = (BUILD / "CMakeCache.txt").read_text()
    found = re.search(r"^CMAKE_PROJECT_VERSION:\w+=(.*)$", cache, re.MULTILINE)
    if found is None:
        raise AssertionError(f"{BUILD}/CMakeCache.txt names no project version")
    return found.group(1)


def setUpModule():
    scratch = tempfile.TemporaryDirectory(prefix="snake-package-")
    unittest.addModuleCleanup(scratch.cleanup)
    out = pathlib.Path(scratch.name)
    made = subprocess.run([CPACK, "-G", "DEB", "-B", str(out / "cpack"),
                           "--config", str(BUILD / "CPackConfig.cmake")],
                          capture_output=True, text=True, timeout=240)
    if made.returncode != 0:
        raise AssertionError(f"cpack failed:\n{made.stdout}\n{made.stderr}")
    debs = sorted((out / "cpack").glob("*.deb"))
    if len(debs) != 1:
        raise AssertionError(f"cpack made {[d.name for d in debs]}, not one .deb")
    root = out / "root"
    subprocess.run(["dpkg-deb", "-x", str(debs[0]), str(root)], check=True, timeout=60)
    fields = subprocess.run(["dpkg-deb", "-f", str(debs[0])], capture_output=True, text=True,
                            check=True, timeout=60).stdout
    control = dict(re.findall(r"^(\S+): (.*)$", fields, re.MULTILINE))
    PACKAGE.update(deb=debs[0], root=root, control=control)


class PackageContentsTest(unittest.TestCase):
    def test_files_stand_where_the_game_and_the_desktop_look_for_them(self):
        usr = PACKAGE["root"] / "usr"
        launcher = usr / "bin" / "snake"
        self.assertTrue(launcher.is_symlink(), "usr/bin/snake is not a link")
        # Relative, so that the tree works under any prefix and the caption reads "snake".
        self.assertEqual(os.readlink(launcher), "../lib/snake/snake")
        game = usr / "lib" / "snake" / "snake"
        self.assertTrue(game.is_file() and os.access(game, os.X_OK), f"{game} is no program")
        self.assertEqual(launcher.resolve(), game.resolve())
        for sprite in SPRITES:
            with self.subTest(sprite=sprite):
                self.assertEqual((usr / "lib" / "snake" / sprite).read_bytes(),
                                 (SOURCE / "assets" / sprite).read_bytes())
        self.assertEqual((usr / "share" / "applications" / "snake.desktop").read_bytes(),
                         (SOURCE / "packaging" / "snake.desktop").read_bytes())
        for size in ICON_SIZES:
            with self.subTest(icon=size):
                icon = (usr / "share" / "icons" / "hicolor" / f"{size}x{size}" / "apps" /
                        "snake.png").read_bytes()
                self.assertEqual(icon[:8], b"\x89PNG\r\n\x1a\n")
                self.assertEqual(icon[12:16], b"IHDR")
                self.assertEqual(struct.unpack(">II", icon[16:24]), (size, size))

    def test_control_fields(self):
        control = PACKAGE["control"]
        self.assertEqual(control.get("Package"), "snake")
        self.assertEqual(control.get("Version"), project_version())
        self.assertEqual(control.get("Section"), "games")
        self.assertRegex(control.get("Maintainer", ""), r"^\S.* <[^@<>\s]+@[^@<>\s]+>$")
        self.assertTrue(control.get("Description", "").strip(), "no description")
        # Derived from the libraries the program links, not written by hand.
        self.assertRegex(control.get("Depends", ""), r"(^|, )libsdl2-[\d.]+-\d+\b")
        self.assertEqual(PACKAGE["deb"].name,
                         f"snake_{project_version()}_{control.get('Architecture')}.deb")

    def test_desktop_entry_is_valid(self):
        validator = shutil.which("desktop-file-validate")
        if validator is None:
            if os.environ.get("CI"):
                self.fail("desktop-file-validate (Debian package desktop-file-utils) is missing")
            self.skipTest("needs desktop-file-validate (Debian package desktop-file-utils)")
        entry = PACKAGE["root"] / "usr" / "share" / "applications" / "snake.desktop"
        run = subprocess.run([validator, str(entry)], capture_output=True, text=True, timeout=60)
        self.assertEqual(run.returncode, 0, run.stdout + run.stderr)
        self.assertEqual(run.stdout + run.stderr, "", "the validator has remarks")


class InstalledGameTest(case.XProgramCase):
    @classmethod
    def setUpClass(cls):
        # The game as installed, started through the link on the path, reading its sprites from
        # where it really lies.
        case.TARGET.exe = str(PACKAGE["root"] / "usr" / "bin" / "snake")
        case.TARGET.assets = str(PACKAGE["root"] / "usr" / "lib" / "snake")
        super().setUpClass()

    def test_the_installed_game_finds_its_sprites_and_ends_with_0(self):
        endings = (("Esc in the menu", lambda snake: snake.press("Escape")),
                   ("close button in a game", self.close_in_a_game))
        for name, end in endings:
            with self.subTest(ending=name):
                snake = self.start()
                snake.wait_for_caption("snake")
                self.wait_for_menu_on_black(snake)
                end(snake)
                self.assert_exits(snake, 0)

    def close_in_a_game(self, snake):
        # A game's first picture shows the head and the food from the sprite files; the magenta
        # of a sprite not found would show instead.
        self.start_game(snake)
        snake.close_button()


def main():
    global BUILD, CPACK
    parser = argparse.ArgumentParser(add_help=False)
    parser.add_argument("--build-dir", required=True, help="the configured and built tree")
    parser.add_argument("--cpack", default=shutil.which("cpack"), help="the cpack to use")
    args, rest = parser.parse_known_args()
    BUILD = pathlib.Path(args.build_dir).resolve()
    CPACK = args.cpack
    missing = missing_tools()
    if missing:
        message = "the package test needs " + ", ".join(missing)
        if os.environ.get("CI"):
            # On CI a missing tool is a broken machine, not a reason to pass quietly.
            print(message + "; CI must provide them", file=sys.stderr)
            sys.exit(1)
        print(message + "; skipped", file=sys.stderr)
        sys.exit(SKIPPED)
    unittest.main(argv=[sys.argv[0]] + rest, verbosity=2)


if __name__ == "__main__":
    main()
