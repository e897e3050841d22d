#!/usr/bin/env python3

# SPDX-FileCopyrightText: 2026 Quennet
#
# SPDX-License-Identifier: Apache-2.0

"""The build step that tells what third-party code each program image holds, from the
linker's map of each image (IMAGE.map beside it):

    third_party.py --record JSON --notices TXT --library-dirs DIR;DIR --own-dirs DIR;DIR
                   --tools PATH... --images IMAGE...

For every archive member and object that put bytes into an image and is not the project's
own (an object under one of the own folders, or named relative to the build), it records the
Debian package that installed it, that package's version and the licence its copyright
file gives for each member linked, by the source file the member was built from
(object_sources.py, debian_packages.py). It also records the DLLs each image
imports, which Windows provides, and the packages and versions of the build tools.

JSON (the record) is what the release's bill of materials is written from; TXT is the
third-party notices, written from the same record. A linked file that no installed package
holds, or whose licence its package does not tell, stops the step: the release would
otherwise ship code without its notice. The record holds no path of the build folder and no
time, so the same sources and packages give the same files in any folder."""

import argparse
import json
import os
import shutil
import sys
import textwrap

# pe_image.py sits with the post-link step, in cmake/.
_HERE = os.path.dirname(os.path.abspath(__file__))
sys.path[:0] = [_HERE, os.path.join(os.path.dirname(_HERE), "cmake")]
import debian_packages  # noqa: E402
import link_map  # noqa: E402
import object_sources  # noqa: E402
import pe_image  # noqa: E402

WIDTH = 78


def _own(path, own_dirs):
    if not os.path.isabs(path):
        return True
    return any(os.path.commonpath([os.path.realpath(path), os.path.realpath(d)])
               == os.path.realpath(d) for d in own_dirs)


def _licences(copyright, component, members, objdump):
    """{member: [(licence, [copyright lines], text)]} for the linked members of component,
    as its package's file tells."""
    if not copyright["dep5"]:
        entry = debian_packages.gcc_runtime(copyright, component)
        return {member: [entry] for member in members}
    sources = object_sources.sources(objdump, component, members,
                                     debian_packages.library_name(component))
    return {member: [(s["licence"], s["copyright"], copyright["licences"].get(s["licence"], ""))
                     for s in stanzas]
            for member, stanzas in debian_packages.member_stanzas(
                copyright, component, sources).items()}


def collect(images, library_dirs, own_dirs, tools, objdump):
    """The record: programs, components, licence texts and tools."""
    programs, linked = [], {}
    for image in images:
        inputs = link_map.resolve_archives(link_map.read_inputs(image + ".map"), library_dirs)
        with open(image, "rb") as f:
            data = f.read()
        name = os.path.basename(image)
        programs.append({"name": os.path.splitext(name)[0], "file": name,
                         "version": pe_image.file_version(data),
                         "imports": pe_image.imported_dlls(data)})
        for archive, member in inputs:
            path = archive or member
            if archive is None and _own(member, own_dirs):
                continue
            linked.setdefault(path, {}).setdefault(name, set()).add(
                os.path.basename(member))
    owners = debian_packages.owning_packages(linked)
    missing = sorted(set(linked) - set(owners))
    if missing:
        raise debian_packages.CopyrightUnknown("no installed package holds " + ", ".join(missing))
    components, texts, copyrights = [], {}, {}
    for path in sorted(linked, key=lambda p: (owners[p][1], os.path.basename(p))):
        package, known_path = owners[path]
        version, architecture, source = debian_packages.installed(package)
        if package not in copyrights:
            copyrights[package] = debian_packages.read_copyright(package)
        members = set().union(*linked[path].values())
        licences, licensed = [], {}
        for member, entries in sorted(_licences(copyrights[package], path, members,
                                                objdump).items()):
            for licence, holders, text in entries:
                key = "%s: %s" % (package, licence)
                entry = texts.setdefault(key, {"package": package, "licence": licence,
                                               "spdx": _spdx(licence), "copyright": [],
                                               "text": text, "components": []})
                entry["copyright"].extend(h for h in holders if h not in entry["copyright"])
                if os.path.basename(known_path) not in entry["components"]:
                    entry["components"].append(os.path.basename(known_path))
                if key not in licences:
                    licences.append(key)
                licensed.setdefault(key, []).append(member)
        components.append({
            "name": os.path.basename(known_path), "file": known_path, "package": package,
            "version": version, "architecture": architecture, "source": source,
            "copyright_file": copyrights[package]["path"], "licences": sorted(licences),
            "members_by_licence": licensed,
            "linked_into": {image: sorted(m) for image, m in sorted(linked[path].items())}})
    return {"programs": programs, "components": components, "licences": texts,
            "tools": tools_used(tools), "distribution": _distribution()}


