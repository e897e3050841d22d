#!/usr/bin/python3

# SPDX-FileCopyrightText: 2026 Quennet
#
# SPDX-License-Identifier: Apache-2.0

"""Finishes an image's Control Flow Guard data after the link.

    finish_load_config.py IMAGE LINK_MAP

1. Completes the guard function table. lld lists the functions whose address our code takes
   (the compiler marks them), and, for the runtime's objects, which the compiler did not
   mark, every function whose symbol a relocation names. GCC's objects name a static
   function through its section's symbol instead (pre_c_init in msvcrt's start-up table,
   the TLS callbacks, the functions handed to atexit), and lld leaves those out, so that
   Windows would end the process when msvcrt or the loader calls them. Every code address
   that the image stores (each one has a base relocation) inside a runtime object's code is
   added here. The completed table is written into the room that cmake/guard_support.cpp
   reserves in every image, and the load configuration points to it; the linker's table
   stays behind, unused.
2. Sets the load configuration's directory entry of a 32-bit image to 64 bytes. Windows XP
   and earlier read the load configuration of an x86 image only with that size in the entry;
   newer Windows read the structure's own Size field to know its fields.
3. Recomputes the PE checksum where the image carries one.

The link map is lld's (-Map): one line per output section, input section and symbol, with
address (relative to the image base), size and alignment. Our own objects are CMake's
*.cpp.obj; every other input is the runtime's. The result is the same on every build."""

import bisect
import os
import re
import struct
import sys

PE32_MAGIC, PE32_PLUS_MAGIC = 0x10B, 0x20B
BASE_RELOCATION_DIRECTORY, LOAD_CONFIG_DIRECTORY = 5, 10
XP_LOAD_CONFIG_ENTRY_SIZE = 64
EXECUTABLE = 0x20000000
HIGHLOW, DIR64 = 3, 10
OWN_OBJECT_SUFFIX = ".cpp.obj"
ROOM_SYMBOL = "guard_function_table_room"
# Offsets of GuardCFFunctionTable, GuardCFFunctionCount and GuardFlags in the load
# configuration, by pointer width (IMAGE_LOAD_CONFIG_DIRECTORY32 and ...64).
GUARD_FIELDS = {4: (80, 84, 88), 8: (128, 136, 144)}
TABLE_STRIDE_SHIFT = 28  # GuardFlags' top bits: extra bytes after each table entry

MAP_LINE = re.compile(r"([0-9a-f]+) +([0-9a-f]+) +(\d+) (\s*)(\S.*)$")


def read_map(path):
    """(input sections, symbols): [(address, size, object, section)] sorted by address, and
    {name: address} of every symbol the map lists."""
    inputs, symbols = [], {}
    with open(path) as text:
        for line in text:
            match = MAP_LINE.match(line.rstrip("\n"))
            if not match:
                continue
            address, size = int(match.group(1), 16), int(match.group(2), 16)
            depth, rest = len(match.group(4)), match.group(5)
            if depth == 8:  # an input section: object:(section)
                source, _, section = rest.rpartition(":(")
                inputs.append((address, size, source, section.rstrip(")")))
            elif depth == 16:
                symbols.setdefault(rest, address)
    inputs.sort()
    return inputs, symbols


