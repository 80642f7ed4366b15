#!/usr/bin/env python3
"""tools/release/pack.py: the same files give the same archive bytes, whatever
the folder's path, the files' times and permission bits, and the order the
file system lists them in; every entry carries the fields the release fixes
and lies in one folder named like the archive. tools/release/archive_listing.py
reads that layout back and refuses any other."""

import gzip
import io
import os
import stat
import subprocess
import sys
import tarfile
import tempfile
import time
import unittest
import zipfile

RELEASE_TOOLS = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tools", "release")
PACK = os.path.join(RELEASE_TOOLS, "pack.py")
LISTING = os.path.join(RELEASE_TOOLS, "archive_listing.py")
MTIME = 1798000000  # 2026-12-23, a commit time
FILES = {  # name: (contents, owner may run it)
    "b.bin": (bytes(range(256)) * 4, False),
    "bundle/run.so": (b"\x7fELF pretend", True),
    "bundle/z.ttl": (b"@prefix lv2: <x> .\n", False),
    "a.txt": (b"text\n", False),
}


def make_tree(root, order, mode_noise, file_time):
    """The fixture's files under root, created in the given order, with
    extra group/other bits and the given times on disk."""
    for name in order:
        contents, runnable = FILES[name]
        path = os.path.join(root, name)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "wb") as out:
            out.write(contents)
        os.chmod(path, (0o755 if runnable else 0o644) | mode_noise)
        os.utime(path, (file_time, file_time))
    os.utime(os.path.join(root, "bundle"), (file_time, file_time))


def pack(kind, output, folder, mtime=MTIME):
    return subprocess.run([sys.executable, PACK, kind, output, folder, "--mtime", str(mtime)],
                          capture_output=True, text=True)


