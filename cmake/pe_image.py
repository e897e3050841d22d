# SPDX-FileCopyrightText: 2026 Quennet
#
# SPDX-License-Identifier: Apache-2.0

"""Two facts read from a Windows program image's bytes: the DLLs it imports and the file
version in its version block. Plain Python, so that the build reads them without packages."""

import struct

_FIXED_FILE_INFO = struct.pack("<I", 0xFEEF04BD)  # VS_FIXEDFILEINFO's signature


class ImageError(Exception):
    pass


def _sections(data):
    pe = struct.unpack_from("<I", data, 0x3C)[0]
    if data[:2] != b"MZ" or data[pe:pe + 4] != b"PE\0\0":
        raise ImageError("not a PE image")
    count, optional_size = struct.unpack_from("<H12xH", data, pe + 6)
    optional = pe + 24
    magic = struct.unpack_from("<H", data, optional)[0]
    directories = optional + (96 if magic == 0x10B else 112)
    table = optional + optional_size
    sections = [struct.unpack_from("<8xIIII", data, table + 40 * i) for i in range(count)]
    return directories, sections


def _offset(sections, rva):
    for virtual_size, address, raw_size, raw_offset in sections:
        if address <= rva < address + max(virtual_size, raw_size):
            return raw_offset + rva - address
    raise ImageError("address 0x%x lies in no section" % rva)


def imported_dlls(data):
    """The names of the DLLs in the image's import table, in its order."""
    directories, sections = _sections(data)
    rva = struct.unpack_from("<I", data, directories + 8)[0]  # directory 1: imports
    names = []
    if not rva:
        return names
    at = _offset(sections, rva)
    while True:
        name_rva = struct.unpack_from("<12xI", data, at)[0]
        if not name_rva:
            return names
        start = _offset(sections, name_rva)
        names.append(data[start:data.index(b"\0", start)].decode("ascii"))
        at += 20


def file_version(data):
    """"2.0.0" for a file version of 2.0.0.0: the version block's fixed part."""
    at = data.find(_FIXED_FILE_INFO)
    if at < 0:
        raise ImageError("no version block")
    high, low = struct.unpack_from("<II", data, at + 8)
    parts = [high >> 16, high & 0xFFFF, low >> 16, low & 0xFFFF]
    while len(parts) > 3 and parts[-1] == 0:
        parts.pop()
    return ".".join(str(p) for p in parts)
