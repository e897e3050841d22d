#!/usr/bin/python3

# SPDX-FileCopyrightText: 2026 Quennet
#
# SPDX-License-Identifier: Apache-2.0

"""The third-party notices against what the linker actually put into the images.

    third_party_test.py WINDOWS_BUILD_DIR [-k PATTERN]

LinkMaps links a small program for real, with GNU ld and with lld-19, and holds what
link_map.py reads from each map against what each linker says it loaded. ShippedImages links
each of the 32-bit build's images again as the build does, with the linker telling what it
loads, and requires THIRD-PARTY-NOTICES.txt to name exactly the archive members and objects
outside the project that the linker loaded, with dpkg's own answer for their package and
version; each member of the runtime under the licence that its package's copyright file gives
the source file the member names in its own bytes; and the DLLs each image imports. Without
a Windows build it skips."""

import fnmatch
import functools
import os
import re
import shlex
import shutil
import subprocess
import sys
import tempfile
import unittest

import pefile

from support import builds, runner

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import debian_packages  # noqa: E402
import link_map  # noqa: E402
import object_sources  # noqa: E402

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


_FIELD = re.compile(r"^  (Debian package|File|Licences|Linked into \S+|Under [^:]+): ?(.*)$")


def notice_fields(block):
    """{field: its text, wrapped lines joined} of one component's block."""
    fields, name = {}, None
    for line in block.split("\n")[1:]:
        match = _FIELD.match(line)
        if match:
            name = match.group(1)
            fields[name] = match.group(2)
        elif name:
            fields[name] += " " + line.strip()
    return fields


def members(text):
    return text.split(", ") if text else []


def named(notices, image):
    """{(component, member)} that the notices say went into image."""
    return {(component, member) for component, block in notice_blocks(notices).items()
            for member in members(notice_fields(block).get("Linked into " + image, ""))}


def licence_of_member(notices, component, member):
    """The licence the notices give for one member of component."""
    fields = notice_fields(notice_blocks(notices)[component])
    under = [name[len("Under "):] for name, text in fields.items()
             if name.startswith("Under ") and member in members(text)]
    return under if under else fields["Licences"].split("; ")


def unnamed(notices, image, inputs):
    """What of inputs (the image's third-party archives and objects) the notices leave
    out: a component without its block, package, version, or the member linked."""
    blocks = notice_blocks(notices)
    missing = []
    for archive, member in sorted(inputs, key=str):
        path = archive or member
        component = os.path.basename(path)
        package = dpkg_owner(path)
        fields = notice_fields(blocks.get(component, component))
        if package is None or not fields.get("Debian package", "").startswith(
                "%s %s " % (package, dpkg_version(package))) or \
                os.path.basename(member) not in members(fields.get("Linked into " + image, "")):
            missing.append("%s(%s) from %s" % (component, os.path.basename(member), package))
    return missing


def linker_loaded(build_dir, target, folder):
    """{(archive, member)} and {(None, object)} that the linker loads from outside the
    build when target's link command, as the build runs it, runs again with lld telling
    what it reads and loads. The image goes to folder; the build's own stays as it is."""
    commands = subprocess.run(["ninja", "-t", "commands", target], cwd=build_dir,
                              capture_output=True, text=True, check=True).stdout
    link = [part for part in commands.splitlines()[-1].split(" && ") if " -o " in part]
    assert len(link) == 1, "no single link command for %s: %s" % (target, commands[-400:])
    words = shlex.split(link[0])
    words[words.index("-o") + 1] = os.path.join(folder, target + ".exe")
    words = [w for w in words if not w.startswith(("-Wl,-Map=", "-Wl,--out-implib,"))]
    done = subprocess.run(words + ["-Wl,--verbose"], cwd=build_dir, capture_output=True,
                          text=True)
    assert done.returncode == 0, done.stdout + done.stderr
    output = done.stdout + done.stderr
    read = re.findall(r"^ld\.lld: Reading (/\S+)$", output, re.MULTILINE)
    archives = {}
    for path in read:
        if path.endswith(".a"):
            archives.setdefault(os.path.basename(path), set()).add(path)
    loaded = set()
    for archive, member in re.findall(r"^ld\.lld: Loaded (\S+?)\((\S+)\) for ", output,
                                      re.MULTILINE):
        paths = archives.get(archive, set())
        assert len(paths) == 1, "%s(%s): read from %s" % (archive, member, paths)
        loaded.add((next(iter(paths)), member))
    loaded |= {(None, path) for path in read if path.endswith((".o", ".obj"))
               and not os.path.realpath(path).startswith(os.path.realpath(build_dir) + os.sep)}
    return loaded


