#!/usr/bin/env python3
"""Packs the files below a folder into a ZIP that is the same, byte for byte, whenever the same
files are packed: members sorted by name, each dated SOURCE_DATE_EPOCH (or, without it, its own
modification time), with plain modes (0755 for programs, 0644 otherwise) and no owner, folders
implied by the members' names.

Usage: zip_tree.py FOLDER ARCHIVE.zip
"""

import os
import pathlib
import sys
import time
import zipfile

# A ZIP's dates begin in 1980.
EARLIEST = (1980, 1, 1, 0, 0, 0)


def member_time(path):
    epoch = os.environ.get("SOURCE_DATE_EPOCH")
    seconds = int(epoch) if epoch else int(path.stat().st_mtime)
    return max(EARLIEST, time.gmtime(seconds)[:6])


def zip_tree(folder, archive):
    files = sorted((p for p in folder.rglob("*") if p.is_file()),
                   key=lambda p: p.relative_to(folder).as_posix())
    with zipfile.ZipFile(archive, "w") as out:
        for path in files:
            info = zipfile.ZipInfo(path.relative_to(folder).as_posix(), member_time(path))
            info.create_system = 3  # Unix, so that the modes below are read
            mode = 0o755 if os.access(path, os.X_OK) else 0o644
            info.external_attr = (0o100000 | mode) << 16
            info.compress_type = zipfile.ZIP_DEFLATED
            out.writestr(info, path.read_bytes(), compresslevel=9)


def main():
    if len(sys.argv) != 3:
        sys.exit("usage: zip_tree.py FOLDER ARCHIVE.zip")
    folder, archive = pathlib.Path(sys.argv[1]), pathlib.Path(sys.argv[2])
    if not folder.is_dir():
        sys.exit(f"zip_tree.py: {folder} is not a folder")
    zip_tree(folder, archive)


if __name__ == "__main__":
    main()