class Image:
    def __init__(self, data):
        self.data = data
        header = struct.unpack_from("<I", data, 0x3C)[0]
        if data[header:header + 4] != b"PE\0\0":
            raise SystemExit("no PE image")
        sections = struct.unpack_from("<H", data, header + 6)[0]
        optional_size = struct.unpack_from("<H", data, header + 20)[0]
        self.optional = header + 24
        magic = struct.unpack_from("<H", data, self.optional)[0]
        self.width = {PE32_MAGIC: 4, PE32_PLUS_MAGIC: 8}[magic]
        self.base = (struct.unpack_from("<I", data, self.optional + 28)[0] if self.width == 4
                     else struct.unpack_from("<Q", data, self.optional + 24)[0])
        self.checksum_offset = self.optional + 64
        self.directories = self.optional + (96 if self.width == 4 else 112)
        self.sections = []
        table = self.optional + optional_size
        for n in range(sections):
            size, address, raw_size, raw_offset = struct.unpack_from("<IIII", data,
                                                                      table + 40 * n + 8)
            flags = struct.unpack_from("<I", data, table + 40 * n + 36)[0]
            self.sections.append((address, max(size, raw_size), raw_offset, flags))

    def directory(self, index):
        return struct.unpack_from("<II", self.data, self.directories + 8 * index)

    def offset(self, rva):
        for address, size, raw_offset, _ in self.sections:
            if address <= rva < address + size:
                return raw_offset + rva - address
        raise SystemExit("address %#x is in no section" % rva)

    def executable(self, rva):
        return any(address <= rva < address + size and flags & EXECUTABLE
                   for address, size, _, flags in self.sections)

    def read(self, rva, width):
        return int.from_bytes(self.data[self.offset(rva):self.offset(rva) + width], "little")

    def write(self, rva, width, value):
        self.data[self.offset(rva):self.offset(rva) + width] = value.to_bytes(width, "little")

    def stored_code_addresses(self):
        """Every code address that the image stores, found through its base relocations."""
        found = set()
        start, size = self.directory(BASE_RELOCATION_DIRECTORY)
        block = start
        while block < start + size:
            page, length = struct.unpack_from("<II", self.data, self.offset(block))
            for n in range((length - 8) // 2):
                entry = struct.unpack_from("<H", self.data, self.offset(block + 8 + 2 * n))[0]
                kind, where = entry >> 12, page + (entry & 0xFFF)
                if kind in (HIGHLOW, DIR64):
                    target = self.read(where, 4 if kind == HIGHLOW else 8) - self.base
                    if self.executable(target):
                        found.add(target)
            block += length
        return found


def runtime_code_addresses(image, inputs):
    """The stored code addresses that lie in an input section of the runtime's objects."""
    starts = [address for address, *_ in inputs]
    found = set()
    for target in image.stored_code_addresses():
        index = bisect.bisect_right(starts, target) - 1
        if index < 0:
            continue
        address, size, source, _ = inputs[index]
        if address <= target < address + size and not source.endswith(OWN_OBJECT_SUFFIX):
            found.add(target)
    return found


def complete_guard_table(image, inputs, symbols, load_config):
    table_field, count_field, flags_field = GUARD_FIELDS[image.width]
    table = image.read(load_config + table_field, image.width)
    count = image.read(load_config + count_field, image.width)
    flags = image.read(load_config + flags_field, 4)
    if not table or not count:
        raise SystemExit("the load configuration has no guard function table")
    if flags >> TABLE_STRIDE_SHIFT:
        raise SystemExit("guard table entries carry extra bytes (flags %#x)" % flags)
    entries = {image.read(table - image.base + 4 * n, 4) for n in range(count)}
    complete = sorted(entries | runtime_code_addresses(image, inputs))
    if len(complete) == len(entries):
        return
    room = symbols.get(ROOM_SYMBOL, symbols.get("_" + ROOM_SYMBOL))
    if room is None:
        raise SystemExit("no %s in the link map" % ROOM_SYMBOL)
    capacity = image.read(room, 4)
    if len(complete) > capacity:
        raise SystemExit("the guard table needs %d entries, the room holds %d"
                         % (len(complete), capacity))
    for n, entry in enumerate(complete):
        image.write(room + 4 + 4 * n, 4, entry)
    image.write(load_config + table_field, image.width, image.base + room + 4)
    image.write(load_config + count_field, image.width, len(complete))


def pe_checksum(data, checksum_offset):
    """The PE checksum: the file's 16-bit words summed with end-around carry, the checksum
    field itself counted as zero, plus the file's length."""
    padded = bytes(data) + b"\0" * (len(data) % 2)
    padded = padded[:checksum_offset] + b"\0\0\0\0" + padded[checksum_offset + 4:]
    total = sum(struct.unpack("<%dH" % (len(padded) // 2), padded))
    while total >> 16:
        total = (total & 0xFFFF) + (total >> 16)
    return total + len(data)


def finish(image_path, map_path):
    with open(image_path, "rb") as f:
        image = Image(bytearray(f.read()))
    inputs, symbols = read_map(map_path)
    load_config, _ = image.directory(LOAD_CONFIG_DIRECTORY)
    if not load_config:
        raise SystemExit("no load configuration")
    complete_guard_table(image, inputs, symbols, load_config)
    if image.width == 4:
        struct.pack_into("<I", image.data, image.directories + 8 * LOAD_CONFIG_DIRECTORY + 4,
                         XP_LOAD_CONFIG_ENTRY_SIZE)
    if struct.unpack_from("<I", image.data, image.checksum_offset)[0]:
        struct.pack_into("<I", image.data, image.checksum_offset,
                         pe_checksum(image.data, image.checksum_offset))
    with open(image_path, "wb") as f:
        f.write(image.data)


if __name__ == "__main__":
    if len(sys.argv) != 3:
        raise SystemExit(__doc__)
    try:
        finish(sys.argv[1], sys.argv[2])
    except SystemExit as failure:
        # An image left behind would pass as built on the next run.
        os.remove(sys.argv[1])
        raise SystemExit("%s: %s" % (sys.argv[1], failure.code))
