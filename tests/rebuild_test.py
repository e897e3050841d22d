#!/usr/bin/python3

# SPDX-FileCopyrightText: 2026 Quennet
#
# SPDX-License-Identifier: Apache-2.0

"""Builds the Windows preset twice, from the same sources copied into two folders of
different names and depths, and compares what comes out: the program images and the release
archive must be the same byte for byte. Also reads the archive: the images, the user's guide
as README.txt with CRLF line ends, and their checksums; and unpacks it with unzip.

    rebuild_test.py SOURCE_DIR CMAKE WINDOWS_BUILD_DIR [-k PATTERN]

The sources are the files that git knows in SOURCE_DIR, as they are in the work tree, and
the files that it would add; build folders and other ignored files stay behind. It skips
where the native build has no Windows build (WINDOWS_BUILD_DIR) beside it."""

import datetime
import hashlib
import json
import os
import shutil
import stat
import subprocess
import tempfile
import unittest
import zipfile

import pefile

from support import bill_of_materials, builds, runner

SOURCE_DIR = None
CMAKE = "cmake"
GUIDE = os.path.join("docs", "user_guide.txt")  # in SOURCE_DIR
BOM = "bom.cdx.json"


def source_files(source_dir):
    listed = subprocess.run(
        ["git", "-C", source_dir, "ls-files", "-z", "--cached", "--others",
         "--exclude-standard"], capture_output=True, check=True).stdout
    return [n.decode() for n in listed.split(b"\0") if n]


def commit_time():
    return int(subprocess.run(["git", "-C", SOURCE_DIR, "log", "-1", "--format=%ct"],
                              capture_output=True, text=True, check=True).stdout)


def build_copy(tree):
    for name in source_files(SOURCE_DIR):
        os.makedirs(os.path.dirname(os.path.join(tree, name)), exist_ok=True)
        try:
            shutil.copy2(os.path.join(SOURCE_DIR, name), os.path.join(tree, name))
        except FileNotFoundError:
            pass  # deleted in the work tree, or a scratch file of a test beside this one
    # A releaser's signing settings would make each archive differ by its signing time.
    env = {name: value for name, value in os.environ.items()
           if not name.startswith("QUENNET_SIGN_")}
    # The copies are no git checkouts: the release takes the commit's time from here, as a
    # release made from an exported tree does.
    env["SOURCE_DATE_EPOCH"] = str(commit_time())
    for command in ([CMAKE, "--preset", "windows"],
                    [CMAKE, "--build", "--preset", "windows", "--target", "all", "release"]):
        done = subprocess.run(command, cwd=tree, capture_output=True, text=True, timeout=600,
                              env=env)
        if done.returncode != 0:
            raise RuntimeError("%s failed in %s:\n%s%s" % (" ".join(command), tree,
                                                          done.stdout, done.stderr))
    build = os.path.join(tree, "build", "windows")
    images = builds.read_image_list(os.path.join(build, "program_images.txt"))
    with open(os.path.join(build, "release_archive.txt")) as f:
        archive = f.read().strip()
    return images, archive


def read(path):
    with open(path, "rb") as f:
        return f.read()


def first_difference(a, b):
    for i, (x, y) in enumerate(zip(a, b)):
        if x != y:
            return i
    return min(len(a), len(b))


