# SPDX-FileCopyrightText: 2026 Quennet
#
# SPDX-License-Identifier: Apache-2.0

"""Which files went into a linked image, read from the linker's map: GNU ld's (-Map) and
lld's for the MinGW target (-Map), the two linkers the Windows builds use.

An input counts when it put bytes into the image: an input section of non-zero size in the
map. Objects that the linker loaded but whose every section was dropped (--gc-sections) add
nothing and are left out; so are debugging sections, the fill between sections and what the
linker makes itself (import tables, relocations).

GNU ld names an archive member with its archive's path, "/path/libgcc.a(_chkstk_ms.o)";
lld names it by the member alone, "_chkstk_ms.o", so its archive is looked up among the
archives in the library folders that the link searched (members_in_archives)."""

import hashlib
import os
import re

# GNU ld, in its "Linker script and memory map": " .text  0x00401000  0x4e0 FILE", or the
# section's name alone on a line and the rest on the next when the name is long.
_GNU_MAP_START = "Linker script and memory map"
_GNU_INPUT = re.compile(r"^ (?P<section>\S+)?\s+0x[0-9a-fA-F]+\s+0x(?P<size>[0-9a-fA-F]+)"
                        r"\s+(?P<file>\S.*?)\s*$")
_GNU_SECTION_ALONE = re.compile(r"^ (?P<section>\S+)\s*$")
# What stands in the file column without being a file: data the script writes itself, and
# the linker's own sections.
_GNU_NOT_A_FILE = re.compile(r"^(BYTE|SHORT|LONG|QUAD|SQUAD|FILL) |^dll stuff$|^linker stubs$")
# lld: "ADDRESS SIZE ALIGN" and then the output section (1 blank), an input section
# (9 blanks: "FILE:(SECTION)") or a symbol (17 blanks).
_LLD_HEADER = re.compile(r"^\s*Address\s+Size\s+Align\s+Out\s+In\s+Symbol\s*$")
_LLD_LINE = re.compile(r"^[0-9a-fA-F]+ +(?P<size>[0-9a-fA-F]+) +\d+(?P<indent> +)(?P<rest>\S.*)$")
_LLD_INPUT_INDENT = 9
_MEMBER = re.compile(r"^(?P<archive>.+)\((?P<member>[^()/]+)\)$")


class MapError(Exception):
    pass


def _input(name):
    """(archive, member) for "archive(member)", (None, name) for a lone object."""
    match = _MEMBER.match(name)
    if match:
        return os.path.normpath(match.group("archive")), match.group("member")
    return None, name if not os.path.isabs(name) else os.path.normpath(name)


def _gnu_inputs(lines):
    found = set()
    in_map = False
    section = None
    for line in lines:
        if not in_map:
            in_map = line.startswith(_GNU_MAP_START)
            continue
        alone = _GNU_SECTION_ALONE.match(line)
        if alone and not line.startswith(" *"):
            section = alone.group("section")
            continue
        match = _GNU_INPUT.match(line)
        if match:
            name = match.group("section") or section
            section = None
            if (name is None or name.startswith("*") or name.startswith(".debug")
                    or int(match.group("size"), 16) == 0
                    or _GNU_NOT_A_FILE.search(match.group("file"))):
                continue
            found.add(_input(match.group("file")))
        else:
            section = None
    if not in_map:
        raise MapError("no memory map in it (\"%s\")" % _GNU_MAP_START)
    return found


def _lld_inputs(lines):
    found = set()
    for line in lines[1:]:
        match = _LLD_LINE.match(line)
        if not match or len(match.group("indent")) != _LLD_INPUT_INDENT:
            continue
        rest = match.group("rest")
        cut = rest.rfind(":(")
        if cut < 0 or not rest.endswith(")"):
            raise MapError("an input section that names no file: %r" % line)
        name, section = rest[:cut], rest[cut + 2:-1]
        if int(match.group("size"), 16) == 0 or section.startswith(".debug"):
            continue
        if name == "<internal>":  # made by the linker itself
            continue
        found.add(_input(name))
    return found


