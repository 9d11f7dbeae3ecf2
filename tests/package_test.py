#!/usr/bin/env python3
"""The Debian package: built by tools/package.sh in a scratch tree, as the README tells, then
checked by lintian, hardening-check, desktop-file-validate and appstreamcli, unpacked into a
scratch root, its layout and control fields checked, and the game it installs run to the menu in
an Xvfb.

Usage: PYTHONPATH=tools package_test.py [unittest arguments]

Ends with status 77, which CTest counts as skipped, when the tools are missing; with CI set in
the environment a missing tool fails instead.
"""

import gzip
import os
import pathlib
import re
import shutil
import struct
import subprocess
import sys
import tempfile
import unittest
import xml.etree.ElementTree as ElementTree

from xharness import case, xserver

SOURCE = pathlib.Path(__file__).resolve().parent.parent

SKIPPED = 77
NAME = "snake-sdl"
APP_ID = "org.example.snake_sdl"
SPRITES = ("Schlange.bmp", "Futter.bmp", "Bonus.bmp", "Bonus2.bmp", "Bonus3.bmp")
ICON_SIZES = (16, 32, 48, 128)
TOOLS = (("cmake", "cmake"), ("dpkg-deb", "dpkg"), ("dpkg-buildflags", "dpkg-dev"),
         ("dpkg-shlibdeps", "dpkg-dev"), ("file", "file"), ("lintian", "lintian"),
         ("hardening-check", "devscripts"), ("appstreamcli", "appstream"),
         ("desktop-file-validate", "desktop-file-utils"), ("Xvfb", "xvfb"))

PACKAGE = {}  # its build tree, the .deb, the scratch root it is unpacked in, its control fields


def missing_tools():
    missing = [f"{tool} (Debian package {package})" for tool, package in TOOLS
               if shutil.which(tool) is None]
    if xserver.XLIB_MISSING is not None:
        missing.append(f"python3-xlib ({xserver.XLIB_MISSING})")
    return missing


def run(command, timeout=60):
    return subprocess.run(command, capture_output=True, text=True, timeout=timeout)


def setUpModule():
    scratch = tempfile.TemporaryDirectory(prefix="snake-package-")
    unittest.addModuleCleanup(scratch.cleanup)
    out = pathlib.Path(scratch.name)
    made = run(["bash", str(SOURCE / "tools" / "package.sh"), str(out / "build")], timeout=540)
    if made.returncode != 0:
        raise AssertionError(f"tools/package.sh failed:\n{made.stdout}\n{made.stderr}")
    debs = sorted((out / "build").glob("*.deb"))
    if len(debs) != 1:
        raise AssertionError(f"tools/package.sh made {[d.name for d in debs]}, not one .deb")
    root = out / "root"
    subprocess.run(["dpkg-deb", "-x", str(debs[0]), str(root)], check=True, timeout=60)
    fields = subprocess.run(["dpkg-deb", "-f", str(debs[0])], capture_output=True, text=True,
                            check=True, timeout=60).stdout
    control = dict(re.findall(r"^(\S+): (.*)$", fields, re.MULTILINE))
    PACKAGE.update(build=out / "build", deb=debs[0], root=root, control=control)


def project_version():
    cache = (PACKAGE["build"] / "CMakeCache.txt").read_text()
    found = re.search(r"^CMAKE_PROJECT_VERSION:\w+=(.*)$", cache, re.MULTILINE)
    if found is None:
        raise AssertionError(f"{PACKAGE['build']}/CMakeCache.txt names no project version")
    return found.group(1)


