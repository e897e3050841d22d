// SPDX-FileCopyrightText: 2026 Quennet
//
// SPDX-License-Identifier: Apache-2.0

// Control Flow Guard support linked into every 32-bit Windows image
// (cmake/control_flow_guard.cmake).
//
// Room for the completed guard function table: cmake/finish_load_config.py writes the
// table here after the link, with the runtime's functions that lld leaves out, and points
// the load configuration to it. Its first word says how many entries it holds.
//
// Where the mingw-w64 runtime lacks Control Flow Guard's part (before version 11, so
// MINGW_RUNTIME_HAS_GUARD_CF is not defined), also that part: the pointer through which the
// compiled code checks each indirect call, and the load configuration that tells Windows
// where it and the linker's tables are. Windows 8.1 Update 3 and later put their own check
// in the pointer when they load the image; everywhere else the check does nothing. The
// pointer sits in section .00cfg, which lld merges into the read-only data; the loader makes
// it writable only while it fills it in.
//
// The load configuration follows IMAGE_LOAD_CONFIG_DIRECTORY32 as Microsoft's PE format
// documents it, up to the long-jump table's count: lld's --guard-cf implies
// --guard-longjmp, and lld checks that the fields it knows name its tables. Every value the
// linker decides comes from a symbol it defines (__guard_fids_table and the others); the
// structure's own Size tells Windows which fields it holds.
//
// Written in assembler: the fields' values are symbols that the linker defines, the counts
// and the flags among them numbers rather than addresses, which assembler takes as they
// are; and plain sections are never dropped by the linker's garbage collection, though
// nothing refers to them.
//
// SecurityCookie stays 0: the stack cookie that our code checks is libssp's
// __stack_chk_guard, which the program draws from the system's random source when it
// starts. The loader treats the variable that this field names as a cookie of the Microsoft
// compiler's kind: it replaces the default value there, and may refuse an image in which it
// finds any other.

#if !defined(__i386__)
#error "Control Flow Guard is for the 32-bit images only (cmake/control_flow_guard.cmake)"
#endif

#define SYMBOL(name) "_" #name
#define NATURAL "  .long "
#define ALIGN_NATURAL ".p2align 2\n"

// Today's images need about 30 entries; the script stops the build when the table outgrows
// the room.
#define GUARD_TABLE_ROOM "160"

asm(".section .rdata,\"dr\"\n"
    ".p2align 2\n"
    ".globl " SYMBOL(guard_function_table_room) "\n"
    SYMBOL(guard_function_table_room) ":\n"
    "  .long " GUARD_TABLE_ROOM "\n"
    "  .fill " GUARD_TABLE_ROOM ", 4, 0\n"
    ".text\n");

#if !defined(MINGW_RUNTIME_HAS_GUARD_CF)
asm(
    // The check takes the target in ecx and returns. Its address is stored, so the table
    // lists it (.gfids$y), as it does every function whose address the image holds.
    ".text\n"
    ".p2align 4\n"
    "guard_check_nothing:\n"
    "  ret\n"

    ".section .00cfg,\"dr\"\n"
    ALIGN_NATURAL
    ".globl " SYMBOL(__guard_check_icall_fptr) "\n"
    SYMBOL(__guard_check_icall_fptr) ":\n"
    NATURAL "guard_check_nothing\n"
    ".section .gfids$y,\"dr\"\n"
    "  .symidx guard_check_nothing\n"

    ".section .rdata,\"dr\"\n"
    ALIGN_NATURAL
    ".globl " SYMBOL(_load_config_used) "\n"
    SYMBOL(_load_config_used) ":\n"
    "  .long load_config_end - " SYMBOL(_load_config_used) "  # Size\n"
    "  .long 0                 # TimeDateStamp\n"
    "  .short 0, 0             # MajorVersion, MinorVersion\n"
    "  .long 0, 0, 0           # GlobalFlagsClear, GlobalFlagsSet, CriticalSectionDefaultTimeout\n"
    NATURAL "0, 0              # DeCommitFreeBlockThreshold, DeCommitTotalFreeThreshold\n"
    NATURAL "0, 0, 0           # LockPrefixTable, MaximumAllocationSize, VirtualMemoryThreshold\n"
    "  .long 0                 # ProcessHeapFlags\n"
    NATURAL "0                 # ProcessAffinityMask\n"
    "  .short 0, 0             # CSDVersion, DependentLoadFlags\n"
    NATURAL "0, 0              # EditList, SecurityCookie (the stack cookie is libssp's own)\n"
    NATURAL "___safe_se_handler_table, ___safe_se_handler_count  # SEHandlerTable, ...Count\n"
    NATURAL SYMBOL(__guard_check_icall_fptr) "  # GuardCFCheckFunctionPointer\n"
    NATURAL "0                 # GuardCFDispatchFunctionPointer: none on x86\n"
    NATURAL SYMBOL(__guard_fids_table) ", " SYMBOL(__guard_fids_count)
            "  # GuardCFFunctionTable, GuardCFFunctionCount\n"
    "  .long " SYMBOL(__guard_flags) "  # GuardFlags\n"
    "  .short 0, 0             # CodeIntegrity: Flags, Catalog\n"
    "  .long 0, 0              # CodeIntegrity: CatalogOffset, Reserved\n"
    NATURAL SYMBOL(__guard_iat_table) ", " SYMBOL(__guard_iat_count)
            "  # GuardAddressTakenIatEntryTable, ...Count\n"
    NATURAL SYMBOL(__guard_longjmp_table) ", " SYMBOL(__guard_longjmp_count)
            "  # GuardLongJumpTargetTable, ...Count\n"
    "load_config_end:\n"
    ".text\n");
#endif