def read_inputs(path):
    """The set of (archive, object) that put bytes into the image whose map is at path:
    archive is None for an object given to the link as a file of its own. An lld map gives
    no archive for a member: its archive is "" until resolve_archives finds it."""
    with open(path, encoding="utf-8", errors="replace") as f:
        lines = f.read().splitlines()
    if lines and _LLD_HEADER.match(lines[0]):
        inputs = set()
        for archive, name in _lld_inputs(lines):
            # A bare name with no folder is a member of some archive; a path is a file.
            inputs.add(("", name) if archive is None and os.sep not in name
                       and not name.endswith((".obj", ".res")) else (archive, name))
        return inputs
    return _gnu_inputs(lines)


def archive_members(path):
    """The member names of the ar archive at path (GNU and BSD forms of long names)."""
    names = []
    with open(path, "rb") as f:
        if f.read(8) != b"!<arch>\n":
            return names
        long_names = b""
        while True:
            header = f.read(60)
            if len(header) < 60:
                break
            raw = header[:16].rstrip(b" ")
            size = int(header[48:58].decode("ascii").strip() or 0)
            data_at = f.tell()
            if raw == b"//":
                long_names = f.read(size)
            elif raw in (b"/", b"/SYM64/", b"__.SYMDEF", b"__.SYMDEF SORTED"):
                pass
            elif raw.startswith(b"#1/"):
                length = int(raw[3:])
                names.append(f.read(length).rstrip(b"\0").decode("utf-8", "replace"))
            elif raw.startswith(b"/") and raw[1:].isdigit():
                offset = int(raw[1:])
                end = long_names.find(b"/\n", offset)
                end = long_names.find(b"\n", offset) if end < 0 else end
                names.append(long_names[offset:end].decode("utf-8", "replace"))
            else:
                names.append(raw[:-1].decode("utf-8", "replace") if raw.endswith(b"/")
                             else raw.decode("utf-8", "replace"))
            f.seek(data_at + size + (size & 1))
    return names


def resolve_archives(inputs, library_dirs):
    """inputs with each member of an unknown archive ("") given the archive in library_dirs
    that holds a member of that name. A member that no archive there holds, or that archives
    of different names hold, is an error: a guess would put the wrong notice in the release."""
    wanted = {name for archive, name in inputs if archive == ""}
    if not wanted:
        return set(inputs)
    holders = {}
    for folder in library_dirs:
        if not os.path.isdir(folder):
            continue
        for entry in sorted(os.listdir(folder)):
            path = os.path.normpath(os.path.join(folder, entry))
            if not entry.endswith((".a", ".lib")) or not os.path.isfile(path):
                continue
            for member in set(archive_members(path)) & wanted:
                holders.setdefault(member, []).append(path)
    resolved = {(archive, name) for archive, name in inputs if archive != ""}
    # A member that several archives hold (the C runtime's shared members sit in each of its
    # variants) came from the one among them that the link also took a member of its own
    # from. A toolchain may ship one archive under two names (libmsvcrt.a and
    # libmsvcrt-os.a): the same bytes, so either tells the member's origin, and the shorter
    # name is the one the link asked for.
    choices = {}
    for name in wanted:
        paths = holders.get(name, [])
        if not paths:
            raise MapError("%s: held by no archive in %s" % (name, ", ".join(library_dirs)))
        groups = {}
        for path in paths:
            groups.setdefault(_digest(path), []).append(path)
        choices[name] = [min(group, key=lambda p: (len(os.path.basename(p)), p))
                         for group in groups.values()]
    taken = {paths[0] for paths in choices.values() if len(paths) == 1}
    for name, paths in sorted(choices.items()):
        if len(paths) > 1:
            # An import library's members carry its name (libws2_32h.o of libws2_32.a), where
            # an umbrella import library (libmincore.a) holds copies of them.
            own = [p for p in paths if name.startswith(os.path.splitext(os.path.basename(p))[0])]
            paths = [p for p in paths if p in taken] or own
        if len(paths) != 1:
            raise MapError("%s: held by several archives: %s"
                           % (name, ", ".join(sorted(holders[name]))))
        resolved.add((paths[0], name))
    return resolved


def _digest(path):
    with open(path, "rb") as f:
        return hashlib.sha256(f.read()).digest()
