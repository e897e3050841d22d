#!/usr/bin/python3

# SPDX-FileCopyrightText: 2026 Quennet
#
# SPDX-License-Identifier: Apache-2.0

"""Reads one built program image and holds it against what Windows XP SP3 needs to start it
and what the program's resources have to be.

    image_test.py PROGRAM IMAGE_LIST [--image-list-64 IMAGE_LIST_64] [--link-maps LIST]
                  [-k PATTERN]

IMAGE_LIST is the program_images.txt of the Windows build: one line per image that the
build makes, program name and path. The other images on the list are read too, to tell
their icons from this one's. IMAGE_LIST_64, the 64-bit build's list, adds that build's image
of the program to the checks of the security headers, which it passes without Control Flow
Guard. Each image's
link map (IMAGE.map, beside it) tells which of its code addresses start functions and which
objects they come from; for copies of a build's images (signed ones, say), LIST names the
build's own list, beside whose images the maps are. Without a Windows build beside the
native one it skips."""

import os
import re
import struct
import subprocess
import sys
import unittest
import xml.etree.ElementTree as ElementTree

import pefile

from support import builds, runner

HERE = os.path.dirname(os.path.abspath(__file__))
RESOURCES = os.path.join(os.path.dirname(HERE), "resources")
ALLOWED_IMPORTS = os.path.join(HERE, "xp_imports.txt")

def identity(header):
    """A program's names and version from the header that its banner and its resource
    script read them from."""
    values = {}
    with open(os.path.join(RESOURCES, header)) as text:
        for line in text:
            match = re.match(r'#define (PROGRAM_\w+) (.*)$', line.strip())
            if match:
                values[match.group(1)] = match.group(2)
    text = {name: value.strip('"') for name, value in values.items()}
    return {
        "version": tuple(int(part) for part in values["PROGRAM_VERSION"].split(",")),
        "strings": {
            "CompanyName": "Quennet",
            "FileDescription": text["PROGRAM_DESCRIPTION"],
            "FileVersion": text["PROGRAM_VERSION_TEXT"],
            "InternalName": text["PROGRAM_NAME"],
            "OriginalFilename": text["PROGRAM_FILE_NAME"],
            "ProductName": text["PROGRAM_NAME"],
            "ProductVersion": text["PROGRAM_VERSION_TEXT"],
        },
    }


# Functions each program hands to the system, by their names in the link map: the guard
# table has to hold them, which also shows that the check of the whole table sees them.
PROGRAMS = {
    "TarnwickCli": dict(identity("tarnwick_identity.h"), level="asInvoker",
                        handed_to_system=[re.compile(r"ConnectionWorker")]),
    "BrellowCli": dict(identity("brellow_identity.h"), level="requireAdministrator",
                       handed_to_system=[]),
}

MOST_BYTES = 192 * 1024
ICON_SIZES = [128, 72, 64, 48, 32, 24, 16]
ICON_GROUP_ID = 103
RT_ICON, RT_GROUP_ICON, RT_VERSION, RT_MANIFEST = 3, 14, 16, 24
US_ENGLISH = 1033
ASM_V1 = "{urn:schemas-microsoft-com:asm.v1}"
ASM_V3 = "{urn:schemas-microsoft-com:asm.v3}"
PNG_SIGNATURE = b"\x89PNG\r\n\x1a\n"

# What a binary scanner reads in the headers of a hardened console image.
HARDENED_BOTH = {"IMAGE_DLLCHARACTERISTICS_DYNAMIC_BASE", "IMAGE_DLLCHARACTERISTICS_NX_COMPAT",
                 "IMAGE_DLLCHARACTERISTICS_TERMINAL_SERVER_AWARE"}
