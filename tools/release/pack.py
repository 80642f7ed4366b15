#!/usr/bin/env python3
"""Packs a folder into a .zip or .tar.gz whose bytes depend only on the
files' names and contents and on one given time.

    pack.py zip|tar.gz OUTPUT FOLDER --mtime SECONDS

Every entry lies in one folder named like the archive (OUTPUT's name without
.zip or .tar.gz), which holds what FOLDER holds: unpacked wherever a user
likes, the archive adds that folder and touches nothing beside it. Entries
come in sorted order, every time is SECONDS (the release's commit time),
owners are 0 and nameless, and modes are 0755 for folders and for files
their owner may run, 0644 for the rest. Nothing of the packing machine's
clock, user, umask or file system order reaches the archive; the gzip header
carries no name and no time.
"""

import argparse
import gzip
import io
import os
import stat
import sys
import tarfile
import time
import zipfile

ZIP_EARLIEST = (1980, 1, 1, 0, 0, 0)  # zip's time fields start in 1980
EXTENSIONS = {"zip": ".zip", "tar.gz": ".tar.gz"}


def top_folder(kind, output):
    """The archive's one folder: its file name without the extension."""
    name = os.path.basename(output)
    extension = EXTENSIONS[kind]
    if not name.endswith(extension) or len(name) == len(extension):
        raise SystemExit(f"pack.py: {output} must be named NAME{extension}; NAME/ is the folder it unpacks into")
    return name[:-len(extension)]


def entries(folder, top):
    """(name in the archive, path, is folder) for folder itself as top/ and
    everything below it as top/..., sorted by name with "/" as separator;
    symbolic links are refused."""
    found = [(top, folder, True)]
    for parent, dirs, files in os.walk(folder):
        for name in dirs + files:
            path = os.path.join(parent, name)
            if os.path.islink(path):
                raise SystemExit(f"pack.py: {path} is a symbolic link; releases hold plain files")
            relative = os.path.relpath(path, folder).replace(os.sep, "/")
            found.append((top + "/" + relative, path, os.path.isdir(path)))
    return sorted(found)


def mode_of(path, is_folder):
    if is_folder or os.stat(path).st_mode & stat.S_IXUSR:
        return 0o755
    return 0o644


def write_zip(output, listing, mtime):
    when = max(ZIP_EARLIEST, time.gmtime(mtime)[:6])
    with zipfile.ZipFile(output, "w") as archive:
        for name, path, is_folder in listing:
            info = zipfile.ZipInfo(name + ("/" if is_folder else ""), date_time=when)
            info.create_system = 3  # Unix, so that the mode below counts
            kind = stat.S_IFDIR if is_folder else stat.S_IFREG
            info.external_attr = (kind | mode_of(path, is_folder)) << 16
            if is_folder:
                info.external_attr |= 0x10  # the DOS folder flag
                archive.writestr(info, b"")
            else:
                info.compress_type = zipfile.ZIP_DEFLATED
                with open(path, "rb") as source:
                    archive.writestr(info, source.read(), compresslevel=9)


def write_tar_gz(output, listing, mtime):
    with open(output, "wb") as raw, \
            gzip.GzipFile(filename="", mode="wb", fileobj=raw, mtime=0, compresslevel=9) as packed, \
            tarfile.open(fileobj=packed, mode="w", format=tarfile.PAX_FORMAT) as archive:
        for name, path, is_folder in listing:
            info = tarfile.TarInfo(name)
            info.mtime = mtime
            info.mode = mode_of(path, is_folder)
            info.uid = info.gid = 0
            info.uname = info.gname = ""
            if is_folder:
                info.type = tarfile.DIRTYPE
                archive.addfile(info)
            else:
                with open(path, "rb") as source:
                    data = source.read()
                info.size = len(data)
                archive.addfile(info, io.BytesIO(data))


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("format", choices=["zip", "tar.gz"])
    parser.add_argument("output")
    parser.add_argument("folder")
    parser.add_argument("--mtime", type=int, required=True, help="seconds since 1970 for every entry")
    args = parser.parse_args()
    if not os.path.isdir(args.folder):
        raise SystemExit(f"pack.py: {args.folder} is not a folder")
    if args.mtime < 0:
        raise SystemExit("pack.py: --mtime must not be negative")
    listing = entries(args.folder, top_folder(args.format, args.output))
    # Written beside the output and renamed when complete, so that a failure
    # leaves no archive, whole or partial.
    temporary = args.output + ".part"
    try:
        (write_zip if args.format == "zip" else write_tar_gz)(temporary, listing, args.mtime)
        os.replace(temporary, args.output)
    except BaseException:
        if os.path.exists(temporary):
            os.remove(temporary)
        raise
    return 0


if __name__ == "__main__":
    sys.exit(main())
