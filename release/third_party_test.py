#!/usr/bin/python3

# SPDX-FileCopyrightText: 2026 Quennet
#
# SPDX-License-Identifier: Apache-2.0

"""The third-party notices against what the linker actually put into the images.

    third_party_test.py WINDOWS_BUILD_DIR [-k PATTERN]

LinkMaps links a small program for real, with GNU ld and with lld-19, and holds what
link_map.py reads from each map against what each linker says it loaded. ShippedImages reads
the 32-bit build's maps and requires THIRD-PARTY-NOTICES.txt to name, with dpkg's own
answer for its package and version, every archive and object outside the project that put
bytes into an image, and the DLLs each image imports. Without a Windows build it skips."""

import functools
import glob
import os
import re
import shutil
import subprocess
import sys
import tempfile
import unittest

import pefile

from support import builds, runner

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import link_map  # noqa: E402

WINDOWS_BUILD_DIR = None
PROGRAM = r"""
#include <cstdio>
#include <cstring>
int main(int argc, char** argv) {
  char name[16];
  std::strcpy(name, argv[argc - 1]);
  std::printf("%s %d\n", name, argc);
  return 0;
}
"""
# GCC's own libraries sit in a folder named for its version (12-win32 on Debian 12, 14-win32
# on 13): the driver says where.
GCC_LIBRARY_DIRS = [
    os.path.dirname(subprocess.run(["i686-w64-mingw32-gcc", "-print-libgcc-file-name"],
                                   capture_output=True, text=True, check=True).stdout.strip()),
    "/usr/i686-w64-mingw32/lib"]
LINKERS = {
    # What each linker prints of every archive member it loads: "(archive)member" for GNU
    # ld's trace given twice, "Loaded archive(member) for symbol" for lld.
    "GNU ld": (["i686-w64-mingw32-g++", "-Wl,--trace,--trace"],
               re.compile(r"^\((\S+\.a)\)(\S+)$")),
    "lld": (["clang++-19", "--target=i686-w64-mingw32", "-fuse-ld=lld", "-Wl,--verbose"],
            re.compile(r"Loaded (\S+\.a)\((\S+)\) for ")),
}


@functools.lru_cache(maxsize=None)
def dpkg_owner(path):
    done = subprocess.run(["dpkg-query", "-S", path], capture_output=True, text=True)
    if done.returncode != 0:
        done = subprocess.run(["dpkg-query", "-S", os.path.realpath(path)],
                              capture_output=True, text=True)
    return done.stdout.split(":", 1)[0].split(",")[0].strip() if done.returncode == 0 else None


@functools.lru_cache(maxsize=None)
def dpkg_version(package):
    return subprocess.run(["dpkg-query", "-W", "-f=${Version}", package],
                          capture_output=True, text=True).stdout


def notice_blocks(notices):
    """{component file name: its block in the notices' component list}."""
    listing = notices.split("COMPONENTS\n", 1)[1].split("\nWINDOWS LIBRARIES\n", 1)[0]
    blocks = {}
    for block in listing.strip().split("\n\n"):
        blocks[block.split(" ", 1)[0]] = block
    return blocks


def unnamed(notices, image, inputs):
    """What of inputs (the image's third-party archives and objects) the notices leave
    out: a component without its block, package, version, or the member linked."""
    blocks = notice_blocks(notices)
    missing = []
    for archive, member in sorted(inputs, key=str):
        path = archive or member
        component = os.path.basename(path)
        package = dpkg_owner(path)
        block = re.sub(r"\s+", " ", blocks.get(component, ""))
        expected = ["Debian package: %s %s " % (package, dpkg_version(package)),
                    "Linked into %s: " % image]
        lines = [line for line in block.split(" Linked into ") if line.startswith(image + ":")]
        if not block or package is None or any(e not in block for e in expected) or \
                not lines or os.path.basename(member) not in lines[0].split(": ", 1)[1].split(", "):
            missing.append("%s(%s) from %s" % (component, os.path.basename(member), package))
    return missing


