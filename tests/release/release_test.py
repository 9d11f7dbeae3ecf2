#!/usr/bin/env python3
"""The release: tools/release.sh run in two clones of this repository's HEAD, in folders of
different names and depths, one after the other, under different time zones, locales and
umasks. Their dist/ folders must be the same byte for byte. Then what they hold: the names carry
the project's version, the archives are packed the way that keeps them the same, no build folder
is named in any of them, and the Debian package is checked by lintian, hardening-check and the
desktop's validators, unpacked into a scratch root, its layout and control fields checked, and
the game it installs run to the menu in an Xvfb.

Usage: PYTHONPATH=tools:tests/window release_test.py [unittest arguments]

Ends with status 77, which CTest counts as skipped, when the tools are missing; with CI set in
the environment a missing tool fails instead.
"""

import gzip
import hashlib
import io
import lzma
import os
import pathlib
import re
import shutil
import struct
import subprocess
import sys
import tarfile
import tempfile
import time
import unittest
import xml.etree.ElementTree as ElementTree
import zipfile

from harness import case, xserver

SOURCE = pathlib.Path(__file__).resolve().parents[2]

SKIPPED = 77
NAME = "snake-sdl"
APP_ID = "org.example.snake_sdl"
SPRITES = sorted(sprite.name for sprite in (SOURCE / "assets").glob("*.bmp"))
ICON_SIZES = (16, 32, 48, 128)
TOOLS = (("git", "git"), ("cmake", "cmake"), ("dpkg-deb", "dpkg"),
         ("dpkg-buildpackage", "dpkg-dev"), ("dh", "debhelper"), ("lintian", "lintian"),
         ("hardening-check", "devscripts"), ("appstreamcli", "appstream"),
         ("desktop-file-validate", "desktop-file-utils"), ("unshare", "util-linux"),
         ("Xvfb", "xvfb"))
# The two clones: folders of different lengths, so that a build path kept anywhere would show.
CLONES = (("a", {"TZ": "UTC", "LC_ALL": "C.UTF-8"}, 0o022),
          ("elsewhere/with/a/longer/name", {"TZ": "Pacific/Kiritimati", "LC_ALL": "POSIX"}, 0o077))

RELEASE = {}  # the clones, their dist/ folders, the version, the .deb unpacked, its fields


def missing_tools():
    missing = [f"{tool} (Debian package {package})" for tool, package in TOOLS
               if shutil.which(tool) is None]
    if xserver.XLIB_MISSING is not None:
        missing.append(f"python3-xlib ({xserver.XLIB_MISSING})")
    return missing


def run(command, timeout=60, **options):
    return subprocess.run(command, capture_output=True, text=True, timeout=timeout, **options)


def clone_at(commit, clone):
    subprocess.run(["git", "clone", "--quiet", "--no-hardlinks", "--no-checkout", str(SOURCE),
                    str(clone)], check=True, timeout=120)
    subprocess.run(["git", "-C", str(clone), "checkout", "--quiet", commit], check=True,
                   timeout=120)


def release_in_a_clone(scratch, folder, env_changes, umask):
    """Releases the clone at scratch/folder/snake, with its scratch files below scratch/folder
    too, so that a build path kept anywhere names scratch/folder."""
    clone = scratch / folder / "snake"
    (scratch / folder / "tmp").mkdir()
    env = dict(os.environ, TMPDIR=str(scratch / folder / "tmp"), **env_changes)
    made = run(["bash", "tools/release.sh"], timeout=1500, cwd=clone, env=env,
               preexec_fn=lambda: os.umask(umask))
    if made.returncode != 0:
        raise AssertionError(f"tools/release.sh failed in {clone}:\n{made.stdout}\n{made.stderr}")
    return clone


