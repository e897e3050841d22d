#!/usr/bin/python3
"""Builds the Windows preset twice, from the same sources copied into two folders of
different names and depths, and compares what comes out: the program images and the release
archive must be the same byte for byte. Also reads the archive: the images, the user's guide
as README.txt with CRLF line ends, and their checksums.

    rebuild_test.py SOURCE_DIR CMAKE WINDOWS_BUILD_DIR [-k PATTERN]

The sources are the files that git knows in SOURCE_DIR, as they are in the work tree, and
the files that it would add; build folders and other ignored files stay behind. It skips
where the native build has no Windows build (WINDOWS_BUILD_DIR) beside it."""

import hashlib
import os
import shutil
import subprocess
import tempfile
import unittest
import zipfile

from support import builds, runner

SOURCE_DIR = None
CMAKE = "cmake"
GUIDE = os.path.join("resources", "user_guide.txt")  # in SOURCE_DIR


def source_files(source_dir):
    listed = subprocess.run(
        ["git", "-C", source_dir, "ls-files", "-z", "--cached", "--others",
         "--exclude-standard"], capture_output=True, check=True).stdout
    return [n.decode() for n in listed.split(b"\0") if n]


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

    def test_release_archive_holds_the_images_the_guide_and_their_checksums(self):
        images, archive = self.first
        expected = {os.path.basename(path): read(path) for path in images.values()}
        # The guide as the administrator gets it: its repository text, with CRLF line ends.
        expected["README.txt"] = read(os.path.join(SOURCE_DIR, GUIDE)).replace(b"\n", b"\r\n")
        with zipfile.ZipFile(archive) as packed:
            self.assertIsNone(packed.testzip())
            names = packed.namelist()
            self.assertEqual(sorted(names), sorted(list(expected) + ["SHA256SUMS"]))
            self.assertNotIn("README.md", names)
            for name, data in expected.items():
                with self.subTest(entry=name):
                    self.assertEqual(packed.read(name), data)
            guide = packed.read("README.txt")
            sums = packed.read("SHA256SUMS").decode("ascii").splitlines()
        self.assertEqual(sorted(sums), sorted(
            "%s  %s" % (hashlib.sha256(data).hexdigest(), name) for name, data in expected.items()))
        # Notepad on Windows XP shows a text with bare LF as one line.
        self.assertTrue(guide.endswith(b"\r\n"))
        self.assertEqual(guide.count(b"\n"), guide.count(b"\r\n"), "bare LF in README.txt")
        self.assertEqual(guide.count(b"\r"), guide.count(b"\r\n"), "bare CR in README.txt")
        for number, line in enumerate(guide.decode("ascii").split("\r\n")[:-1], 1):
            self.assertLessEqual(len(line), 78, "README.txt line %d" % number)
            self.assertTrue(line.isprintable(), "README.txt line %d" % number)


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