class PackageCheckersTest(unittest.TestCase):
    """What Debian's and the desktop's own checkers say; any remark at all fails."""

    def assert_quiet(self, command, what):
        checked = run(command)
        self.assertEqual(checked.returncode, 0,
                         f"{what} failed:\n{checked.stdout}{checked.stderr}")
        return checked

    def test_lintian_has_no_remark(self):
        checked = self.assert_quiet(
            ["lintian", "--pedantic", "--display-info", "--fail-on", "error,warning,info,pedantic",
             str(PACKAGE["deb"])], "lintian")
        # Its only word on standard error as root is a warning about running as root.
        self.assertEqual(checked.stdout, "", "lintian has remarks")

    def test_the_game_is_hardened(self):
        # Debian 12's C runtime start files carry no control-flow protection marks, so no program
        # linked there can show them; every other check must pass.
        game = PACKAGE["root"] / "usr" / "lib" / "games" / NAME / "snake"
        self.assert_quiet(["hardening-check", "--nocfprotection", str(game)], "hardening-check")

    def test_desktop_entry_and_metainfo_are_valid(self):
        share = PACKAGE["root"] / "usr" / "share"
        checks = (("desktop-file-validate",
                   ["desktop-file-validate", str(share / "applications" / f"{APP_ID}.desktop")]),
                  ("appstreamcli validate",
                   ["appstreamcli", "validate", "--no-net", "--pedantic", "--explain",
                    str(share / "metainfo" / f"{APP_ID}.metainfo.xml")]),
                  # The whole tree: the launchable desktop entry and the icons it names exist.
                  ("appstreamcli validate-tree",
                   ["appstreamcli", "validate-tree", "--no-net", "--pedantic", "--explain",
                    str(PACKAGE["root"])]))
        for name, command in checks:
            with self.subTest(checker=name):
                checked = self.assert_quiet(command, name)
                remarks = [line for line in checked.stdout.splitlines()
                           if line.strip() and "Validation was successful" not in line]
                self.assertEqual(remarks + checked.stderr.splitlines(), [], f"{name} has remarks")


class PackageContentsTest(unittest.TestCase):
    def test_files_stand_where_the_game_and_the_desktop_look_for_them(self):
        usr = PACKAGE["root"] / "usr"
        game_dir = usr / "lib" / "games" / NAME
        command = usr / "games" / NAME
        self.assertTrue(command.is_symlink(), f"usr/games/{NAME} is not a link")
        # Relative, so that the tree works under any prefix, and ending in the file name snake,
        # which the caption shows at start.
        self.assertEqual(os.readlink(command), f"../lib/games/{NAME}/snake")
        game = game_dir / "snake"
        self.assertTrue(game.is_file() and os.access(game, os.X_OK), f"{game} is no program")
        self.assertEqual(command.resolve(), game.resolve())
        for sprite in SPRITES:
            with self.subTest(sprite=sprite):
                beside = game_dir / sprite
                self.assertTrue(beside.is_symlink(), f"{beside} is not a link")
                self.assertEqual(beside.resolve(),
                                 (usr / "share" / "games" / NAME / sprite).resolve())
                self.assertEqual(beside.read_bytes(), (SOURCE / "assets" / sprite).read_bytes())
        self.assertEqual((usr / "share" / "applications" / f"{APP_ID}.desktop").read_bytes(),
                         (SOURCE / "packaging" / "snake.desktop").read_bytes())
        for size in ICON_SIZES:
            with self.subTest(icon=size):
                icon = (usr / "share" / "icons" / "hicolor" / f"{size}x{size}" / "apps" /
                        f"{APP_ID}.png").read_bytes()
                self.assertEqual(icon[:8], b"\x89PNG\r\n\x1a\n")
                self.assertEqual(icon[12:16], b"IHDR")
                self.assertEqual(struct.unpack(">II", icon[16:24]), (size, size))

    def test_desktop_entry_and_metainfo_name_the_command_and_each_other(self):
        share = PACKAGE["root"] / "usr" / "share"
        entry = (share / "applications" / f"{APP_ID}.desktop").read_text()
        self.assertRegex(entry, rf"(?m)^Exec={NAME}$")
        self.assertRegex(entry, rf"(?m)^Icon={APP_ID}$")
        metainfo = ElementTree.parse(share / "metainfo" / f"{APP_ID}.metainfo.xml").getroot()
        self.assertEqual(metainfo.findtext("id"), APP_ID)
        self.assertEqual(metainfo.findtext("launchable[@type='desktop-id']"), f"{APP_ID}.desktop")
        self.assertEqual(metainfo.findtext("provides/binary"), NAME)
        self.assertEqual(metainfo.findtext("project_license"), "MIT")
        languages = {s.get("{http://www.w3.org/XML/1998/namespace}lang")
                     for s in metainfo.findall("summary")}
        self.assertEqual(languages, {None, "de"}, "the summary is not in English and German")

    def test_control_fields(self):
        control = PACKAGE["control"]
        self.assertEqual(control.get("Package"), NAME)
        self.assertEqual(control.get("Version"), project_version())
        self.assertEqual(control.get("Section"), "games")
        self.assertRegex(control.get("Maintainer", ""), r"^\S.* <[^@<>\s]+@[^@<>\s]+>$")
        self.assertTrue(control.get("Description", "").strip(), "no description")
        # Derived from the libraries the program links, not written by hand.
        self.assertRegex(control.get("Depends", ""), r"(^|, )libsdl2-[\d.]+-\d+\b")
        self.assertEqual(PACKAGE["deb"].name,
                         f"{NAME}_{project_version()}_{control.get('Architecture')}.deb")

    def test_changelog_release_list_and_copyright_come_from_the_repository(self):
        usr = PACKAGE["root"] / "usr"
        changelog = gzip.decompress((usr / "share" / "doc" / NAME / "changelog.gz").read_bytes())
        self.assertTrue(changelog.decode().startswith(f"{NAME} ({project_version()}) "),
                        "the changelog's newest entry is not this version")
        metainfo = ElementTree.parse(usr / "share" / "metainfo" / f"{APP_ID}.metainfo.xml")
        self.assertEqual(metainfo.getroot().find("releases/release").get("version"),
                         project_version())
        copyright_text = (usr / "share" / "doc" / NAME / "copyright").read_text()
        licence = (SOURCE / "LICENSE").read_text()
        terms = licence[licence.index("Permission is hereby granted"):].split()
        self.assertIn("License: MIT", copyright_text)
        # The copyright file marks the licence's blank lines with " .".
        self.assertEqual([word for word in copyright_text[copyright_text.index(
            "Permission is hereby granted"):].split() if word != "."], terms)