def dep5_licence(copyright_text, path):
    """The licence of the last stanza of a machine-readable copyright file whose Files
    patterns match path."""
    licence = None
    for paragraph in re.split(r"\n\s*\n", copyright_text):
        files = re.search(r"^Files:((?:.*)(?:\n[ \t].*)*)", paragraph, re.MULTILINE)
        if files and any(fnmatch.fnmatchcase(path, p) for p in files.group(1).split()):
            licence = re.search(r"^License: *(.*)$", paragraph, re.MULTILINE).group(1).strip()
    return licence


def named_sources(data):
    """The runtime's source files (not its headers) that an object's own bytes name."""
    return {name.decode().removeprefix("./") for name in re.findall(
        rb"(?<![\w./+-])((?:\./)?mingw-w64-[\w./+-]+\.(?:c|cc|cpp|S|s))\0", data)}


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


class MemberLicences(unittest.TestCase):
    """Objects built here from sources whose paths the test chose, against a copyright file
    of its own."""
    COPYRIGHT = "\n\n".join([
        "Format: " + debian_packages.DEP5_FORMAT,
        "Files: *\nCopyright: the project\nLicense: ZPL-2.1",
        "Files: mingw-w64-crt/*/*.c\nCopyright: others\nLicense: expat",
        "Files: mingw-w64-crt/crt/*\n       mingw-w64-crt/misc/*.S\nCopyright: public-domain\n"
        "License: public-domain"]) + "\n"
    OBJDUMP = "i686-w64-mingw32-objdump"

    @classmethod
    def setUpClass(cls):
        cls.folder = tempfile.mkdtemp(prefix="member-licences-")
        compile_ = ["i686-w64-mingw32-gcc", "-c", "-fdebug-prefix-map=%s=." % cls.folder]
        for source, options in (("mingw-w64-crt/crt/start.c", ["-g"]),
                                ("mingw-w64-crt/misc/other.c", ["-g"]),
                                ("mingw-w64-crt/misc/plain.c", []),
                                (os.path.join(cls.folder, "elsewhere", "loose.c"),
                                 ["-g", "-fdebug-prefix-map=%s=/tree" % cls.folder])):
            os.makedirs(os.path.join(cls.folder, os.path.dirname(source)), exist_ok=True)
            with open(os.path.join(cls.folder, source), "w") as f:
                f.write("int %s(void) { return 1; }\n" % os.path.basename(source)[:-2])
            subprocess.run(compile_ + options + [source, "-o", os.path.basename(source)[:-2]
                                                 + ".o"], cwd=cls.folder, check=True)
        subprocess.run(["i686-w64-mingw32-ar", "rc", "libbox.a", "start.o", "other.o",
                        "plain.o", "loose.o"], cwd=cls.folder, check=True)
        with open(os.path.join(cls.folder, "foo.def"), "w") as f:
            f.write("LIBRARY foo.dll\nEXPORTS\nbar\n")
        subprocess.run(["i686-w64-mingw32-dlltool", "-d", "foo.def", "-l", "libfoo.a"],
                       cwd=cls.folder, check=True)
        cls.stubs = subprocess.run(["i686-w64-mingw32-ar", "t", "libfoo.a"], cwd=cls.folder,
                                   capture_output=True, text=True, check=True).stdout.split()

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.folder, ignore_errors=True)

    def licences(self, archive, members, copyright_text=COPYRIGHT):
        path = os.path.join(self.folder, archive)
        sources = object_sources.sources(self.OBJDUMP, path, members,
                                         debian_packages.library_name(path))
        chosen = debian_packages.member_stanzas(
            debian_packages.parse_copyright(copyright_text, "copyright"), path, sources)
        return {member: [s["licence"] for s in stanzas] for member, stanzas in chosen.items()}

    def test_a_member_is_under_the_last_stanza_matching_its_source(self):
        self.assertEqual(self.licences("libbox.a", {"start.o", "other.o"}),
                         {"start.o": ["public-domain"], "other.o": ["expat"]})
        self.assertEqual(self.licences("libfoo.a", set(self.stubs)),
                         {stub: ["ZPL-2.1"] for stub in self.stubs})

    def test_a_member_whose_source_cannot_be_told_is_refused(self):
        # Module-definition files of one folder under another licence than the rest.
        split = self.COPYRIGHT + "\nFiles: mingw-w64-crt/lib-common/*.def\nCopyright: x\n" \
                                 "License: BSD-3-clause\n"
        for archive, member, copyright_text, refused, said in (
                ("libbox.a", "plain.o", self.COPYRIGHT, object_sources.SourceUnknown,
                 "names no source file"),
                ("libbox.a", "loose.o", self.COPYRIGHT, debian_packages.CopyrightUnknown,
                 "lies in no folder"),
                ("libfoo.a", self.stubs[0], split, debian_packages.CopyrightUnknown,
                 "different licences")):
            with self.subTest(member=member):
                with self.assertRaises(refused) as raised:
                    self.licences(archive, {member}, copyright_text)
                self.assertIn(said, str(raised.exception))


