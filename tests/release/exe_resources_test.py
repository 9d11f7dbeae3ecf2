#!/usr/bin/env python3
"""The Windows executable's resources, read from the file as Windows reads them: the icon that
Explorer and the taskbar show, which is the desktop's icons drawn from the sprites; the version
resource that its properties show, in English and German; and the manifest that keeps Windows
from stretching the window on a scaled display and gives the program UTF-8 as its code page.

Usage: exe_resources_test.py --exe PATH/TO/snake.exe --version VERSION [unittest arguments]

Ends with status 77, which CTest counts as skipped, without python3-pefile; with CI set in the
environment it fails instead.
"""

import argparse
import os
import pathlib
import struct
import sys
import unittest
import xml.etree.ElementTree as ElementTree

from common.pictures import read_png

try:
    import pefile
except ImportError as missing:
    pefile = None
    PEFILE_MISSING = str(missing)

ICONS = pathlib.Path(__file__).resolve().parents[2] / "packaging" / "icons"
RT_ICON, RT_GROUP_ICON, RT_VERSION, RT_MANIFEST = 3, 14, 16, 24
ENGLISH, GERMAN = "040904B0", "040704B0"  # US English and German, each in UTF-16
SETTINGS_2005 = "{http://schemas.microsoft.com/SMI/2005/WindowsSettings}"
SETTINGS_2016 = "{http://schemas.microsoft.com/SMI/2016/WindowsSettings}"
SETTINGS_2019 = "{http://schemas.microsoft.com/SMI/2019/WindowsSettings}"
SKIPPED = 77

EXE = {}  # the parsed file, its resources by type and id, the version it must carry


def setUpModule():
    pe = pefile.PE(EXE["path"])
    resources = {}
    for kind in pe.DIRECTORY_ENTRY_RESOURCE.entries:
        for entry in kind.directory.entries:
            for language in entry.directory.entries:
                at = language.data.struct
                resources.setdefault(kind.id, {})[entry.id] = pe.get_data(at.OffsetToData, at.Size)
    EXE.update(pe=pe, resources=resources)


def icon_pixels(image):
    """(size, 0xAARRGGBB pixels from the top) of a 32-bit icon image as an icon file holds it."""
    header, width, double_height, _planes, bpp = struct.unpack_from("<IiiHH", image)
    if (header, bpp, double_height) != (40, 32, 2 * width):
        raise AssertionError(f"an icon image of {bpp} bits and header {header}")
    rows = [struct.unpack_from(f"<{width}I", image, 40 + 4 * width * y) for y in range(width)]
    return width, [pixel for row in reversed(rows) for pixel in row]


class IconTest(unittest.TestCase):
    def test_the_icon_is_the_desktops_at_every_size(self):
        groups = EXE["resources"].get(RT_GROUP_ICON, {})
        self.assertEqual(len(groups), 1, "not one icon group")
        group = next(iter(groups.values()))
        _reserved, kind, count = struct.unpack_from("<HHH", group)
        self.assertEqual(kind, 1)
        found = {}
        for index in range(count):
            *_, icon_id = struct.unpack_from("<BBBBHHIH", group, 6 + 14 * index)
            size, pixels = icon_pixels(EXE["resources"][RT_ICON][icon_id])
            found[size] = pixels
        self.assertEqual(sorted(found), [16, 32, 48, 128])
        for size, pixels in found.items():
            with self.subTest(size=size):
                width, height, drawn = read_png((ICONS / f"snake-{size}.png").read_bytes())
                self.assertEqual((width, height), (size, size))
                self.assertEqual(pixels, [0xFF000000 | p for p in drawn])


class VersionTest(unittest.TestCase):
    def strings(self):
        tables = {}
        for info in EXE["pe"].FileInfo[0]:
            for table in getattr(info, "StringTable", []):
                tables[table.LangID.decode().upper()] = {
                    key.decode(): value.decode() for key, value in table.entries.items()}
        return tables

    def test_product_version_and_licence_in_english_and_german(self):
        tables = self.strings()
        self.assertEqual(set(tables), {ENGLISH, GERMAN})
        for language, table in tables.items():
            with self.subTest(language=language):
                self.assertEqual(table.get("ProductName"), "Snake")
                self.assertEqual(table.get("FileVersion"), EXE["version"])
                self.assertEqual(table.get("ProductVersion"), EXE["version"])
                self.assertEqual(table.get("OriginalFilename"), "snake.exe")
                self.assertRegex(table.get("LegalCopyright", ""), r"^Copyright \(c\) \d{4} .+MIT")
        self.assertNotEqual(tables[ENGLISH]["FileDescription"], tables[GERMAN]["FileDescription"])
        self.assertIn("Schlange", tables[GERMAN]["FileDescription"])

    def test_the_numeric_version_is_the_same(self):
        fixed = EXE["pe"].VS_FIXEDFILEINFO[0]
        major, minor, patch = (int(part) for part in EXE["version"].split("."))
        for ms, ls in ((fixed.FileVersionMS, fixed.FileVersionLS),
                       (fixed.ProductVersionMS, fixed.ProductVersionLS)):
            self.assertEqual((ms >> 16, ms & 0xFFFF, ls >> 16, ls & 0xFFFF),
                             (major, minor, patch, 0))


class ManifestTest(unittest.TestCase):
    def test_aware_of_display_scaling_and_utf8_as_its_code_page(self):
        manifests = EXE["resources"].get(RT_MANIFEST, {})
        # Windows reads a program's manifest from resource 1 alone.
        self.assertEqual(list(manifests), [1])
        settings = ElementTree.fromstring(manifests[1]).find(
            "{urn:schemas-microsoft-com:asm.v3}application/"
            "{urn:schemas-microsoft-com:asm.v3}windowsSettings")
        self.assertIsNotNone(settings, "the manifest has no windowsSettings")
        self.assertEqual(settings.findtext(f"{SETTINGS_2005}dpiAware"), "true/pm")
        self.assertEqual(settings.findtext(f"{SETTINGS_2016}dpiAwareness"), "PerMonitorV2")
        self.assertEqual(settings.findtext(f"{SETTINGS_2019}activeCodePage"), "UTF-8")


class HeaderTest(unittest.TestCase):
    def test_no_link_time_in_the_header(self):
        # Two builds of the same sources give the same file.
        self.assertEqual(EXE["pe"].FILE_HEADER.TimeDateStamp, 0)


def main():
    parser = argparse.ArgumentParser(add_help=False)
    parser.add_argument("--exe", required=True)
    parser.add_argument("--version", required=True)
    options, rest = parser.parse_known_args()
    if pefile is None:
        message = f"the resource test needs python3-pefile ({PEFILE_MISSING})"
        if os.environ.get("CI"):
            # On CI a missing tool is a broken machine, not a reason to pass quietly.
            sys.exit(message + "; CI must provide it")
        print(message + "; skipped", file=sys.stderr)
        sys.exit(SKIPPED)
    EXE.update(path=options.exe, version=options.version)
    unittest.main(argv=[sys.argv[0], *rest], verbosity=2)


if __name__ == "__main__":
    main()