def setUpModule():
    scratch_dir = tempfile.TemporaryDirectory(prefix="snake-release-")
    unittest.addModuleCleanup(scratch_dir.cleanup)
    scratch = pathlib.Path(scratch_dir.name)
    # Both clones at the commit checked out now, whatever is committed meanwhile.
    commit = run(["git", "-C", str(SOURCE), "rev-parse", "HEAD"]).stdout.strip()
    for folder, *_ in CLONES:
        clone_at(commit, scratch / folder / "snake")
    clones = [release_in_a_clone(scratch, *clone) for clone in CLONES]
    version = re.search(r"^project\(snake VERSION (\S+) ", (SOURCE / "CMakeLists.txt").read_text(),
                        re.MULTILINE).group(1)
    dist = clones[0] / "dist"
    arch = run(["dpkg", "--print-architecture"]).stdout.strip()
    deb = dist / f"{NAME}_{version}-1_{arch}.deb"
    root = scratch / "root"
    subprocess.run(["dpkg-deb", "-x", str(deb), str(root)], check=True, timeout=60)
    fields = subprocess.run(["dpkg-deb", "-f", str(deb)], capture_output=True, text=True,
                            check=True, timeout=60).stdout
    control = dict(re.findall(r"^(\S+): (.*)$", fields, re.MULTILINE))
    RELEASE.update(commit=commit, clones=clones, dist=dist, version=version, arch=arch, deb=deb, root=root,
                   control=control, scratch=scratch)


def project_version():
    return RELEASE["version"]


def expected_files():
    version, arch = RELEASE["version"], RELEASE["arch"]
    return sorted([f"{NAME}-{version}.tar.gz", f"{NAME}_{version}.orig.tar.gz",
                   f"{NAME}_{version}-1.dsc", f"{NAME}_{version}-1.debian.tar.xz",
                   f"{NAME}_{version}-1_{arch}.deb", f"{NAME}-{version}-win64.zip",
                   f"{NAME}-{version}-web.zip", "SHA256SUMS"])


def source_date_epoch():
    return int(run(["dpkg-parsechangelog", "-l", str(SOURCE / "debian" / "changelog"),
                    "-STimestamp"]).stdout)


class ReproducibleTest(unittest.TestCase):
    def test_two_clones_at_two_times_give_the_same_files(self):
        first, second = (clone / "dist" for clone in RELEASE["clones"])
        self.assertEqual(sorted(p.name for p in first.iterdir()), expected_files())
        self.assertEqual(sorted(p.name for p in second.iterdir()), expected_files())
        self.assertEqual((first / "SHA256SUMS").read_text(), (second / "SHA256SUMS").read_text())
        sums = {}
        for line in (first / "SHA256SUMS").read_text().splitlines():
            digest, name = line.split("  ", 1)
            sums[name] = digest
        self.assertEqual(sorted(sums), [n for n in expected_files() if n != "SHA256SUMS"])
        for name, digest in sums.items():
            with self.subTest(file=name):
                for dist in (first, second):
                    self.assertEqual(hashlib.sha256((dist / name).read_bytes()).hexdigest(),
                                     digest)

    def test_no_file_names_the_folder_it_was_built_in(self):
        # The folder that holds each clone and its scratch files, as any build step inside it
        # would have seen it; looked for in every file and every member of the archives.
        for clone in RELEASE["clones"]:
            folder = str(clone.parent).encode()
            for path in sorted((clone / "dist").iterdir()):
                for member, data in unpacked(path):
                    with self.subTest(member=member):
                        self.assertFalse(folder in data, f"{member} names {clone.parent}")


def unpacked(path):
    """(name, bytes) of path and, for an archive, of every member, recursively; a member's name
    is its archive's, a slash and its own."""
    data = path.read_bytes()
    yield path.name, data
    yield from archive_members(path.name, data)


def archive_members(name, data):
    if name.endswith(".zip"):
        with zipfile.ZipFile(io.BytesIO(data)) as archive:
            for info in archive.infolist():
                yield f"{name}/{info.filename}", archive.read(info)
    elif name.endswith((".tar.gz", ".tar.xz", ".tar")):
        with tarfile.open(fileobj=io.BytesIO(data)) as archive:
            for member in archive.getmembers():
                if member.isfile():
                    content = archive.extractfile(member).read()
                    yield f"{name}/{member.name}", content
                    yield from archive_members(member.name, content)
    elif name.endswith(".deb"):
        for part, content in ar_members(data):
            yield f"{name}/{part}", content
            if part.startswith(("data.tar", "control.tar")):
                yield from archive_members(part, decompressed(part, content))
    elif name.endswith(".gz") and not name.endswith(".tar.gz"):
        yield f"{name}:gunzipped", gzip.decompress(data)


def decompressed(name, data):
    if name.endswith(".xz"):
        return lzma.decompress(data)
    if name.endswith(".gz"):
        return gzip.decompress(data)
    return data


