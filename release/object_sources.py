# SPDX-FileCopyrightText: 2026 Quennet
#
# SPDX-License-Identifier: Apache-2.0

"""Which source file each linked object was built from, as a path in its source tree
(mingw-w64-crt/crt/crtexe.c), so that a copyright file's stanzas can be matched against it.

A compiled object names its source in its debugging information: the compile unit's name,
which the target's objdump prints. Debian builds with the build folder mapped to ".", so
the name is relative to the top of the source tree. An import library's members carry no
debugging information: the tool that makes them writes them from a module-definition file
(.def) named after the DLL, which sits in one of the folders of MODULE_DEFINITION_FOLDERS;
each such file is a candidate, and the caller must find that every candidate is under the
same licence. Any other object without a source stops the step (SourceUnknown): its licence
could only be guessed."""

import os
import re
import subprocess

# Where the runtime's sources keep the module-definition files of its import libraries.
MODULE_DEFINITION_FOLDERS = ("mingw-w64-crt/lib32", "mingw-w64-crt/lib64",
                             "mingw-w64-crt/lib-common")

_FILE = re.compile(r"^(?P<file>\S.*?):\s+file format \S+$")
_DIE = re.compile(r"^\s*<(?P<depth>\d+)><[0-9a-f]+>: Abbrev Number: \d+ \((?P<tag>\w+)\)")
_ATTRIBUTE = re.compile(r"^\s*<[0-9a-f]+>\s+(?P<name>DW_AT_name|DW_AT_comp_dir)\s*:\s"
                        r"(?:\(indirect (?:line )?string, offset: (?:0x)?[0-9a-f]+\): )?"
                        r"(?P<value>.*?)\s*$")
_SECTION = re.compile(r"^\s*\d+\s+(?P<name>\S+)\s+[0-9a-f]{8}\s")


class SourceUnknown(Exception):
    pass


def _objdump(objdump, path, options):
    done = subprocess.run([objdump] + options + [path], capture_output=True, text=True,
                          errors="replace")
    if done.returncode != 0:
        raise SourceUnknown("%s %s %s: %s" % (objdump, " ".join(options), path,
                                               done.stderr.strip()))
    return done.stdout


def _per_object(output):
    """{object name: [its lines]} of objdump's output for an archive (its members by name)
    or for a single object (under its base name). Members of one name are merged."""
    blocks, lines = {}, None
    for line in output.splitlines():
        match = _FILE.match(line)
        if match:
            lines = blocks.setdefault(os.path.basename(match.group("file")), [])
        elif lines is not None:
            lines.append(line)
    return blocks


def _compile_units(lines):
    """[(name, compilation folder)] of each compile unit in an object's DWARF dump."""
    units, unit = [], None
    for line in lines:
        die = _DIE.match(line)
        if die:
            unit = None
            if die.group("depth") == "0" and die.group("tag") in ("DW_TAG_compile_unit",
                                                                  "DW_TAG_partial_unit"):
                unit = {}
                units.append(unit)
            continue
        attribute = _ATTRIBUTE.match(line)
        if attribute and unit is not None:
            unit.setdefault(attribute.group("name"), attribute.group("value"))
    return [(u["DW_AT_name"], u.get("DW_AT_comp_dir", "")) for u in units if "DW_AT_name" in u]


def _tree_path(name, folder):
    """The source's path in its tree: the name relative to the top of the tree, or None
    for a name that does not say where in the tree it is."""
    if os.path.isabs(name):
        if not os.path.isabs(folder) or os.path.commonpath([name, folder]) != folder:
            return None
        name = os.path.relpath(name, folder)
    path = os.path.normpath(name)
    return None if path.startswith("..") or path == "." else path


def _module_definitions(library):
    dll = library[3:] if library.startswith("lib") else library
    return [folder + "/" + dll + ending
            for folder in MODULE_DEFINITION_FOLDERS for ending in (".def", ".def.in")]


def sources(objdump, path, members, library):
    """{member: [candidate source paths]} for the members of the archive at path that were
    linked, or for the object at path (members: its base name). library: the archive's name
    without its ending (libkernel32), whose import library names its DLL."""
    units = _per_object(_objdump(objdump, path, ["--dwarf=info", "--dwarf-depth=1"]))
    found, without = {}, []
    for member in sorted(members):
        if member not in units:
            raise SourceUnknown("%s holds no %s" % (path, member))
        paths = [_tree_path(name, folder) for name, folder in _compile_units(units[member])]
        if paths and None not in paths:
            found[member] = sorted(set(paths))
        elif paths:
            raise SourceUnknown("%s(%s): built from %s, which is no path in its source tree"
                                % (path, member, ", ".join(n for n, _ in
                                                           _compile_units(units[member]))))
        else:
            without.append(member)
    if without:
        sections = _per_object(_objdump(objdump, path, ["--section-headers"]))
        for member in without:
            names = [m.group("name") for line in sections.get(member, [])
                     for m in [_SECTION.match(line)] if m]
            if not any(name.startswith(".idata$") for name in names):
                raise SourceUnknown("%s(%s): its debugging information names no source file"
                                    % (path, member))
            found[member] = _module_definitions(library)
    return found
