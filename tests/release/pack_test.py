#!/usr/bin/env python3
"""tools/release/pack.py: the same files give the same archive bytes, whatever
the folder's path, the files' times and permission bits, and the order the
file system lists them in; and every entry carries the fields the release
fixes."""

import gzip
import os
import stat
import subprocess
import sys
import tarfile
import tempfile
import time
import unittest
import zipfile

PACK = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tools", "release", "pack.py")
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
        result = pack(kind, output, folder, mtime)
        self.assertEqual(result.returncode, 0, result.stderr)
        return output

    def test_same_files_give_the_same_bytes(self):
        for kind in ("zip", "tar.gz"):
            with self.subTest(kind=kind):
                a = self.packed(kind, self.first, "a." + kind)
                b = self.packed(kind, self.second, "b." + kind)
                with open(a, "rb") as fa, open(b, "rb") as fb:
                    self.assertEqual(fa.read(), fb.read())

    def test_a_changed_file_or_time_changes_the_archive(self):
        for kind in ("zip", "tar.gz"):
            with self.subTest(kind=kind):
                base = open(self.packed(kind, self.first, "base." + kind), "rb").read()
                later = open(self.packed(kind, self.first, "later." + kind, MTIME + 2), "rb").read()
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
                         ["a.txt", "b.bin", "bundle", "bundle/run.so", "bundle/z.ttl"])
        for member in members:
            with self.subTest(member=member.name):
                self.assertEqual((member.uid, member.gid, member.uname, member.gname), (0, 0, "", ""))
                self.assertEqual(member.mtime, MTIME)
                runnable = member.isdir() or member.name == "bundle/run.so"
                self.assertEqual(member.mode, 0o755 if runnable else 0o644)
                self.assertFalse(member.pax_headers, "no extended headers for short names")

    def test_zip_entries(self):
        path = self.packed("zip", self.second, "z.zip")
        with zipfile.ZipFile(path) as archive:
            entries = archive.infolist()
            self.assertEqual(archive.read("b.bin"), FILES["b.bin"][0])
        self.assertEqual([e.filename for e in entries],
                         ["a.txt", "b.bin", "bundle/", "bundle/run.so", "bundle/z.ttl"])
        for entry in entries:
            with self.subTest(entry=entry.filename):
                self.assertEqual(entry.date_time, time.gmtime(MTIME)[:6])
                self.assertEqual(entry.extra, b"")
                runnable = entry.is_dir() or entry.filename == "bundle/run.so"
                self.assertEqual(stat.S_IMODE(entry.external_attr >> 16), 0o755 if runnable else 0o644)
                self.assertEqual(entry.compress_type, zipfile.ZIP_STORED if entry.is_dir() else zipfile.ZIP_DEFLATED)

    def test_zip_times_before_1980_become_1980(self):
        path = self.packed("zip", self.first, "old.zip", mtime=0)
        with zipfile.ZipFile(path) as archive:
            self.assertEqual({e.date_time for e in archive.infolist()}, {(1980, 1, 1, 0, 0, 0)})

    def test_refusals_leave_no_archive(self):
        os.symlink("a.txt", os.path.join(self.first, "link"))
        cases = [  # (kind, folder, mtime, words in the message)
            ("zip", self.first, MTIME, "symbolic link"),
            ("tar.gz", self.first, MTIME, "symbolic link"),
            ("zip", os.path.join(self.dir, "missing"), MTIME, "not a folder"),
            ("tar.gz", self.second, -1, "negative"),
        ]
        for kind, folder, mtime, words in cases:
            with self.subTest(kind=kind, folder=folder, mtime=mtime):
                output = os.path.join(self.dir, "refused." + kind)
                result = pack(kind, output, folder, mtime)
                self.assertNotEqual(result.returncode, 0)
                self.assertIn(words, result.stderr)
                self.assertFalse(os.path.exists(output))
                self.assertFalse(os.path.exists(output + ".part"))


if __name__ == "__main__":
    unittest.main()