def ar_members(data):
    """(name, bytes) of each member of an ar archive, as a .deb is."""
    if data[:8] != b"!<arch>\n":
        raise AssertionError("not an ar archive")
    offset = 8
    while offset + 60 <= len(data):
        header = data[offset:offset + 60]
        size = int(header[48:58])
        yield header[:16].decode().strip().rstrip("/"), data[offset + 60:offset + 60 + size]
        offset += 60 + size + size % 2


class ArchivesTest(unittest.TestCase):
    """Packed the way that keeps an archive the same: sorted members dated SOURCE_DATE_EPOCH,
    owned by root, of plain modes."""

    def test_the_source_tarball_holds_the_tree_without_the_debian_folder(self):
        dist, version = RELEASE["dist"], RELEASE["version"]
        tarball = dist / f"{NAME}-{version}.tar.gz"
        self.assertEqual(tarball.read_bytes(),
                         (dist / f"{NAME}_{version}.orig.tar.gz").read_bytes(),
                         "the orig tarball is not the upstream tarball")
        with tarfile.open(tarball) as archive:
            members = archive.getmembers()
        names = [m.name for m in members]
        self.assertEqual(names, sorted(names))
        self.assertNotIn(f"{NAME}-{version}/debian", names)
        self.assertTrue(all(n == f"{NAME}-{version}" or n.startswith(f"{NAME}-{version}/")
                            for n in names), "members outside the one top folder")
        tracked = released_files()
        self.assertEqual(sorted(n.split("/", 1)[1] for n in names if m_is_file(members, n)),
                         sorted(t for t in tracked if not t.startswith("debian/")))
        epoch = source_date_epoch()
        for member in members:
            with self.subTest(member=member.name):
                self.assertEqual((member.mtime, member.uid, member.gid, member.uname,
                                  member.gname), (epoch, 0, 0, "root", "root"))
                self.assertIn(member.mode, (0o644, 0o755))

    def test_the_debian_tarball_holds_the_debian_folder(self):
        dist, version = RELEASE["dist"], RELEASE["version"]
        with tarfile.open(dist / f"{NAME}_{version}-1.debian.tar.xz") as archive:
            names = {m.name for m in archive.getmembers() if m.isfile()}
        self.assertEqual(names, {f for f in released_files() if f.startswith("debian/")})

    def test_the_zips_hold_the_game_and_the_page_at_their_roots(self):
        dist, version = RELEASE["dist"], RELEASE["version"]
        wanted = {f"{NAME}-{version}-win64.zip": sorted([*SPRITES, "LICENSE.txt", "README.txt",
                                                         "snake.exe"]),
                  f"{NAME}-{version}-web.zip": ["controls.js", "gamepads.js", "index.html",
                                                 "keys.js", "layout.js", "loading.js",
                                                 "manifest.webmanifest", "page.css",
                                                 "service-worker.js", "snake-192.png",
                                                 "snake-512.png", "snake.js", "snake.wasm",
                                                 "touch.js"]}
        epoch_time = tuple(time.gmtime(source_date_epoch())[:6])
        for name, members in wanted.items():
            with self.subTest(zip=name), zipfile.ZipFile(dist / name) as archive:
                infos = archive.infolist()
                self.assertEqual([i.filename for i in infos], members)
                for info in infos:
                    program = info.filename.endswith(".exe")
                    self.assertEqual((info.date_time, info.external_attr >> 16),
                                     (epoch_time, 0o100755 if program else 0o100644))
                if name.endswith("-win64.zip"):
                    readme = archive.read("README.txt").decode()
                    self.assertIn(f"How to play snake {version}\r\n", readme)


def released_files():
    return run(["git", "-C", str(SOURCE), "ls-tree", "-r", "--name-only",
                RELEASE["commit"]]).stdout.split()


def m_is_file(members, name):
    return any(m.name == name and m.isfile() for m in members)


