# SPDX-FileCopyrightText: 2026 Quennet
#
# SPDX-License-Identifier: Apache-2.0

"""What Debian says of the files a link took in: the package that installed each one, its
installed version (dpkg-query), and the licences that its copyright file gives for them.

A machine-readable copyright file (DEP-5) is read stanza by stanza, and each linked member
is under the last stanza whose Files patterns match the source file it was built from
(object_sources.py finds that file). GCC's copyright file is prose: it is read for its list
of the runtime libraries under the GCC Runtime Library Exception and for the exception's
text. A component whose licence the file does not tell stops the build step
(CopyrightUnknown): a release must not ship a part without its notice."""

import os
import re
import subprocess

DOC = "/usr/share/doc"
DEP5_FORMAT = "https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/"

# Debian's short names as SPDX identifiers, where SPDX has one; the others are kept as
# Debian names them.
SPDX_IDS = {
    "ZPL-2.1": "ZPL-2.1", "BSD-3-clause": "BSD-3-Clause", "BSD-2-clause": "BSD-2-Clause",
    "expat": "MIT", "MIT": "MIT", "ISC": "ISC", "GPL-2+": "GPL-2.0-or-later",
    "GPL-3+": "GPL-3.0-or-later", "LGPL-2.1+": "LGPL-2.1-or-later",
    "LGPL-2+": "LGPL-2.0-or-later", "Apache-2.0": "Apache-2.0",
}
GCC_EXCEPTION = "GPL-3.0-or-later WITH GCC-exception-3.1"

# The runtime library of GCC's copyright file that each archive or start file belongs to.
_GCC_RUNTIME_LIBRARIES = {"libgcc": "libgcc", "libgcc_eh": "libgcc", "crtbegin": "libgcc",
                          "crtend": "libgcc", "crtfastmath": "libgcc", "libssp": "libssp",
                          "libssp_nonshared": "libssp", "libstdc++": "libstdc++-v3",
                          "libsupc++": "libstdc++-v3", "libatomic": "libatomic",
                          "libgomp": "libgomp", "libquadmath": "libquadmath"}


class CopyrightUnknown(Exception):
    pass


def _query(args):
    done = subprocess.run(["dpkg-query"] + args, capture_output=True, text=True)
    return done.returncode, done.stdout


def owning_packages(paths):
    """{path: (package, path as the package lists it)} for each path that an installed
    package holds; a path that a link reaches through ".." or a symbolic link is tried as
    it is written and resolved."""
    owners = {}
    for path in sorted(set(paths)):
        for candidate in (os.path.normpath(path), os.path.realpath(path)):
            _, out = _query(["-S", candidate])
            packages = [line.split(": ", 1)[0] for line in out.splitlines()
                        if line.endswith(": " + candidate) and not line.startswith("diversion")]
            if packages:
                owners[path] = (packages[0].split(", ")[0], candidate)
                break
    return owners


def installed(package):
    """(version, architecture, source package) of the installed package."""
    code, out = _query(["-W", "-f=${Version}\t${Architecture}\t${source:Package}\n", package])
    if code != 0 or not out.strip():
        raise CopyrightUnknown("%s is not installed" % package)
    version, architecture, source = out.splitlines()[0].split("\t")
    return version, architecture, source


def _paragraphs(text):
    """DEP-5 paragraphs as [(field, value)] with continuation lines joined by newlines."""
    paragraphs, fields = [], []
    for line in text.splitlines():
        if not line.strip():
            if fields:
                paragraphs.append(fields)
                fields = []
        elif line[0] in " \t" and fields:
            name, value = fields[-1]
            fields[-1] = (name, value + "\n" + line)
        elif ":" in line:
            name, value = line.split(":", 1)
            fields.append((name.strip(), value.strip()))
    if fields:
        paragraphs.append(fields)
    return [dict(p) for p in paragraphs]


def _licence_body(value):
    """The text of a License field after its first line, with the " ." empty lines."""
    lines = value.split("\n")[1:]
    return "\n".join("" if line.strip() == "." else line[1:] if line.startswith(" ") else line
                     for line in lines).strip("\n")


def read_copyright(package):
    """The package's copyright file: {"path", "dep5": bool, "stanzas": [...],
    "licences": {name: text}, "text": the whole file}."""
    path = os.path.join(DOC, package.split(":")[0], "copyright")
    with open(path, encoding="utf-8", errors="replace") as f:
        return parse_copyright(f.read(), path)


