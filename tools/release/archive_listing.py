#!/usr/bin/env python3
"""Reads a release archive's layout back: prints the files it holds, one a
line in sorted order, as paths inside its one folder.

    archive_listing.py ARCHIVE [--folder NAME]

It fails (exit 1), naming the entry, unless every entry lies in the one
folder NAME (by default the archive's own name without .zip or .tar.gz), is
a plain file or folder, and its path has no empty, "." or ".." step and no
backslash: unpacked anywhere, such an archive writes into that folder and
nowhere else.
"""

import argparse
import stat
import sys
import tarfile
import zipfile

EXTENSIONS = (".zip", ".tar.gz")


def default_folder(archive):
    name = archive.replace("\\", "/").rsplit("/", 1)[-1]
    for extension in EXTENSIONS:
        if name.endswith(extension):
            return name[:-len(extension)]
    raise SystemExit(f"archive_listing.py: {archive} is neither a .zip nor a .tar.gz")


def zip_entries(archive):
    """(name, is folder, is a plain file or folder) of each entry."""
    with zipfile.ZipFile(archive) as packed:
        for info in packed.infolist():
            kind = stat.S_IFMT(info.external_attr >> 16)
            is_folder = info.filename.endswith("/")
            # Archives from systems without Unix modes leave the kind 0.
            plain = kind == 0 or kind == (stat.S_IFDIR if is_folder else stat.S_IFREG)
            yield info.filename.rstrip("/"), is_folder, plain


def tar_entries(archive):
    with tarfile.open(archive) as packed:
        for member in packed.getmembers():
            yield member.name.rstrip("/"), member.isdir(), member.isfile() or member.isdir()


def listing(archive, folder):
    entries = zip_entries(archive) if archive.endswith(".zip") else tar_entries(archive)
    files = []
    for name, is_folder, plain in entries:
        steps = name.split("/")
        if "\\" in name or any(step in ("", ".", "..") for step in steps):
            raise SystemExit(f"archive_listing.py: {archive}: the entry {name!r} is not a plain relative path")
        if steps[0] != folder:
            raise SystemExit(f"archive_listing.py: {archive}: the entry {name!r} lies outside the folder {folder}/")
        if not plain:
            raise SystemExit(f"archive_listing.py: {archive}: the entry {name!r} is neither a file nor a folder")
        if not is_folder:
            if len(steps) == 1:
                raise SystemExit(f"archive_listing.py: {archive}: the entry {name!r} is a file, not the folder")
            files.append("/".join(steps[1:]))
    return sorted(files)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("archive")
    parser.add_argument("--folder", help="the one folder (default: the archive's name)")
    args = parser.parse_args()
    folder = args.folder or default_folder(args.archive)
    for name in listing(args.archive, folder):
        print(name)
    return 0


if __name__ == "__main__":
    sys.exit(main())