HARDENED = {
    32: HARDENED_BOTH | {"IMAGE_DLLCHARACTERISTICS_NO_SEH", "IMAGE_DLLCHARACTERISTICS_GUARD_CF"},
    64: HARDENED_BOTH | {"IMAGE_DLLCHARACTERISTICS_HIGH_ENTROPY_VA"},
}
# The 64-bit images carry no Control Flow Guard: their guard table could not be completed
# after the link (cmake/control_flow_guard.cmake), and Windows would enforce the flag against
# the table as it stands.
NOT_CARRIED = {32: set(), 64: {"IMAGE_DLLCHARACTERISTICS_GUARD_CF"}}
# The load configuration's SecurityCookie names a cookie of the Microsoft compiler's kind,
# which the loader replaces where it holds this value, and may refuse where it holds another.
# Ours leaves it 0, as the stack cookie is libssp's (cmake/guard_support.cpp); a runtime
# that brings its own load configuration names its own such cookie.
DEFAULT_SECURITY_COOKIE = {32: 0xBB40E64E, 64: 0x00002B992DDFA232}
# The stack protector's runtime, linked in: its report, and the system's random source that
# draws the cookie when the program starts.
STACK_SMASHING_REPORT = b"*** stack smashing detected ***"
COOKIE_SOURCE = ("advapi32.dll", "CryptGenRandom")
BASE_RELOCATION = pefile.DIRECTORY_ENTRY["IMAGE_DIRECTORY_ENTRY_BASERELOC"]
DISASSEMBLER = {32: "i686-w64-mingw32-objdump", 64: "x86_64-w64-mingw32-objdump"}
# fs:[0] heads the thread's chain of exception registrations: code that reads or writes it
# directly, or through a register that could hold 0, installs a handler on the stack.
EXCEPTION_CHAIN = re.compile(r"%fs:(0x0\b|\()")
# The 32-bit images run on the Pentium Pro's instruction set with its x87 unit, as they
# always have: by their mnemonics in objdump's Intel syntax, the integer instructions up to
# the P6 (cmov, cmpxchg8b, cpuid, rdtsc, ud2 among them) and the x87 ones up to fcmov and
# fcomi. Whatever is not on the list fails, so MMX, SSE (with or without an xmm operand:
# prefetch, fences, ldmxcsr, movnti, clflush), fisttp, popcnt, movbe and everything later
# do; so does the nop with an operand (0F 1F), which not every i686-class processor decodes.
CONDITIONS = "o no b ae e ne be a s ns p np l ge le g".split()
I686_INSTRUCTIONS = set("""
    aaa aad aam aas adc add and bound bsf bsr bswap bt btc btr bts call cbw cdq clc cld cmc
    cmp cmps cmpxchg cmpxchg8b cpuid cwd cwde daa das dec div enter idiv imul inc int int3
    into jcxz jecxz jmp lahf lea leave lods loop loope loopne mov movs movsx movzx mul neg
    nop not or pop popa popf push pusha pushf rcl rcr rdtsc ret rol ror sahf sal sar sbb scas
    shl shld shr shrd stc std stos sub test ud2 xadd xchg xlat xor
    f2xm1 fabs fadd faddp fbld fbstp fchs fcom fcomi fcomip fcomp fcompp fcos fdecstp fdiv
    fdivp fdivr fdivrp ffree fiadd ficom ficomp fidiv fidivr fild fimul fincstp fist fistp
    fisub fisubr fld fld1 fldcw fldenv fldl2e fldl2t fldlg2 fldln2 fldpi fldz fmul fmulp
    fnclex fninit fnop fnsave fnstcw fnstenv fnstsw fpatan fprem fprem1 fptan frndint frstor
    fscale fsin fsincos fsqrt fst fstp fsub fsubp fsubr fsubrp ftst fucom fucomi fucomip
    fucomp fucompp fwait fxam fxch fxtract fyl2x fyl2xp1
""".split()) | {kind + c for kind in ("j", "set", "cmov") for c in CONDITIONS} | {
    "fcmov" + c for c in "b e be u nb ne nbe nu".split()}
# Prefixes objdump writes before a mnemonic, none of which needs a later processor.
PREFIXES = {"rep", "repz", "repnz", "repe", "repne", "lock", "data16", "addr16",
            "cs", "ds", "es", "fs", "gs", "ss"}

# Control Flow Guard, in the load configuration. The structure's own Size has to reach past
# GuardFlags; the directory entry of a 32-bit image says 64, the only size Windows XP reads.
LOAD_CONFIG = pefile.DIRECTORY_ENTRY["IMAGE_DIRECTORY_ENTRY_LOAD_CONFIG"]
LOAD_CONFIG_THROUGH_GUARD_FLAGS = {32: 92, 64: 148}
XP_LOAD_CONFIG_ENTRY_SIZE = 64
CF_INSTRUMENTED, CF_FUNCTION_TABLE_PRESENT = 0x100, 0x400
TABLE_STRIDE_SHIFT = 28  # GuardFlags' top bits: extra bytes after each table entry
# Our own objects in a link map; every other input is the runtime's.
OWN_OBJECT_SUFFIX = ".cpp.obj"
MAP_LINE = re.compile(r"([0-9a-f]+) +([0-9a-f]+) +(\d+) (\s*)(\S.*)$")