class Rebuild(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.scratch = tempfile.mkdtemp(prefix="rebuild-")
        cls.first = build_copy(os.path.join(cls.scratch, "a"))
        cls.second = build_copy(os.path.join(cls.scratch, "second-checkout", "of", "tree"))

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.scratch, ignore_errors=True)

    def assertSameBytes(self, first, second):
        a, b = read(first), read(second)
        self.assertTrue(a == b, "%s and %s differ from byte %d on" % (
            first, second, first_difference(a, b)))

    def test_images_are_identical(self):
        images, _ = self.first
        self.assertIn("TarnwickCli", images)
        self.assertEqual(sorted(images), sorted(self.second[0]))
        for program, path in images.items():
            with self.subTest(program=program):
                self.assertSameBytes(path, self.second[0][program])

    def test_release_archives_are_identical(self):
        self.assertSameBytes(self.first[1], self.second[1])

    def test_release_archive_holds_the_images_the_texts_and_their_checksums(self):
        images, archive = self.first
        build = os.path.dirname(archive)
        expected = {os.path.basename(path): read(path) for path in images.values()}
        # The texts as the administrator gets them: as kept or built, with CRLF line ends.
        for name, path in (("README.txt", os.path.join(SOURCE_DIR, GUIDE)),
                           ("LICENSE.txt", os.path.join(SOURCE_DIR, "LICENSE")),
                           ("THIRD-PARTY-NOTICES.txt",
                            os.path.join(build, "THIRD-PARTY-NOTICES.txt"))):
            expected[name] = read(path).replace(b"\n", b"\r\n")
        with zipfile.ZipFile(archive) as packed:
            self.assertIsNone(packed.testzip())
            names = packed.namelist()
            expected[BOM] = packed.read(BOM)
            self.assertEqual(sorted(names), sorted(list(expected) + ["SHA256SUMS"]))
            self.assertNotIn("README.md", names)
            for name, data in expected.items():
                with self.subTest(entry=name):
                    self.assertEqual(packed.read(name), data)
            guide = packed.read("README.txt")
            sums = packed.read("SHA256SUMS").decode("ascii").splitlines()
        self.assertEqual(sorted(sums), sorted(
            "%s  %s" % (hashlib.sha256(data).hexdigest(), name) for name, data in expected.items()))
        self.assertEqual(read(os.path.join(SOURCE_DIR, "LICENSE")),
                         read("/usr/share/common-licenses/Apache-2.0"))
        # Notepad on Windows XP shows a text with bare LF as one line.
        self.assertTrue(guide.endswith(b"\r\n"))
        self.assertEqual(guide.count(b"\n"), guide.count(b"\r\n"), "bare LF in README.txt")
        self.assertEqual(guide.count(b"\r"), guide.count(b"\r\n"), "bare CR in README.txt")
        for number, line in enumerate(guide.decode("ascii").split("\r\n")[:-1], 1):
            self.assertLessEqual(len(line), 78, "README.txt line %d" % number)
            self.assertTrue(line.isprintable(), "README.txt line %d" % number)

    def test_release_archive_unpacks_with_the_usual_modes_and_the_commit_time(self):
        _, archive = self.first
        unpacked = os.path.join(self.scratch, "unpacked")
        # Under the tightest umask, so that only the modes the entries carry can give 0644;
        # in UTC, the time zone the entries' dates are written in.
        subprocess.run(["sh", "-c", 'umask 077 && exec unzip -q "$0" -d "$1"', archive,
                        unpacked], check=True, timeout=60, env=dict(os.environ, TZ="UTC0"))
        committed = commit_time()
        for folder, folders, files in os.walk(unpacked):
            for name in folders + files:
                path = os.path.join(folder, name)
                with self.subTest(entry=os.path.relpath(path, unpacked)):
                    self.assertEqual(oct(stat.S_IMODE(os.lstat(path).st_mode)),
                                     oct(0o755 if name in folders else 0o644))
                    # A zip date holds even seconds.
                    self.assertEqual(int(os.lstat(path).st_mtime), committed - committed % 2)

    def test_bill_of_materials_validates_and_names_what_was_built(self):
        images, archive = self.first
        with zipfile.ZipFile(archive) as packed:
            data = packed.read(BOM)
        path = os.path.join(self.scratch, BOM)
        with open(path, "wb") as f:
            f.write(data)
        self.assertIsNone(bill_of_materials.validation_errors(path))
        bom = json.loads(data)
        self.assertEqual(bill_of_materials.image_hashes(bom), {
            os.path.basename(p): hashlib.sha256(read(p)).hexdigest() for p in images.values()})
        self.assertEqual(bom["metadata"]["timestamp"], datetime.datetime.fromtimestamp(
            commit_time(), datetime.timezone.utc).strftime("%Y-%m-%dT%H:%M:%SZ"))
        product = bom["metadata"]["component"]
        self.assertEqual((product["name"], product["version"], product["supplier"]["name"],
                          product["licenses"]), ("QuennetTools", "2.0.0", "Quennet",
                                                 [{"license": {"id": "Apache-2.0"}}]))
        # The runtimes linked in, at the versions dpkg has installed.
        for program in bom["components"][:2]:
            linked = {c["name"]: c for c in program["components"]}
            for name, package in (("crt2.o", "mingw-w64-i686-dev"),
                                  ("libssp.a", "gcc-mingw-w64-i686-win32")):
                with self.subTest(program=program["name"], component=name):
                    version = subprocess.run(["dpkg-query", "-W", "-f=${Version}", package],
                                             capture_output=True, text=True).stdout
                    self.assertEqual(linked[name]["version"], version)
                    self.assertIn("pkg:deb/debian/%s@" % package, linked[name]["purl"])
        # The DLLs each program needs from Windows, as its import table names them.
        needs = {d["ref"]: d.get("dependsOn", []) for d in bom["dependencies"]}
        for name, path in images.items():
            with self.subTest(program=name):
                imports = [e.dll.decode().lower()
                           for e in pefile.PE(path).DIRECTORY_ENTRY_IMPORT]
                self.assertEqual([r for r in needs["program:%s.exe" % name]
                                  if r.startswith("windows:")],
                                 ["windows:" + dll for dll in imports])


if __name__ == "__main__":
    parser = runner.argument_parser()
    parser.add_argument("source_dir")
    parser.add_argument("cmake")
    parser.add_argument("windows_build_dir")
    options = parser.parse_args()
    SOURCE_DIR = os.path.abspath(options.source_dir)
    CMAKE = options.cmake
    try:
        builds.require_built(options.windows_build_dir, "Windows build")
    except unittest.SkipTest as reason:
        runner.skip_all(str(reason))
    runner.run([Rebuild], options.patterns)