class PrefixInstallTest(unittest.TestCase):
    def test_install_to_a_prefix_lays_the_packages_tree_and_its_manifest_removes_it(self):
        # The package's own build tree, so that no manifest of the developer's builds is touched.
        build = PACKAGE["build"]
        with tempfile.TemporaryDirectory(prefix="snake-prefix-") as prefix:
            installed = run(["cmake", "--install", str(build), "--prefix", prefix])
            self.assertEqual(installed.returncode, 0, installed.stdout + installed.stderr)
            self.assertEqual(files_below(pathlib.Path(prefix)),
                             files_below(PACKAGE["root"] / "usr"))
            # The README's uninstall recipe.
            manifest = build / "install_manifest.txt"
            with manifest.open() as listed:
                subprocess.run(["xargs", "-d", "\n", "rm", "-f"], stdin=listed, check=True,
                               timeout=60)
            self.assertEqual(files_below(pathlib.Path(prefix)), [])


def files_below(root):
    """The files and links below root, as paths relative to it; folders left out."""
    return sorted(str(path.relative_to(root)) for path in root.rglob("*")
                  if path.is_symlink() or not path.is_dir())


class InstalledGameTest(case.XProgramCase):
    @classmethod
    def setUpClass(cls):
        # The game as installed, started through the command's link, reading its sprites through
        # the links beside it.
        case.TARGET.exe = str(PACKAGE["root"] / "usr" / "games" / NAME)
        case.TARGET.assets = str(PACKAGE["root"] / "usr" / "share" / "games" / NAME)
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
    missing = missing_tools()
    if missing:
        message = "the package test needs " + ", ".join(missing)
        if os.environ.get("CI"):
            # On CI a missing tool is a broken machine, not a reason to pass quietly.
            print(message + "; CI must provide them", file=sys.stderr)
            sys.exit(1)
        print(message + "; skipped", file=sys.stderr)
        sys.exit(SKIPPED)
    unittest.main(verbosity=2)


if __name__ == "__main__":
    main()