class PackageCheckersTest(unittest.TestCase):
    """What Debian's and the desktop's own checkers say; any remark at all fails."""

    def assert_quiet(self, command, what):
        checked = run(command)
        self.assertEqual(checked.returncode, 0,
                         f"{what} failed:\n{checked.stdout}{checked.stderr}")
        return checked

    def test_lintian_has_no_remark_on_the_source_and_the_binary_package(self):
        # tools/release.sh ran lintian on the .changes too; this is the files as released.
        dist, version = RELEASE["dist"], RELEASE["version"]
        checked = self.assert_quiet(
            ["lintian", "--pedantic", "--display-info", "--fail-on", "error,warning,info,pedantic",
             str(dist / f"{NAME}_{version}-1.dsc"), str(RELEASE["deb"])], "lintian")
        # Its only word on standard error as root is a warning about running as root.
        self.assertEqual(checked.stdout, "", "lintian has remarks")

    def test_the_game_is_hardened(self):
        # Debian 12's C runtime start files carry no control-flow protection marks, so no program
        # linked there can show them; every other check must pass.
        game = RELEASE["root"] / "usr" / "lib" / "games" / NAME / "snake"
        self.assert_quiet(["hardening-check", "--nocfprotection", str(game)], "hardening-check")

    def test_desktop_entry_and_metainfo_are_valid(self):
        share = RELEASE["root"] / "usr" / "share"
        metainfo = str(share / "metainfo" / f"{APP_ID}.metainfo.xml")
        checks = (("desktop-file-validate",
                   ["desktop-file-validate", str(share / "applications" / f"{APP_ID}.desktop")]),
                  ("appstreamcli validate",
                   ["appstreamcli", "validate", "--no-net", "--pedantic", "--explain", metainfo]),
                  # With the network, every address it names must answer: it names none that
                  # does not exist.
                  ("appstreamcli validate with the network",
                   ["appstreamcli", "validate", "--pedantic", "--explain", metainfo]),
                  # The whole tree: the launchable desktop entry and the icons it names exist.
                  ("appstreamcli validate-tree",
                   ["appstreamcli", "validate-tree", "--no-net", "--pedantic", "--explain",
                    str(RELEASE["root"])]))
        for name, command in checks:
            with self.subTest(checker=name):
                checked = self.assert_quiet(command, name)
                # Debian 12's AppStream predates the <developer> element that software centres
                # read now, and names it an unknown tag: that remark alone is expected.
                remarks = [line for line in checked.stdout.splitlines()
                           if re.match(r"\s*[EWIP]: ", line)
                           and not re.match(r"\s*I: \S+ unknown-tag developer$", line)]
                self.assertEqual(remarks + checked.stderr.splitlines(), [], f"{name} has remarks")