def parse_copyright(text, path):
    """A copyright file's text as read_copyright gives it; path only names it."""
    result = {"path": path, "dep5": text.startswith("Format:"), "stanzas": [],
              "licences": {}, "text": text}
    if not result["dep5"]:
        return result
    for paragraph in _paragraphs(text)[1:]:
        licence = paragraph.get("License", "")
        name = licence.split("\n", 1)[0].strip()
        body = _licence_body(licence)
        if "Files" in paragraph:
            result["stanzas"].append({
                "files": paragraph["Files"].split(),
                "copyright": [line.strip() for line in paragraph.get("Copyright", "").split("\n")
                              if line.strip()],
                "licence": name})
        if body and name:
            result["licences"].setdefault(name, body)
    return result


def library_name(archive_or_object):
    """libgcc for .../libgcc.a, crtbegin for .../crtbegin.o."""
    name = os.path.basename(archive_or_object)
    for suffix in (".dll.a", ".a", ".lib", ".o", ".obj"):
        if name.endswith(suffix):
            return name[:-len(suffix)]
    return name


def _dep5_pattern(pattern):
    """A Files pattern as a regular expression: "*" is any run of characters, "/" included,
    "?" any one; a backslash takes the next character as it is."""
    out, escaped = [], False
    for c in pattern:
        if escaped:
            out.append(re.escape(c))
            escaped = False
        elif c == "\\":
            escaped = True
        else:
            out.append(".*" if c == "*" else "." if c == "?" else re.escape(c))
    return re.compile("".join(out) + r"\Z", re.DOTALL)


def stanza_for(copyright, path):
    """The stanza that applies to the source file at path (relative to the top of the source
    tree): of those whose Files patterns match it, the last."""
    chosen = None
    for stanza in copyright["stanzas"]:
        if any(_dep5_pattern(p).match(path) for p in stanza["files"]):
            chosen = stanza
    if chosen is None:
        raise CopyrightUnknown("no stanza of %s covers %s" % (copyright["path"], path))
    return chosen


def _top_folders(copyright):
    return {p.split("/", 1)[0] for stanza in copyright["stanzas"] for p in stanza["files"]
            if "/" in p}


def member_stanzas(copyright, component, sources):
    """{member: [the stanzas that apply to it]} for the linked members of component (an
    archive or object), sources giving each member's candidate source paths: one stanza
    for each candidate, all under the one licence that the member then has. Candidates
    under different licences leave the member's licence unknown; so does a path outside
    every folder the file names, where the file gives more than one licence: the path
    would then be taken from some other top than the source tree's."""
    licences = {stanza["licence"] for stanza in copyright["stanzas"]}
    tops = _top_folders(copyright)
    chosen = {}
    for member, paths in sorted(sources.items()):
        stanzas = []
        for path in paths:
            if len(licences) > 1 and path.split("/", 1)[0] not in tops:
                raise CopyrightUnknown("%s(%s): its source %s lies in no folder that %s names"
                                       % (component, member, path, copyright["path"]))
            stanza = stanza_for(copyright, path)
            if stanza not in stanzas:
                stanzas.append(stanza)
        if len({s["licence"] for s in stanzas}) != 1:
            raise CopyrightUnknown(
                "%s(%s): built from one of %s, which %s gives different licences (%s)"
                % (component, member, ", ".join(paths), copyright["path"],
                   ", ".join(sorted({s["licence"] for s in stanzas}))))
        chosen[member] = stanzas
    return chosen


def _prose(text):
    return re.sub(r"\s+", " ", text)


def gcc_runtime(copyright, component):
    """(licence, copyright lines, exception text) for a GCC runtime component, from the
    prose of GCC's copyright file."""
    library = library_name(component)
    runtime = _GCC_RUNTIME_LIBRARIES.get(library)
    text = copyright["text"]
    statement = re.search(r"The following runtime libraries are licensed under the terms of "
                          r"the GNU General Public License \(v3 or later\) with version 3\.1 "
                          r"of the GCC Runtime Library Exception", _prose(text))
    listed = re.findall(r"^ - (\S+)", text, re.MULTILINE) if statement else []
    if runtime is None or runtime not in listed:
        raise CopyrightUnknown("%s: %s does not name it among the runtime libraries under the "
                               "GCC Runtime Library Exception" % (component, copyright["path"]))
    holder = re.search(r"^GCC is Copyright \(C\)(.*?)Free Software Foundation, Inc\.", text,
                       re.MULTILINE | re.DOTALL)
    start = text.find("GCC RUNTIME LIBRARY EXCEPTION")
    # The exception ends with its section 2.
    end = re.compile(r"copyleft\s+requirements\s+of\s+the\s+license\s+of\s+GCC\.").search(
        text, max(start, 0))
    if not holder or start < 0 or not end:
        raise CopyrightUnknown("%s: the GCC Runtime Library Exception's text is not in %s"
                               % (component, copyright["path"]))
    years = _prose(holder.group(1)).strip()
    return (GCC_EXCEPTION, ["%s Free Software Foundation, Inc." % years],
            text[start:end.end()])