def resource_entries(pe, type_id):
    """{id: [(language, bytes)]} of one resource type."""
    found = {}
    for kind in pe.DIRECTORY_ENTRY_RESOURCE.entries:
        if kind.id != type_id:
            continue
        for item in kind.directory.entries:
            for language in item.directory.entries:
                data = pe.get_data(language.data.struct.OffsetToData, language.data.struct.Size)
                found.setdefault(item.id, []).append((language.id, data))
    return found


def icon_images(pe):
    """The icon group's directory entries, each with the image it names:
    [(width, height, planes, bit count, image bytes)]."""
    group = resource_entries(pe, RT_GROUP_ICON)[ICON_GROUP_ID][0][1]
    reserved, kind, count = struct.unpack_from("<HHH", group)
    assert (reserved, kind) == (0, 1), "not an icon group"
    icons = {i: entries[0][1] for i, entries in resource_entries(pe, RT_ICON).items()}
    images = []
    for n in range(count):
        width, height, _, _, planes, bits, size, icon_id = struct.unpack_from(
            "<BBBBHHIH", group, 6 + 14 * n)
        data = icons[icon_id]
        assert len(data) == size, "icon %d: group says %d bytes, resource has %d" % (
            icon_id, size, len(data))
        images.append((width or 256, height or 256, planes, bits, data))
    return images


def bitmap_shape(data):
    """(width, height, bits per pixel) as an icon bitmap's header states them, or None when
    the data is no uncompressed bitmap of exactly the colour pixels and the AND mask."""
    header, width, height, planes, bits, compression = struct.unpack_from("<IiiHHI", data)
    if header != 40 or planes != 1 or compression != 0 or width <= 0 or height <= 0:
        return None
    height //= 2  # the height counts the mask below the colours
    colour_stride = (width * bits + 31) // 32 * 4
    mask_stride = (width + 31) // 32 * 4
    if len(data) != header + (colour_stride + mask_stride) * height:
        return None
    return width, height, bits


def imported_names(pe):
    """{(dll in lower case, function name)} of the import table."""
    return {(dll.dll.decode("ascii").lower(), function.name.decode("ascii"))
            for dll in pe.DIRECTORY_ENTRY_IMPORT for function in dll.imports if function.name}


def read_link_map(path):
    """lld's map of one link: [(address, size, name)] of the output sections,
    [(address, size, object)] of the input sections and [(address, name)] of the symbols,
    addresses relative to the image base."""
    outputs, inputs, symbols = [], [], []
    with open(path) as text:
        for line in text:
            match = MAP_LINE.match(line.rstrip("\n"))
            if not match:
                continue
            address, size = int(match.group(1), 16), int(match.group(2), 16)
            depth, rest = len(match.group(4)), match.group(5)
            if depth == 0:
                outputs.append((address, size, rest))
            elif depth == 8:
                inputs.append((address, size, rest.rpartition(":(")[0]))
            else:
                symbols.append((address, rest))
    return outputs, inputs, symbols


def disassembly(path, bits, syntax="att"):
    code = subprocess.run([DISASSEMBLER[bits], "-d", "-M", syntax, path], capture_output=True,
                          text=True, check=True).stdout
    assert "<.text>:" in code, "nothing disassembled in " + path
    return code


INSTRUCTION_LINE = re.compile(r"\s*([0-9a-f]+):\t[0-9a-f ]+\t(.*?)\s*$")


def instructions(code):
    """[(address, mnemonic, operands)] of objdump's listing, prefixes set aside; a line
    that only continues the bytes of the one before holds no instruction."""
    found = []
    for line in code.splitlines():
        match = INSTRUCTION_LINE.match(line)
        if not match:
            continue
        words = match.group(2).split(None, 1)
        while len(words) == 2 and words[0] in PREFIXES:
            words = words[1].split(None, 1)
        found.append((int(match.group(1), 16), words[0], words[1] if len(words) == 2 else ""))
    return found


def instructions_beyond_i686(code):
    """The instructions of an Intel-syntax listing that are not on the i686 and x87 list."""
    return [("%#x %s %s" % (address, mnemonic, operands)).rstrip()
            for address, mnemonic, operands in instructions(code)
            if mnemonic not in I686_INSTRUCTIONS or (mnemonic == "nop" and operands)]