class PackTest(unittest.TestCase):
    def setUp(self):
        self.scratch = tempfile.TemporaryDirectory()
        self.dir = self.scratch.name
        self.first = os.path.join(self.dir, "one")
        self.second = os.path.join(self.dir, "elsewhere", "deeper", "two")
        make_tree(self.first, sorted(FILES), 0, 1000000000)
        # Reverse creation order, group- and world-writable, other times.
        make_tree(self.second, sorted(FILES, reverse=True), 0o022, 1700000000)

    def tearDown(self):
        self.scratch.cleanup()

    def packed(self, kind, folder, name, mtime=MTIME):
        output = os.path.join(self.dir, name)
        os.makedirs(os.path.dirname(output), exist_ok=True)
        result = pack(kind, output, folder, mtime)
        self.assertEqual(result.returncode, 0, result.stderr)
        return output

    def test_same_files_give_the_same_bytes(self):
        for kind in ("zip", "tar.gz"):
            with self.subTest(kind=kind):
                a = self.packed(kind, self.first, "a/same." + kind)
                b = self.packed(kind, self.second, "b/same." + kind)
                with open(a, "rb") as fa, open(b, "rb") as fb:
                    self.assertEqual(fa.read(), fb.read())

    def test_a_changed_file_or_time_changes_the_archive(self):
        for kind in ("zip", "tar.gz"):
            with self.subTest(kind=kind):
                base = open(self.packed(kind, self.first, "base/same." + kind), "rb").read()
                later = open(self.packed(kind, self.first, "later/same." + kind, MTIME + 2), "rb").read()
                self.assertNotEqual(base, later)

    def test_tar_entries(self):
        path = self.packed("tar.gz", self.second, "t.tar.gz")
        with open(path, "rb") as raw:
            header = raw.read(10)
        self.assertEqual(header[:3], b"\x1f\x8b\x08")
        self.assertEqual(header[3] & 0x08, 0, "gzip header names a file")
        self.assertEqual(header[4:8], b"\0\0\0\0", "gzip header carries a time")
        with tarfile.open(path) as archive:
            members = archive.getmembers()
        self.assertEqual([m.name for m in members],
                         ["t", "t/a.txt", "t/b.bin", "t/bundle", "t/bundle/run.so", "t/bundle/z.ttl"])
        for member in members:
            with self.subTest(member=member.name):
                self.assertEqual((member.uid, member.gid, member.uname, member.gname), (0, 0, "", ""))
                self.assertEqual(member.mtime, MTIME)
                runnable = member.isdir() or member.name == "t/bundle/run.so"
                self.assertEqual(member.mode, 0o755 if runnable else 0o644)
                self.assertFalse(member.pax_headers, "no extended headers for short names")

    def test_zip_entries(self):
        path = self.packed("zip", self.second, "z.zip")
        with zipfile.ZipFile(path) as archive:
            entries = archive.infolist()
            self.assertEqual(archive.read("z/b.bin"), FILES["b.bin"][0])
        self.assertEqual([e.filename for e in entries],
                         ["z/", "z/a.txt", "z/b.bin", "z/bundle/", "z/bundle/run.so", "z/bundle/z.ttl"])
        for entry in entries:
            with self.subTest(entry=entry.filename):
                self.assertEqual(entry.date_time, time.gmtime(MTIME)[:6])
                self.assertEqual(entry.extra, b"")
                runnable = entry.is_dir() or entry.filename == "z/bundle/run.so"
                self.assertEqual(stat.S_IMODE(entry.external_attr >> 16), 0o755 if runnable else 0o644)
                self.assertEqual(entry.compress_type, zipfile.ZIP_STORED if entry.is_dir() else zipfile.ZIP_DEFLATED)

    def test_zip_times_before_1980_become_1980(self):
        path = self.packed("zip", self.first, "old.zip", mtime=0)
        with zipfile.ZipFile(path) as archive:
            self.assertEqual({e.date_time for e in archive.infolist()}, {(1980, 1, 1, 0, 0, 0)})

    def test_unpacking_adds_one_folder_and_touches_nothing_beside_it(self):
        name = "vorlix-9.9.9-plugins-linux-x86_64"
        for kind, unpack in (("zip", lambda path, into: zipfile.ZipFile(path).extractall(into)),
                             ("tar.gz", lambda path, into: tarfile.open(path).extractall(into))):
            with self.subTest(kind=kind):
                path = self.packed(kind, self.first, f"{kind}/{name}.{kind}")
                # A user's folder that already holds files of the same names.
                downloads = os.path.join(self.dir, "downloads-" + kind)
                os.makedirs(os.path.join(downloads, "bundle"))
                for own in ("a.txt", "b.bin", "bundle/z.ttl"):
                    with open(os.path.join(downloads, own), "w") as out:
                        out.write("the user's own\n")
                unpack(path, downloads)
                self.assertEqual(sorted(os.listdir(downloads)), sorted(["a.txt", "b.bin", "bundle", name]))
                for own in ("a.txt", "b.bin", "bundle/z.ttl"):
                    with open(os.path.join(downloads, own)) as kept:
                        self.assertEqual(kept.read(), "the user's own\n", own)
                for file, (contents, _) in FILES.items():
                    with open(os.path.join(downloads, name, file), "rb") as unpacked:
                        self.assertEqual(unpacked.read(), contents, file)

    def test_refusals_leave_no_archive(self):
        os.symlink("a.txt", os.path.join(self.first, "link"))
        cases = [  # (kind, folder, mtime, archive's name, words in the message)
            ("zip", self.first, MTIME, "refused.zip", "symbolic link"),
            ("tar.gz", self.first, MTIME, "refused.tar.gz", "symbolic link"),
            ("zip", os.path.join(self.dir, "missing"), MTIME, "refused.zip", "not a folder"),
            ("tar.gz", self.second, -1, "refused.tar.gz", "negative"),
            # The folder inside is named after the archive, which needs its extension.
            ("tar.gz", self.second, MTIME, "refused.tgz", "must be named NAME.tar.gz"),
            ("zip", self.second, MTIME, ".zip", "must be named NAME.zip"),
        ]
        for kind, folder, mtime, name, words in cases:
            with self.subTest(kind=kind, folder=folder, mtime=mtime, name=name):
                output = os.path.join(self.dir, name)
                result = pack(kind, output, folder, mtime)
                self.assertNotEqual(result.returncode, 0)
                self.assertIn(words, result.stderr)
                self.assertFalse(os.path.exists(output))
                self.assertFalse(os.path.exists(output + ".part"))