class ShippedImages(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        builds.require_built(WINDOWS_BUILD_DIR, "Windows build")
        cls.images = builds.read_image_list(os.path.join(WINDOWS_BUILD_DIR,
                                                         "program_images.txt"))
        with open(os.path.join(WINDOWS_BUILD_DIR, "THIRD-PARTY-NOTICES.txt")) as f:
            cls.notices = f.read()
        # What the linker loads, not what a map reader takes from its map: a member that the
        # reader passed over would otherwise be missing from the notices and from the test.
        cls.inputs = {}
        folder = tempfile.mkdtemp(prefix="relink-")
        try:
            for program, image in cls.images.items():
                cls.inputs[os.path.basename(image)] = linker_loaded(WINDOWS_BUILD_DIR, program,
                                                                    folder)
        finally:
            shutil.rmtree(folder, ignore_errors=True)

    def test_notices_name_exactly_what_the_linker_loaded(self):
        # A member that the linker loaded and --gc-sections then dropped whole would be
        # reported here as left out: none is, and the notices then stay on the safe side.
        self.assertIn("TarnwickCli.exe", self.inputs)
        for image, inputs in self.inputs.items():
            with self.subTest(image=image):
                self.assertTrue(any(os.path.basename(a or "") == "libssp.a" for a, _ in inputs))
                self.assertEqual(unnamed(self.notices, image, inputs), [])
                loaded = {(os.path.basename(a or m), os.path.basename(m)) for a, m in inputs}
                self.assertEqual(sorted(named(self.notices, image) - loaded), [])

    def test_each_runtime_member_is_under_the_stanza_of_the_source_its_bytes_name(self):
        package = dpkg_owner("/usr/i686-w64-mingw32/lib/crt2.o")
        with open("/usr/share/doc/%s/copyright" % package, encoding="utf-8") as f:
            copyright_text = f.read()
        checked = {}
        for inputs in self.inputs.values():
            for archive, member in inputs:
                if dpkg_owner(archive or member) != package:
                    continue
                if archive:
                    data = subprocess.run(["i686-w64-mingw32-ar", "p", archive, member],
                                          capture_output=True, check=True).stdout
                else:
                    with open(member, "rb") as f:
                        data = f.read()
                sources = named_sources(data)
                if not sources:
                    # An import library's member: made from the DLL's module-definition
                    # file, which the 32-bit runtime keeps in lib32/.
                    self.assertIn(b".idata$", data, member)
                    sources = {"mingw-w64-crt/lib32/%s.def"
                               % os.path.basename(archive)[3:-len(".a")]}
                self.assertEqual(len(sources), 1, "%s(%s): %s" % (archive, member, sources))
                checked[(os.path.basename(archive or member), os.path.basename(member))] = \
                    dep5_licence(copyright_text, sources.pop())
        # The runtime's start-up code, from its crt/ folder, is under that folder's stanza,
        # not under the file's default.
        self.assertNotEqual(checked[("crt2.o", "crt2.o")], dep5_licence(copyright_text, "x"))
        self.assertTrue(any(c == "libmingw32.a" for c, _ in checked))
        for (component, member), licence in sorted(checked.items()):
            with self.subTest(member="%s(%s)" % (component, member)):
                self.assertEqual(licence_of_member(self.notices, component, member), [licence])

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
    runner.run([LinkMaps, MemberLicences, ShippedImages], options.patterns)
