# SPDX-FileCopyrightText: 2026 Quennet
#
# SPDX-License-Identifier: Apache-2.0

"""The release's bill of materials: a CycloneDX 1.6 JSON document written from the build's
third-party record (third_party.py) and the images as the archive carries them.

It names the product, its supplier and licence; each program with the SHA-256 of the bytes
shipped (signed ones where the release is signed); the components linked into each program,
with the Debian package version and licences the record gives and a package URL; the
Windows DLLs each program imports; and the tools that built it. Its time is the one given
(the commit's, as SOURCE_DATE_EPOCH gives it) and its serial number is derived from its
contents, so the same images give the same document."""

import datetime
import hashlib
import json
import urllib.parse
import uuid

SPEC_VERSION = "1.6"
SUPPLIER = {"name": "Quennet", "url": ["http://www.quennet.example"]}
LICENCE = "Apache-2.0"


def purl(package, version, architecture, distribution):
    quote = lambda text: urllib.parse.quote(text, safe="")  # noqa: E731
    return "pkg:deb/debian/%s@%s?arch=%s&distro=%s" % (
        quote(package), quote(version), quote(architecture), quote(distribution))


def _licences(record, keys):
    """CycloneDX licences: one SPDX expression where there is one (GCC's exception), else a
    licence object each, by SPDX id where SPDX has one and by Debian's name otherwise."""
    entries = [record["licences"][key] for key in keys]
    expressions = [e["spdx"] for e in entries if e["spdx"] and " " in e["spdx"]]
    if expressions:
        return [{"expression": " AND ".join(expressions)}]
    return [{"license": {"id": e["spdx"]} if e["spdx"] else {"name": e["licence"]}}
            for e in entries]


def _tool(tool, distribution):
    """A tool by the file that ran; by its Debian package where one holds it, else by the
    version that it states itself."""
    entry = {"type": "application", "bom-ref": "tool:" + tool["name"], "name": tool["name"],
             "version": tool["version"], "properties": []}
    if tool.get("package"):
        entry["purl"] = purl(tool["package"], tool["version"], tool["architecture"],
                             distribution)
        entry["properties"].append({"name": "quennet:debian-package", "value": tool["package"]})
    entry["properties"].append({"name": "quennet:file", "value": tool["file"]})
    return entry


def document(record, product, version, images, epoch, extra_tools=(), signer=None):
    """The bill of materials as bytes. images: {file name: bytes as shipped}; extra_tools:
    tools that made the release beyond the build's own (the signing tool), as the record
    lists tools, or without package and architecture for a tool that no package holds;
    signer: the name the images' signatures show, where they are signed."""
    distribution = record["distribution"]
    dlls = sorted({dll.lower() for program in record["programs"] for dll in program["imports"]})
    programs, dependencies = [], [{"ref": "product",
                                   "dependsOn": ["program:" + p["file"]
                                                 for p in record["programs"]]}]
    for program in record["programs"]:
        ref = "program:" + program["file"]
        linked = []
        for component in record["components"]:
            if program["file"] not in component["linked_into"]:
                continue
            linked.append({
                "type": "library", "bom-ref": "%s:%s" % (program["file"], component["name"]),
                "name": component["name"], "version": component["version"],
                "purl": purl(component["package"], component["version"],
                             component["architecture"], distribution),
                "licenses": _licences(record, component["licences"]),
                "properties": [
                    {"name": "quennet:debian-package", "value": component["package"]},
                    {"name": "quennet:file", "value": component["file"]},
                    {"name": "quennet:linked-objects",
                     "value": " ".join(component["linked_into"][program["file"]])}]})
        data = images[program["file"]]
        programs.append({
            "type": "application", "bom-ref": ref, "name": program["name"],
            "version": program["version"], "supplier": SUPPLIER,
            "licenses": [{"license": {"id": LICENCE}}],
            "hashes": [{"alg": "SHA-256", "content": hashlib.sha256(data).hexdigest()}],
            "properties": [{"name": "quennet:file", "value": program["file"]}],
            "components": linked})
        dependencies.append({"ref": ref, "dependsOn": [c["bom-ref"] for c in linked]
                             + ["windows:" + dll.lower() for dll in program["imports"]]})
        dependencies += [{"ref": c["bom-ref"]} for c in linked]
    windows = [{"type": "library", "bom-ref": "windows:" + dll, "name": dll, "scope": "required",
                "description": "Part of Windows: imported by the programs, not shipped with them"}
               for dll in dlls]
    dependencies += [{"ref": c["bom-ref"]} for c in windows]
    stamp = datetime.datetime.fromtimestamp(epoch, datetime.timezone.utc)
    signed = [{"name": "quennet:signer", "value": signer}] if signer else []
    hashes = "".join(sorted(hashlib.sha256(d).hexdigest() for d in images.values()))
    bom = {
        "bomFormat": "CycloneDX", "specVersion": SPEC_VERSION, "version": 1,
        "serialNumber": "urn:uuid:%s" % uuid.uuid5(uuid.NAMESPACE_URL, "%s/%s/%s/%s" % (
            SUPPLIER["url"][0], product, version, hashes)),
        "metadata": {
            "timestamp": stamp.strftime("%Y-%m-%dT%H:%M:%SZ"),
            "lifecycles": [{"phase": "build"}],
            "tools": {"components": [_tool(t, distribution)
                                     for t in list(record["tools"]) + list(extra_tools)]},
            "supplier": SUPPLIER,
            "component": {"type": "application", "bom-ref": "product", "name": product,
                          "version": version, "supplier": SUPPLIER,
                          "licenses": [{"license": {"id": LICENCE}}],
                          **({"properties": signed} if signed else {})}},
        "components": programs + windows,
        "dependencies": dependencies}
    return (json.dumps(bom, indent=2, sort_keys=False) + "\n").encode("utf-8")