def listing(archive, *options):
    return subprocess.run([sys.executable, LISTING, archive, *options], capture_output=True, text=True)


class ArchiveListingTest(unittest.TestCase):
    def setUp(self):
        self.scratch = tempfile.TemporaryDirectory()
        self.dir = self.scratch.name

    def tearDown(self):
        self.scratch.cleanup()

    def test_lists_the_files_of_a_packed_archive_inside_its_folder(self):
        tree = os.path.join(self.dir, "tree")
        make_tree(tree, sorted(FILES), 0, 1000000000)
        for kind in ("zip", "tar.gz"):
            with self.subTest(kind=kind):
                archive = os.path.join(self.dir, "vorlix-9.9.9-host." + kind)
                self.assertEqual(pack(kind, archive, tree).returncode, 0)
                result = listing(archive)
                self.assertEqual(result.returncode, 0, result.stderr)
                self.assertEqual(result.stdout.splitlines(), sorted(FILES))

    def write_tar(self, path, members):
        with tarfile.open(path, "w:gz") as archive:
            for name, kind in members:
                info = tarfile.TarInfo(name)
                info.type = kind
                if kind == tarfile.SYMTYPE:
                    info.linkname = "/etc/passwd"
                archive.addfile(info, io.BytesIO(b""))

    def test_refuses_what_would_write_beside_or_outside_its_folder(self):
        cases = [  # (entries: (name, tar type), words in the message)
            ([("README.txt", tarfile.REGTYPE)], "outside the folder"),
            ([("x/LICENSE", tarfile.REGTYPE), ("README.txt", tarfile.REGTYPE)], "outside the folder"),
            ([("other/a.txt", tarfile.REGTYPE)], "outside the folder"),
            ([("x/../a.txt", tarfile.REGTYPE)], "not a plain relative path"),
            ([("/x/a.txt", tarfile.REGTYPE)], "not a plain relative path"),
            ([("x/./a.txt", tarfile.REGTYPE)], "not a plain relative path"),
            ([("x/link", tarfile.SYMTYPE)], "neither a file nor a folder"),
            ([("x", tarfile.REGTYPE)], "is a file, not the folder"),
        ]
        for members, words in cases:
            with self.subTest(members=members):
                archive = os.path.join(self.dir, "x.tar.gz")
                self.write_tar(archive, members)
                result = listing(archive)
                self.assertEqual(result.returncode, 1)
                self.assertIn(words, result.stderr)
                self.assertIn(repr(members[-1][0]).strip("'"), result.stderr)

    def test_zip_entries_outside_the_folder_and_backslashes_are_refused(self):
        for name in ("README.txt", "y\\..\\evil.txt"):
            with self.subTest(name=name):
                archive = os.path.join(self.dir, "y.zip")
                with zipfile.ZipFile(archive, "w") as packed:
                    packed.writestr("y/LICENSE", b"x")
                    packed.writestr(name, b"x")
                result = listing(archive)
                self.assertEqual(result.returncode, 1)
                self.assertIn("y.zip", result.stderr)

    def test_a_folder_named_otherwise_is_given(self):
        archive = os.path.join(self.dir, "vorlix-9.9.9-src.tar.gz")
        self.write_tar(archive, [("vorlix-9.9.9", tarfile.DIRTYPE), ("vorlix-9.9.9/README.md", tarfile.REGTYPE)])
        self.assertEqual(listing(archive).returncode, 1)
        result = listing(archive, "--folder", "vorlix-9.9.9")
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertEqual(result.stdout, "README.md\n")


if __name__ == "__main__":
    unittest.main()
