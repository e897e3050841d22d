#!/usr/bin/env python3

# SPDX-FileCopyrightText: 2026 Quennet
#
# SPDX-License-Identifier: Apache-2.0

"""Packs the release archive: the program images, the user's guide as README.txt, the
licence as LICENSE.txt, the third-party notices, the bill of materials and SHA256SUMS, the
SHA-256 list of all the other files in the form that `sha256sum -c` reads.

    make_release.py ARCHIVE GUIDE --licence LICENSE --notices NOTICES --record RECORD
                    --product NAME --version VERSION --source-dir DIR IMAGE...

NOTICES and RECORD are the build's third-party notices and record (third_party.py); the bill
of materials is written here from the record and the images as packed (bill_of_materials.py).

The texts are kept with LF line ends and packed with CRLF, since the Notepad of older Windows
shows a text with bare LF as one long line. A guide that Notepad would not show as written
(anything but printable ASCII, a line wider than the console) stops the packing.

Every entry and the bill of materials carry the time of the sources' last commit
(SOURCE_DATE_EPOCH where it is set, else git's commit time of DIR; an entry in UTC, since a
zip date has no time zone), every entry the usual mode, and the entries are in a fixed
order, so the same files always give the same archive, byte for byte.

Where the environment names a code-signing certificate (release_signing.py), the archive
packs signed copies of the images, and SHA256SUMS and the bill of materials list the signed
bytes; the bill of materials also names the signer, as Windows shows it, and the signing
tool that ran. The images given stay as they are. A signing that fails, or a signed image
that does not verify, stops the release: no archive is left behind, not even one from an
earlier run."""

import argparse
import hashlib
import json
import os
import stat
import subprocess
import sys
import tempfile
import time
import zipfile

import bill_of_materials
import debian_packages
import release_signing
import third_party

EARLIEST_ZIP_DATE = (1980, 1, 1, 0, 0, 0)
LATEST_ZIP_DATE = (2107, 12, 31, 23, 59, 58)
CHECKSUMS = "SHA256SUMS"
GUIDE = "README.txt"
LICENCE = "LICENSE.txt"
NOTICES = "THIRD-PARTY-NOTICES.txt"
BOM = "bom.cdx.json"
GUIDE_COLUMNS = 78  # an 80-column console or Notepad window, with a margin


def zip_date(epoch):
    """The commit's time as a zip entry holds it: UTC, to the even second, within the years a
    zip date can hold."""
    date = time.gmtime(epoch)[:6]
    return min(max(date, EARLIEST_ZIP_DATE), LATEST_ZIP_DATE)


def entry(name, data, date):
    info = zipfile.ZipInfo(name, date)
    info.compress_type = zipfile.ZIP_DEFLATED
    # Unix modes, so that unzip on Linux gives the usual ones rather than 0600; Windows
    # reads the MS-DOS attributes in the low byte (0x10: a folder).
    info.create_system = 3
    if name.endswith("/"):
        info.external_attr = (stat.S_IFDIR | 0o755) << 16 | 0x10
    else:
        info.external_attr = (stat.S_IFREG | 0o644) << 16
    return info, data


def guide_text(path):
    """The guide with CRLF line ends, or a SystemExit that names what is wrong with it. A
    checkout that turned its LF into CRLF packs the same bytes."""
    with open(path, "rb") as f:
        data = f.read()
    lines = data.replace(b"\r\n", b"\n").split(b"\n")
    if not data.endswith(b"\n"):
        raise SystemExit("%s: the last line has no line end" % path)
    for number, line in enumerate(lines[:-1], 1):
        bad = [byte for byte in line if not 0x20 <= byte <= 0x7E]
        if bad:
            raise SystemExit("%s:%d: byte 0x%02x; the guide is printable ASCII without tabs"
                             % (path, number, bad[0]))
        if len(line) > GUIDE_COLUMNS:
            raise SystemExit("%s:%d: %d characters, more than %d"
                             % (path, number, len(line), GUIDE_COLUMNS))
    return b"\r\n".join(lines)


def packed_images(images, signing):
    """[(name, bytes)] of the images as the archive carries them: signed copies where
    signing holds the releaser's settings, else the images themselves."""
    if signing:
        for warning in release_signing.check_certificate(signing):
            print("warning: " + warning, file=sys.stderr)
    files = []
    with tempfile.TemporaryDirectory(prefix="signing-") as scratch:
        for path in images:
            name = os.path.basename(path)
            if signing:
                signed = os.path.join(scratch, name)
                release_signing.sign(signing, path, signed, os.path.splitext(name)[0])
                path = signed
            with open(path, "rb") as f:
                files.append((name, f.read()))
    return files


def signing_tool(signing):
    """The record's entry for the signing tool that ran: by its Debian package where one
    holds it, else by its path and the version it states."""
    path, version = release_signing.tool(signing)
    if path in debian_packages.owning_packages([path]):
        return third_party.tools_used([path])[0]
    return {"name": os.path.basename(path), "file": path, "version": version}


def crlf(path):
    """The text file at path with CRLF line ends, whatever the checkout gave it."""
    with open(path, "rb") as f:
        data = f.read().replace(b"\r\n", b"\n")
    return data.replace(b"\n", b"\r\n")


def source_date_epoch(source_dir):
    """The time the bill of materials carries: SOURCE_DATE_EPOCH, else the last commit's."""
    given = os.environ.get("SOURCE_DATE_EPOCH")
    if given:
        return int(given)
    done = subprocess.run(["git", "-C", source_dir, "log", "-1", "--format=%ct"],
                          capture_output=True, text=True)
    if done.returncode != 0 or not done.stdout.strip():
        raise SystemExit("release not made: SOURCE_DATE_EPOCH is not set and %s is no git "
                         "checkout to take the commit time from" % source_dir)
    return int(done.stdout.strip())


def main(argv):
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("archive")
    parser.add_argument("guide")
    parser.add_argument("images", nargs="+")
    for option in ("--licence", "--notices", "--record", "--product", "--version",
                   "--source-dir"):
        parser.add_argument(option, required=True)
    options = parser.parse_args(argv)
    archive = options.archive
    for stale in (archive, archive + ".part"):
        if os.path.exists(stale):
            os.remove(stale)
    epoch = source_date_epoch(options.source_dir)
    signing = None
    try:
        signing = release_signing.requested(os.environ)
        files = packed_images(options.images, signing)
        extra_tools = [signing_tool(signing)] if signing else []
    except release_signing.SigningFailed as failure:
        raise SystemExit("release not made: %s" % failure) from None
    with open(options.record, encoding="utf-8") as f:
        record = json.load(f)
    bom = bill_of_materials.document(record, options.product, options.version, dict(files),
                                     epoch, extra_tools, signing and signing["signer"])
    if signing:
        print("signed by %s" % signing["signer"])
    files += [(GUIDE, guide_text(options.guide)), (LICENCE, crlf(options.licence)),
              (NOTICES, crlf(options.notices)), (BOM, bom)]
    sums = "".join("%s  %s\n" % (hashlib.sha256(data).hexdigest(), name) for name, data in files)
    files.append((CHECKSUMS, sums.encode("ascii")))
    partial = archive + ".part"
    with zipfile.ZipFile(partial, "w") as out:
        for name, data in files:
            out.writestr(*entry(name, data, zip_date(epoch)), compresslevel=9)
    os.replace(partial, archive)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