class LinkMaps(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.folder = tempfile.mkdtemp(prefix="link-maps-")
        source = os.path.join(cls.folder, "program.cpp")
        with open(source, "w") as f:
            f.write(PROGRAM)
        cls.read, cls.loaded = {}, {}
        for linker, (command, loaded) in LINKERS.items():
            out = os.path.join(cls.folder, linker.replace(" ", "_"))
            done = subprocess.run(
                command + ["-O2", "-fstack-protector-strong", "-static", "-static-libgcc",
                           "-Wl,--gc-sections", "-Wl,-Map=%s.map" % out, source,
                           "-o", out + ".exe"], capture_output=True, text=True, cwd=cls.folder)
            if done.returncode != 0:
                raise AssertionError("%s failed:\n%s" % (linker, done.stdout + done.stderr))
            inputs = link_map.resolve_archives(link_map.read_inputs(out + ".map"),
                                               GCC_LIBRARY_DIRS)
            cls.read[linker] = {(os.path.basename(a), m) for a, m in inputs if a}
            cls.read[linker] |= {(None, os.path.basename(m)) for a, m in inputs if a is None}
            cls.loaded[linker] = {match.groups() for line in (done.stdout + done.stderr)
                                  .splitlines() for match in [loaded.search(line)] if match}
            cls.loaded[linker] = {(os.path.basename(a), m) for a, m in cls.loaded[linker]}

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.folder, ignore_errors=True)

    def test_every_member_read_is_one_the_linker_loaded_from_that_archive(self):
        for linker in LINKERS:
            with self.subTest(linker=linker):
                members = {item for item in self.read[linker] if item[0]}
                self.assertTrue(members)
                self.assertEqual(members - self.loaded[linker], set())

    def test_both_maps_show_the_runtime_parts_the_program_needs(self):
        for linker in LINKERS:
            with self.subTest(linker=linker):
                read = self.read[linker]
                archives = {archive for archive, _ in read}
                self.assertIn(("libssp.a", "ssp.o"), read)  # the stack protector's check
                self.assertIn((None, "crt2.o"), read)
                self.assertIn((None, "crtbegin.o"), read)
                for archive in ("libmingw32.a", "libmingwex.a", "libmsvcrt.a",
                                "libkernel32.a", "libgcc.a"):
                    self.assertIn(archive, archives)
        self.assertEqual({a for a, _ in self.read["GNU ld"]}, {a for a, _ in self.read["lld"]})

    def test_a_member_no_archive_or_several_different_ones_hold_is_refused(self):
        folder = os.path.join(self.folder, "libraries")
        os.makedirs(folder)
        for name, text in (("one", "int f() { return 1; }"), ("two", "int f() { return 2; }")):
            source = os.path.join(self.folder, "shared.c")
            with open(source, "w") as f:
                f.write(text)
            subprocess.run(["i686-w64-mingw32-gcc", "-c", source, "-o",
                            os.path.join(self.folder, "shared.o")], check=True)
            subprocess.run(["i686-w64-mingw32-ar", "rc", os.path.join(folder, "lib%s.a" % name),
                            os.path.join(self.folder, "shared.o")], check=True)
        for member, said in (("shared.o", "held by several archives"),
                             ("nowhere.o", "held by no archive")):
            with self.subTest(member=member):
                with self.assertRaises(link_map.MapError) as refused:
                    link_map.resolve_archives({("", member)}, [folder])
                self.assertIn(said, str(refused.exception))


class ShippedImages(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        builds.require_built(WINDOWS_BUILD_DIR, "Windows build")
        cls.images = builds.read_image_list(os.path.join(WINDOWS_BUILD_DIR,
                                                         "program_images.txt"))
        with open(os.path.join(WINDOWS_BUILD_DIR, "THIRD-PARTY-NOTICES.txt")) as f:
            cls.notices = f.read()
        # The folders the compiler's driver has the linker search, as CMake found them.
        library_dirs = []
        for path in glob.glob(os.path.join(WINDOWS_BUILD_DIR, "CMakeFiles", "*",
                                           "CMakeCXXCompiler.cmake")):
            with open(path) as f:
                library_dirs += re.search(r'CMAKE_CXX_IMPLICIT_LINK_DIRECTORIES "([^"]*)"',
                                          f.read()).group(1).split(";")
        cls.inputs = {}
        for program, image in cls.images.items():
            inputs = link_map.resolve_archives(link_map.read_inputs(image + ".map"),
                                               library_dirs)
            # The project's own objects are named relative to the build folder.
            cls.inputs[os.path.basename(image)] = {
                (a, m) for a, m in inputs if a or os.path.isabs(m)
                and not os.path.realpath(m).startswith(os.path.realpath(WINDOWS_BUILD_DIR))}

    def test_notices_name_every_archive_and_object_the_link_maps_show(self):
        self.assertIn("TarnwickCli.exe", self.inputs)
        for image, inputs in self.inputs.items():
            with self.subTest(image=image):
                self.assertTrue(any(os.path.basename(a or "") == "libssp.a" for a, _ in inputs))
                self.assertEqual(unnamed(self.notices, image, inputs), [])

    def test_a_component_left_out_of_the_notices_is_found(self):
        image = "TarnwickCli.exe"
        blocks = notice_blocks(self.notices)
        without = self.notices.replace(blocks["libssp.a"] + "\n\n", "")
        self.assertEqual(unnamed(without, image, self.inputs[image]),
                         ["libssp.a(ssp.o) from %s" % dpkg_owner(
                             [a for a, m in self.inputs[image] if m == "ssp.o"][0])])
        older = self.notices.replace(" %s " % dpkg_version("mingw-w64-i686-dev"), " 0.0-0 ")
        self.assertIn("crt2.o(crt2.o) from mingw-w64-i686-dev",
                      unnamed(older, image, self.inputs[image]))

    def test_notices_carry_the_zpl_and_the_gcc_runtime_library_exception(self):
        for text in ("ZPL-2.1, in mingw-w64-i686-dev", "GCC RUNTIME LIBRARY EXCEPTION",
                     "2. Redistributions in binary form must reproduce the accompanying",
                     "GPL-3.0-or-later WITH GCC-exception-3.1", "see\nLICENSE.txt"):
            self.assertIn(text, self.notices)

    def test_notices_list_the_dlls_each_image_imports_as_windows_own(self):
        listed = self.notices.split("\nWINDOWS LIBRARIES\n", 1)[1].split("\nLICENCES", 1)[0]
        for image in self.images.values():
            with self.subTest(image=image):
                dlls = [e.dll.decode() for e in pefile.PE(image).DIRECTORY_ENTRY_IMPORT]
                self.assertIn("  %s: %s\n" % (os.path.basename(image), ", ".join(dlls)), listed)


if __name__ == "__main__":
    parser = runner.argument_parser()
    parser.add_argument("windows_build_dir")
    options = parser.parse_args()
    WINDOWS_BUILD_DIR = os.path.abspath(options.windows_build_dir)
    runner.run([LinkMaps, ShippedImages], options.patterns)