def _distribution():
    """"debian-12": the system whose packages were linked, as package URLs name it."""
    fields = {}
    with open("/etc/os-release") as f:
        for line in f:
            name, _, value = line.strip().partition("=")
            fields[name] = value.strip('"')
    return "%s-%s" % (fields.get("ID", "debian"), fields.get("VERSION_ID", "unknown"))


def _spdx(licence):
    if licence == debian_packages.GCC_EXCEPTION:
        return licence
    return debian_packages.SPDX_IDS.get(licence)


def tools_used(paths):
    """The record's entry for each tool: its package and that package's version."""
    tools = []
    paths = [shutil.which(p) or p for p in paths]  # a tool named without its folder
    owners = debian_packages.owning_packages(paths)
    for path in paths:
        if path not in owners:
            raise debian_packages.CopyrightUnknown("no installed package holds the tool " + path)
        package = owners[path][0]
        version, architecture, _ = debian_packages.installed(package)
        tools.append({"name": os.path.basename(path), "file": path, "package": package,
                      "version": version, "architecture": architecture})
    return tools


def _wrap(text, indent=""):
    return "\n".join(textwrap.wrap(text, WIDTH, initial_indent=indent,
                                   subsequent_indent=indent, break_on_hyphens=False))


def notices(record):
    """THIRD-PARTY-NOTICES.txt, with LF line ends."""
    out = ["THIRD-PARTY NOTICES", "",
           _wrap("The programs in this package (%s) are by Quennet and are licensed under the "
                 "Apache License, Version 2.0; see LICENSE.txt. Each program also holds, "
                 "linked in statically, parts of the runtime libraries listed below. They "
                 "were taken from the Debian packages named here, as the linker's map of "
                 "each program shows them; their licences are those that each package's "
                 "copyright file gives for the parts linked, and their notices follow."
                 % ", ".join("%s %s" % (p["file"], p["version"]) for p in record["programs"])),
           ""]
    out += ["COMPONENTS", "=========="]
    for component in record["components"]:
        out += ["", "%s (from %s)" % (component["name"], component["source"]),
                "  Debian package: %s %s (%s)" % (component["package"], component["version"],
                                                  component["architecture"]),
                "  File: %s" % component["file"],
                "  Licences: %s" % "; ".join(record["licences"][k]["licence"]
                                            for k in component["licences"])]
        for image, members in component["linked_into"].items():
            out.append(_wrap("Linked into %s: %s" % (image, ", ".join(members)), "  "))
        if len(component["licences"]) > 1:
            for key in component["licences"]:
                out.append(_wrap("Under %s: %s" % (record["licences"][key]["licence"], ", ".join(
                    component["members_by_licence"][key])), "  "))
    out += ["", "WINDOWS LIBRARIES", "=================", "",
            _wrap("The programs call these DLLs, which are part of Windows. They are not "
                  "shipped with the programs and no notice of theirs applies here."), ""]
    for program in record["programs"]:
        out.append(_wrap("%s: %s" % (program["file"], ", ".join(program["imports"])), "  "))
    out += ["", "LICENCES AND NOTICES", "===================="]
    for key in sorted(record["licences"]):
        entry = record["licences"][key]
        out += ["", "-" * WIDTH, "%s, in %s" % (entry["licence"], entry["package"]),
                _wrap("For: " + ", ".join(entry["components"]), "  ")]
        out += [_wrap("Copyright: " + line, "  ") for line in entry["copyright"]]
        out.append("")
        out.append(entry["text"].rstrip("\n") if entry["text"] else _wrap(
            "The package's copyright file gives no licence text for %s." % entry["licence"]))
    return "\n".join(out).rstrip("\n") + "\n"


def main(argv):
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--record", required=True)
    parser.add_argument("--notices", required=True)
    parser.add_argument("--library-dirs", required=True, help="a ;-separated list")
    parser.add_argument("--own-dirs", required=True, help="a ;-separated list")
    parser.add_argument("--tools", nargs="+", required=True)
    parser.add_argument("--objdump", required=True,
                        help="the target's objdump, which reads the objects' sources")
    parser.add_argument("--images", nargs="+", required=True)
    options = parser.parse_args(argv)
    try:
        record = collect(options.images, [d for d in options.library_dirs.split(";") if d],
                         [d for d in options.own_dirs.split(";") if d], options.tools,
                         options.objdump)
    except (link_map.MapError, debian_packages.CopyrightUnknown, object_sources.SourceUnknown,
            pe_image.ImageError) as error:
        raise SystemExit("third-party notices not made: %s" % error) from None
    with open(options.record, "w", encoding="utf-8") as f:
        json.dump(record, f, indent=1, sort_keys=True)
        f.write("\n")
    with open(options.notices, "w", encoding="utf-8", newline="\n") as f:
        f.write(notices(record))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