class PackageContentsTest(unittest.TestCase):
    def test_files_stand_where_the_game_and_the_desktop_look_for_them(self):
        usr = RELEASE["root"] / "usr"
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
        share = RELEASE["root"] / "usr" / "share"
        entry = (share / "applications" / f"{APP_ID}.desktop").read_text()
        self.assertRegex(entry, rf"(?m)^Exec={NAME}$")
        self.assertRegex(entry, rf"(?m)^Icon={APP_ID}$")
        metainfo = ElementTree.parse(share / "metainfo" / f"{APP_ID}.metainfo.xml").getroot()
        self.assertEqual(metainfo.findtext("id"), APP_ID)
        self.assertEqual(metainfo.findtext("launchable[@type='desktop-id']"), f"{APP_ID}.desktop")
        self.assertEqual(metainfo.findtext("provides/binary"), NAME)
        self.assertEqual(metainfo.findtext("project_license"), "MIT")
        summaries = {s.get("{http://www.w3.org/XML/1998/namespace}lang"): s.text
                     for s in metainfo.findall("summary")}
        self.assertEqual(set(summaries), {None, "de"}, "the summary is not in English and German")
        # Software centres cut a longer summary short.
        for language, summary in summaries.items():
            with self.subTest(summary=language):
                self.assertLessEqual(len(summary), 35, summary)
        self.assertRegex(metainfo.find("developer").get("id", ""), r"^[a-z]+(\.[a-z0-9_]+)+$")
        self.assertTrue(metainfo.findtext("developer/name"), "the developer has no name")
        self.assertIn("keyboard", [c.text for c in metainfo.findall("supports/control")])

    def test_control_fields(self):
        control = RELEASE["control"]
        self.assertEqual(control.get("Package"), NAME)
        self.assertEqual(control.get("Version"), f"{project_version()}-1")
        self.assertEqual(control.get("Section"), "games")
        self.assertRegex(control.get("Maintainer", ""), r"^\S.* <[^@<>\s]+@[^@<>\s]+>$")
        self.assertTrue(control.get("Description", "").strip(), "no description")
        # Derived from the libraries the program links, not written by hand: SDL 2 by its
        # library package, which classic SDL 2 and sdl2-compat both provide, never by either's
        # own name.
        depends = [relation.split("(")[0].strip()
                   for alternatives in control.get("Depends", "").split(",")
                   for relation in alternatives.split("|")]
        self.assertIn("libsdl2-2.0-0", depends)
        self.assertEqual([name for name in depends if re.search(r"sdl", name, re.I)],
                         ["libsdl2-2.0-0"], "SDL is asked for by another name too")

    def test_changelog_release_list_manual_and_copyright_come_from_the_repository(self):
        usr = RELEASE["root"] / "usr"
        doc = usr / "share" / "doc" / NAME
        changelog = gzip.decompress((doc / "changelog.Debian.gz").read_bytes())
        self.assertTrue(changelog.decode().startswith(f"{NAME} ({project_version()}-1) "),
                        "the Debian changelog's newest entry is not this version")
        self.assertEqual(gzip.decompress((doc / "changelog.gz").read_bytes()),
                         (SOURCE / "CHANGELOG.md").read_bytes())
        metainfo = ElementTree.parse(usr / "share" / "metainfo" / f"{APP_ID}.metainfo.xml")
        self.assertEqual(metainfo.getroot().find("releases/release").get("version"),
                         project_version())
        manual = gzip.decompress((usr / "share" / "man" / "man6" / f"{NAME}.6.gz").read_bytes())
        self.assertRegex(manual.decode().splitlines()[0],
                         rf'^\.TH SNAKE-SDL 6 \S+ "snake {re.escape(project_version())}" ')
        copyright_text = (usr / "share" / "doc" / NAME / "copyright").read_text()
        licence = (SOURCE / "LICENSE").read_text()
        terms = licence[licence.index("Permission is hereby granted"):].split()
        self.assertIn("License: Expat", copyright_text)
        # The copyright file marks the licence's blank lines with " .".
        self.assertEqual([word for word in copyright_text[copyright_text.index(
            "Permission is hereby granted"):].split() if word != "."], terms)


class PrefixInstallTest(unittest.TestCase):
    def test_install_to_a_prefix_lays_the_packages_tree_and_its_manifest_removes_it(self):
        # A build tree of its own, so that no manifest of the developer's builds is touched.
        build = RELEASE["scratch"] / "build"
        # The jobs tools/jobs.sh gives, as CMake reads them, or every core when run alone.
        jobs = [] if os.environ.get("CMAKE_BUILD_PARALLEL_LEVEL") else ["-j", str(os.cpu_count())]
        for step in (["cmake", "-S", str(SOURCE), "-B", str(build), "-DSNAKE_TESTS=OFF"],
                     ["cmake", "--build", str(build), *jobs]):
            made = run(step, timeout=300)
            self.assertEqual(made.returncode, 0, made.stdout + made.stderr)
        with tempfile.TemporaryDirectory(prefix="snake-prefix-") as prefix:
            installed = run(["cmake", "--install", str(build), "--prefix", prefix])
            self.assertEqual(installed.returncode, 0, installed.stdout + installed.stderr)
            # The package's tree but for what Debian adds to every package: the documents and
            # lintian's overrides.
            packaged = [path for path in files_below(RELEASE["root"] / "usr")
                        if not path.startswith((f"share/doc/{NAME}/", "share/lintian/"))]
            self.assertEqual(files_below(pathlib.Path(prefix)), packaged)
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
        case.TARGET.exe = str(RELEASE["root"] / "usr" / "games" / NAME)
        case.TARGET.assets = str(RELEASE["root"] / "usr" / "share" / "games" / NAME)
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
        message = "the release test needs " + ", ".join(missing)
        if os.environ.get("CI"):
            # On CI a missing tool is a broken machine, not a reason to pass quietly.
            print(message + "; CI must provide them", file=sys.stderr)
            sys.exit(1)
        print(message + "; skipped", file=sys.stderr)
        sys.exit(SKIPPED)
    unittest.main(verbosity=2)


if __name__ == "__main__":
    main()