def guard_function_table(pe):
    """The load configuration's guard function table, as relative addresses."""
    config = pe.DIRECTORY_ENTRY_LOAD_CONFIG.struct
    stride = 4 + (config.GuardFlags >> TABLE_STRIDE_SHIFT)
    start = config.GuardCFFunctionTable - pe.OPTIONAL_HEADER.ImageBase
    return [struct.unpack_from("<I", pe.get_data(start + stride * n, 4))[0]
            for n in range(config.GuardCFFunctionCount)]


def executable(pe, address):
    section = pe.get_section_by_rva(address)
    return bool(section and section.IMAGE_SCN_MEM_EXECUTE)


def stored_code_addresses(pe):
    """Every code address the image holds, found through its base relocations: a function
    handed to the system or the runtime, a table of calls, a jump table."""
    found = set()
    base = pe.OPTIONAL_HEADER.ImageBase
    for block in getattr(pe, "DIRECTORY_ENTRY_BASERELOC", []):
        for entry in block.entries:
            width = {3: 4, 10: 8}.get(entry.type)  # HIGHLOW, DIR64
            if width:
                target = int.from_bytes(pe.get_data(entry.rva, width), "little") - base
                if executable(pe, target):
                    found.add(target)
    return found


def control_flow_guard_findings(pe, bits):
    """What Windows would miss to apply Control Flow Guard to the image."""
    if not hasattr(pe, "DIRECTORY_ENTRY_LOAD_CONFIG"):
        return ["no load configuration"]
    findings = []
    config = pe.DIRECTORY_ENTRY_LOAD_CONFIG.struct
    base = pe.OPTIONAL_HEADER.ImageBase
    entry = pe.OPTIONAL_HEADER.DATA_DIRECTORY[LOAD_CONFIG].Size
    if bits == 32 and entry != XP_LOAD_CONFIG_ENTRY_SIZE:
        findings.append("load configuration entry of %d bytes, not %d"
                        % (entry, XP_LOAD_CONFIG_ENTRY_SIZE))
    if config.Size < LOAD_CONFIG_THROUGH_GUARD_FLAGS[bits]:
        return findings + ["load configuration of %d bytes holds no guard flags" % config.Size]
    pointers = [("check", config.GuardCFCheckFunctionPointer)]
    if bits == 64:
        pointers.append(("dispatch", config.GuardCFDispatchFunctionPointer))
    for name, pointer in pointers:
        target = int.from_bytes(pe.get_data(pointer - base, bits // 8), "little") if pointer else 0
        if not executable(pe, target - base):
            findings.append("the %s pointer at %#x leads to no code" % (name, pointer))
    for flag, name in ((CF_INSTRUMENTED, "CF_INSTRUMENTED"),
                       (CF_FUNCTION_TABLE_PRESENT, "CF_FUNCTION_TABLE_PRESENT")):
        if not config.GuardFlags & flag:
            findings.append("no guard flag " + name)
    if not config.GuardCFFunctionTable or not config.GuardCFFunctionCount:
        return findings + ["no guard function table"]
    table = guard_function_table(pe)
    if table != sorted(set(table)):
        findings.append("guard function table not in ascending order")
    findings += ["guard table entry %#x is no code" % a for a in table if not executable(pe, a)]
    return findings


# The registers of 32-bit code, each with its parts.
REGISTERS = {name: {name, name[1:]} | ({name[1] + "l", name[1] + "h"} if name[2] == "x" else set())
             for name in ("eax", "ecx", "edx", "ebx", "esi", "edi", "ebp", "esp")}
# What writes registers that it does not name as its destination.
WRITES_UNNAMED = re.compile(r"^(mul|imul|div|idiv|cltd|cwtl|cwtd|cbtw|movs|stos|lods|scas|cmps|"
                            r"cmpxchg|xchg|xadd|cpuid|rdtsc|leave|pop|popa)")
ABSOLUTE = re.compile(r"\*?(0x[0-9a-f]+)$")
JUMP_TABLE = re.compile(r"\*(0x[0-9a-f]+)\(,%e[a-z]{2},4\)$")


def destination(operands):
    """The last operand of an AT&T-syntax instruction, where the result goes."""
    depth, start = 0, 0
    for n, char in enumerate(operands):
        depth += {"(": 1, ")": -1}.get(char, 0)
        if char == "," and depth == 0:
            start = n + 1
    return operands[start:].strip()


def writes(mnemonic, operands, register):
    named = destination(operands).lstrip("%") in REGISTERS[register]
    # A call may leave anything in the registers that its callee need not keep.
    clobbered = mnemonic == "call" and register in ("eax", "ecx", "edx")
    return named or clobbered or bool(WRITES_UNNAMED.match(mnemonic))


def indirect_calls(pe, code, link_map):
    """Every indirect call and jump of the 32-bit code from our own objects, each with how it
    is made safe, or None where nothing is: [(address, object, instruction, how)].
    Through an import slot: the loader fills the slot, and it is read-only afterwards.
    Through the guard check pointer: the check itself. Through a register: guarded when the
    call before it, with nothing that writes the register in between, is the check, which
    was given the same target in ecx and keeps it; or when the register was loaded from an
    import slot. A switch's jump through its table in read-only data goes where the compiler
    put it. Anything else (a pointer in writable data, a table of calls) goes unchecked to
    wherever that memory leads."""
    base = pe.OPTIONAL_HEADER.ImageBase
    check = pe.DIRECTORY_ENTRY_LOAD_CONFIG.struct.GuardCFCheckFunctionPointer
    slots = {function.address for dll in pe.DIRECTORY_ENTRY_IMPORT for function in dll.imports}
    own = [(base + address, base + address + size, name) for address, size, name in link_map[1]
           if name.endswith(OWN_OBJECT_SUFFIX) and size]
    listing = instructions(code)
    found = []
    for n, (address, mnemonic, operands) in enumerate(listing):
        if mnemonic not in ("call", "jmp") or not operands.startswith("*"):
            continue
        home = [(start, name) for start, end, name in own if start <= address < end]
        if not home:
            continue
        start, name = home[0]
        before = [entry for entry in listing[:n] if entry[0] >= start][::-1]
        memory = ABSOLUTE.match(operands)
        how = None
        if memory and int(memory.group(1), 16) in slots:
            how = "import"
        elif memory and int(memory.group(1), 16) == check:
            how = "the check"
        elif operands[1:].lstrip("%") in REGISTERS:
            how = guarded_register_call(operands[2:], before, check, slots)
        elif mnemonic == "jmp" and JUMP_TABLE.match(operands):
            table = pe.get_section_by_rva(int(JUMP_TABLE.match(operands).group(1), 16) - base)
            if table and not table.IMAGE_SCN_MEM_WRITE:
                how = "jump table"
        found.append((address, name, "%s %s" % (mnemonic, operands), how))
    return found


def guarded_register_call(register, before, check, slots):
    """How a call through a register is made safe, from the instructions before it in its
    function, nearest first; None where nothing does."""
    for n, (_, mnemonic, operands) in enumerate(before):
        source = operands.split(",")[0]
        if mnemonic == "mov" and destination(operands) == "%" + register:
            loaded = ABSOLUTE.match(source)
            return "import, in %" + register if loaded and int(loaded.group(1), 16) in slots \
                else None
        if mnemonic == "call" and operands == "*%#x" % check:
            if register == "ecx":
                return "checked"
            # The check was given the target in ecx: from the register called, unchanged since.
            for _, earlier, earlier_operands in before[n + 1:]:
                if writes(earlier, earlier_operands, "ecx"):
                    return "checked" if (earlier, earlier_operands) == (
                        "mov", "%%%s,%%ecx" % register) else None
                if writes(earlier, earlier_operands, register):
                    return None
            return None
        if mnemonic == "call" or writes(mnemonic, operands, register):
            return None
    return None


def map_mismatches(pe, link_map):
    """The output sections of the link map that the image does not hold as the map says: a
    map of another link."""
    held = {(section.Name.rstrip(b"\0").decode("ascii", "replace"), section.VirtualAddress,
             section.Misc_VirtualSize) for section in pe.sections}
    return ["%s at %#x, %d bytes" % (name, address, size) for address, size, name in link_map[0]
            if (name[:8], address, size) not in held]


def guard_table_omissions(pe, link_map):
    """The code addresses the image stores that Windows would refuse as call targets, by the
    names the link map gives them: every one that starts a function (a symbol or an input
    section), and every one inside the runtime's objects, whose functions' starts the map
    may not name; inside our own functions a stored address is a jump-table target."""
    _, inputs, symbols = link_map
    starts = {address for address, _, _ in inputs} | {address for address, _ in symbols}
    names = {}
    for address, name in symbols:
        names.setdefault(address, name)
    inputs = sorted(inputs)
    table = set(guard_function_table(pe))
    missing = []
    for target in sorted(stored_code_addresses(pe) - table):
        source = [name for address, size, name in inputs if address <= target < address + size]
        if target in starts or not (source and source[-1].endswith(OWN_OBJECT_SUFFIX)):
            missing.append("%#x %s (%s)" % (target, names.get(target, "?"),
                                              source[-1] if source else "no object"))
    return missing


def security_findings(pe, bits):
    """What a scanner would hold against the image: missing flags, a missing relocation
    table, sections both writable and executable, or shared and writable."""
    findings = []
    flags = pe.OPTIONAL_HEADER.DllCharacteristics
    for name in sorted(HARDENED[bits]):
        if not flags & pefile.DLL_CHARACTERISTICS[name]:
            findings.append("no " + name)
    for name in sorted(NOT_CARRIED[bits]):
        if flags & pefile.DLL_CHARACTERISTICS[name]:
            findings.append(name + " in a %d-bit image" % bits)
    cookie = (pe.DIRECTORY_ENTRY_LOAD_CONFIG.struct.SecurityCookie
              if hasattr(pe, "DIRECTORY_ENTRY_LOAD_CONFIG") else 0)
    if cookie:
        value = int.from_bytes(pe.get_data(cookie - pe.OPTIONAL_HEADER.ImageBase, bits // 8),
                               "little")
        if value != DEFAULT_SECURITY_COOKIE[bits]:
            findings.append("SecurityCookie names %#x, which holds %#x, not the loader's "
                            "default" % (cookie, value))
    relocations = pe.OPTIONAL_HEADER.DATA_DIRECTORY[BASE_RELOCATION]
    if pe.FILE_HEADER.IMAGE_FILE_RELOCS_STRIPPED or relocations.Size == 0:
        findings.append("no relocation table: the loader cannot move the image")
    for section in pe.sections:
        name = section.Name.rstrip(b"\0").decode("ascii", "replace")
        if section.IMAGE_SCN_MEM_WRITE and section.IMAGE_SCN_MEM_EXECUTE:
            findings.append("section %s is writable and executable" % name)
        if section.IMAGE_SCN_MEM_WRITE and section.IMAGE_SCN_MEM_SHARED:
            findings.append("section %s is shared and writable" % name)
    if pe.__data__.find(STACK_SMASHING_REPORT) < 0:
        findings.append("no stack protector runtime")
    if COOKIE_SOURCE not in imported_names(pe):
        findings.append("no %s %s for the stack cookie" % COOKIE_SOURCE)
    return findings


def read_allowed_imports():
    allowed = set()
    dll = None
    with open(ALLOWED_IMPORTS) as f:
        for line in f:
            line = line.split("#")[0].strip()
            if line.startswith("["):
                dll = line.strip("[]").lower()
            elif line:
                allowed.add((dll, line))
    return allowed


class ProgramImage(unittest.TestCase):
    program = None
    path = None
    others = {}  # program: path, the other images of the same build
    path_64 = None  # the 64-bit build's image of the program, where there is one
    map_path = None  # the link map of the image

    @classmethod
    def setUpClass(cls):
        cls.expected = PROGRAMS[cls.program]
        cls.pe = pefile.PE(cls.path)
        cls.code = disassembly(cls.path, 32)
        cls.link_map = read_link_map(cls.map_path)

    def assertMapOfThisImage(self):
        self.assertEqual(map_mismatches(self.pe, self.link_map), [],
                         "%s is no map of this image" % self.map_path)

    def test_pe32_for_i386(self):
        header = self.pe.FILE_HEADER
        self.assertEqual(header.Machine, pefile.MACHINE_TYPE["IMAGE_FILE_MACHINE_I386"])
        self.assertEqual(self.pe.OPTIONAL_HEADER.Magic, pefile.OPTIONAL_HEADER_MAGIC_PE)
        self.assertTrue(header.IMAGE_FILE_EXECUTABLE_IMAGE)
        self.assertTrue(header.IMAGE_FILE_32BIT_MACHINE)
        self.assertFalse(header.IMAGE_FILE_DLL)

    def test_console_program_for_windows_5_1(self):
        optional = self.pe.OPTIONAL_HEADER
        self.assertEqual(optional.Subsystem,
                         pefile.SUBSYSTEM_TYPE["IMAGE_SUBSYSTEM_WINDOWS_CUI"])
        self.assertEqual((optional.MajorSubsystemVersion, optional.MinorSubsystemVersion), (5, 1))
        self.assertEqual((optional.MajorOperatingSystemVersion,
                          optional.MinorOperatingSystemVersion), (5, 1))

    def test_at_most_192_kib(self):
        self.assertLessEqual(os.path.getsize(self.path), MOST_BYTES)

    def test_nothing_that_changes_from_build_to_build(self):
        self.assertEqual(self.pe.FILE_HEADER.TimeDateStamp, 0, "link time stamp")
        self.assertEqual(self.pe.DIRECTORY_ENTRY_RESOURCE.struct.TimeDateStamp, 0,
                         "resource time stamp")
        self.assertFalse(hasattr(self.pe, "DIRECTORY_ENTRY_DEBUG"), "debug directory")

    def test_imports_only_what_xp_exports(self):
        allowed = read_allowed_imports()
        unlisted = []
        for dll in self.pe.DIRECTORY_ENTRY_IMPORT:
            name = dll.dll.decode("ascii").lower()
            for function in dll.imports:
                if function.name is None:
                    unlisted.append("%s by ordinal %d" % (name, function.ordinal))
                elif (name, function.name.decode("ascii")) not in allowed:
                    unlisted.append("%s %s" % (name, function.name.decode("ascii")))
        self.assertEqual(unlisted, [], "imports not in %s: check that Windows XP SP3 exports "
                         "them, then add them there" % ALLOWED_IMPORTS)
        self.assertFalse(hasattr(self.pe, "DIRECTORY_ENTRY_DELAY_IMPORT"), "delayed imports")

    def test_security_headers_of_a_hardened_image(self):
        self.assertEqual(security_findings(self.pe, 32), [])
        if self.path_64 is None:
            self.skipTest("no 64-bit Windows build beside this one")
        self.assertEqual(security_findings(pefile.PE(self.path_64), 64), [], self.path_64)

    def test_no_exception_handler_installed_on_the_stack(self):
        # The image says NO_SEH: Windows would refuse a handler that it registers anyway.
        self.assertEqual([line for line in self.code.splitlines()
                          if EXCEPTION_CHAIN.search(line)], [])

    def test_only_i686_and_x87_instructions(self):
        self.assertEqual(instructions_beyond_i686(disassembly(self.path, 32, "intel")), [])

    def test_control_flow_guard_in_the_load_configuration(self):
        self.assertEqual(control_flow_guard_findings(self.pe, 32), [])

    def test_every_indirect_call_of_ours_is_guarded(self):
        self.assertMapOfThisImage()
        calls = indirect_calls(self.pe, self.code, self.link_map)
        self.assertEqual(["%#x %s in %s" % (address, instruction, name)
                          for address, name, instruction, how in calls if how is None], [])
        # Each program calls through a pointer of its own: the fetcher's tables of calls,
        # the switch's IsWow64Process looked up at run time.
        self.assertIn("checked", [how for *_, how in calls])

    def test_guard_table_holds_every_function_whose_address_the_image_stores(self):
        self.assertMapOfThisImage()
        self.assertEqual(guard_table_omissions(self.pe, self.link_map), [])
        table = set(guard_function_table(self.pe))
        for pattern in self.expected["handed_to_system"]:
            found = {address for address, name in self.link_map[2] if pattern.search(name)}
            self.assertTrue(found, "no %s in %s" % (pattern.pattern, self.map_path))
            self.assertLessEqual(found, table, "%s is not in the guard table" % pattern.pattern)
            # Its address is an operand, so the image stores it.
            self.assertLessEqual(found, stored_code_addresses(self.pe))

    def test_resources_are_manifest_version_and_icons_in_us_english(self):
        kinds = sorted(kind.id for kind in self.pe.DIRECTORY_ENTRY_RESOURCE.entries)
        self.assertEqual(kinds, [RT_ICON, RT_GROUP_ICON, RT_VERSION, RT_MANIFEST])
        for kind, ids in ((RT_MANIFEST, [1]), (RT_VERSION, [1]), (RT_GROUP_ICON, [ICON_GROUP_ID])):
            with self.subTest(resource_type=kind):
                entries = resource_entries(self.pe, kind)
                self.assertEqual(sorted(entries), ids)
                for languages in entries.values():
                    self.assertEqual([language for language, _ in languages], [US_ENGLISH])

    def test_manifest_asks_for_the_programs_level_and_nothing_else(self):
        text = resource_entries(self.pe, RT_MANIFEST)[1][0][1]
        self.assertTrue(text.startswith(
            b'<?xml version="1.0" encoding="UTF-8" standalone="yes"?>'), text[:60])
        root = ElementTree.fromstring(text)
        self.assertEqual(root.tag, ASM_V1 + "assembly")
        self.assertEqual(root.attrib, {"manifestVersion": "1.0"})
        # Every element with its attributes, in document order: nothing may sit beside them.
        self.assertEqual([(element.tag, element.attrib) for element in root.iter()][1:], [
            (ASM_V3 + "trustInfo", {}),
            (ASM_V3 + "security", {}),
            (ASM_V3 + "requestedPrivileges", {}),
            (ASM_V3 + "requestedExecutionLevel",
             {"level": self.expected["level"], "uiAccess": "false"}),
        ])
        chain = root
        for name in ("trustInfo", "security", "requestedPrivileges", "requestedExecutionLevel"):
            chain = chain.find(ASM_V3 + name)
            self.assertIsNotNone(chain, "%s is not where it belongs" % name)

    def test_fixed_version_part(self):
        fixed = self.pe.VS_FIXEDFILEINFO[0]
        major, minor, patch, build = self.expected["version"]
        self.assertEqual(fixed.Signature, 0xFEEF04BD)
        for part in ("File", "Product"):
            with self.subTest(part=part):
                self.assertEqual(getattr(fixed, part + "VersionMS"), major << 16 | minor)
                self.assertEqual(getattr(fixed, part + "VersionLS"), patch << 16 | build)
        self.assertEqual(fixed.FileFlags, 0)
        self.assertEqual(fixed.FileOS, 0x4)  # VOS__WINDOWS32
        self.assertEqual(fixed.FileType, 0x1)  # VFT_APP

    def test_version_strings_in_us_english_unicode(self):
        tables = []
        translations = []
        for info in self.pe.FileInfo[0]:
            if info.Key == b"StringFileInfo":
                tables += info.StringTable
            elif info.Key == b"VarFileInfo":
                translations += [var.entry for var in info.Var]
        self.assertEqual([table.LangID.upper() for table in tables], [b"040904B0"])
        strings = {key.decode(): value.decode() for key, value in tables[0].entries.items()}
        self.assertEqual(strings, self.expected["strings"])
        self.assertEqual(translations, [{b"Translation": "0x0409 0x04b0"}])

    def test_icon_group_of_seven_32_bit_bitmaps_that_xp_reads(self):
        images = icon_images(self.pe)
        self.assertEqual(sorted((width for width, *_ in images), reverse=True), ICON_SIZES)
        for width, height, planes, bits, data in images:
            with self.subTest(size=width):
                self.assertEqual((height, planes, bits), (width, 1, 32))
                # Windows XP shows a blank icon wherever it picks a PNG-compressed image.
                self.assertFalse(data.startswith(PNG_SIGNATURE), "PNG-compressed image")
                self.assertEqual(bitmap_shape(data), (width, width, 32))

    def test_icons_differ_from_the_other_programs(self):
        if not self.others:
            self.skipTest("this build makes no other program image")
        own = {width: data for width, _, _, _, data in icon_images(self.pe)}
        for other, path in self.others.items():
            theirs = {width: data for width, _, _, _, data in icon_images(pefile.PE(path))}
            for size in ICON_SIZES:
                with self.subTest(other=other, size=size):
                    self.assertNotEqual(own[size], theirs[size])


def main():
    parser = runner.argument_parser()
    parser.add_argument("program")
    parser.add_argument("image_list")
    parser.add_argument("--image-list-64")
    parser.add_argument("--link-maps")
    options = parser.parse_args()
    program, image_list = options.program, options.image_list
    folder = os.path.dirname(image_list)
    # A list of images that is not a build's own (signed copies, say) is read as it stands.
    if not os.path.exists(image_list):
        try:
            builds.require_built(folder, "Windows build")
        except unittest.SkipTest as reason:
            runner.skip_all(str(reason))
    images = builds.read_image_list(image_list)
    if program not in images:
        print("the Windows build in %s makes no %s" % (folder, program))
        return 1
    ProgramImage.program = program
    ProgramImage.path = images.pop(program)
    own = builds.read_image_list(options.link_maps) if options.link_maps else {}
    ProgramImage.map_path = own.get(program, ProgramImage.path) + ".map"
    ProgramImage.others = images
    list_64 = options.image_list_64
    if list_64 and builds.built(os.path.dirname(list_64)):
        images_64 = builds.read_image_list(list_64)
        if program not in images_64:
            print("the Windows build in %s makes no %s" % (os.path.dirname(list_64), program))
            return 1
        ProgramImage.path_64 = images_64[program]
    print("image under test:", ProgramImage.path, flush=True)
    runner.run([ProgramImage], options.patterns)


if __name__ == "__main__":
    sys.exit(main())
