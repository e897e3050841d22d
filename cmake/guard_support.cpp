// SPDX-FileCopyrightText: 2026 Quennet
//
// SPDX-License-Identifier: Apache-2.0

// Control Flow Guard support linked into every Windows image (cmake/control_flow_guard.cmake).
//
// Room for the completed guard function table: cmake/finish_load_config.py writes the
// table here after the link, with the runtime's functions that lld leaves out, and points
// the load configuration to it. Its first word says how many entries it holds.
//
// Where the mingw-w64 runtime lacks Control Flow Guard's part (before version 11, so
// MINGW_RUNTIME_HAS_GUARD_CF is not defined), also that part: the pointers through which the
// compiled code checks (32-bit) or makes (64-bit) each indirect call, and the load
// configuration that tells Windows where they and the linker's tables are. Windows 8.1
// Update 3 and later put their own check and dispatch in the pointers when they load the
// image; everywhere else the check does nothing and the dispatch only jumps. The pointers sit
// in section .00cfg, which lld merges into the read-only data; the loader makes them
// writable only while it fills them in.
//
// The load configuration follows IMAGE_LOAD_CONFIG_DIRECTORY32 and ...64 as Microsoft's PE
// format documents them, up to the long-jump table's count: lld's --guard-cf implies
// --guard-longjmp, and lld checks that the fields it knows name its tables. Every value the
// linker decides comes from a symbol it defines (__guard_fids_table and the others); the
// structure's own Size tells Windows which fields it holds.
//
// Written in assembler: the 64-bit structure has 32-bit fields (the guard flags) whose
// values are link-time symbols, which no C++ initializer can express; and plain sections
// are never dropped by the linker's garbage collection, though nothing refers to them.

#if defined(__x86_64__)
#define SYMBOL(name) #name
#define NATURAL "  .quad "  // ULONGLONG in the 64-bit structure, DWORD in the 32-bit one
#define ALIGN_NATURAL ".p2align 3\n"
#else
#define SYMBOL(name) "_" #name
#define NATURAL "  .long "
#define ALIGN_NATURAL ".p2align 2\n"
#endif

// Today's images need about 30 entries (32-bit) and 60 (64-bit); the script stops the build
// when the table outgrows the room.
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
    // The check takes the target in ecx (rcx) and returns; the dispatch jumps to the target
    // in rax. Their addresses are stored, so the table lists them (.gfids$y), as it does
    // every function whose address the image holds.
    ".text\n"
    ".p2align 4\n"
    "guard_check_nothing:\n"
    "  ret\n"
#if defined(__x86_64__)
    ".p2align 4\n"
    "guard_dispatch_unchecked:\n"
    "  jmp *%rax\n"
#endif

    ".section .00cfg,\"dr\"\n"
    ALIGN_NATURAL
    ".globl " SYMBOL(__guard_check_icall_fptr) "\n"
    SYMBOL(__guard_check_icall_fptr) ":\n"
    NATURAL "guard_check_nothing\n"
#if defined(__x86_64__)
    ".globl " SYMBOL(__guard_dispatch_icall_fptr) "\n"
    SYMBOL(__guard_dispatch_icall_fptr) ":\n"
    NATURAL "guard_dispatch_unchecked\n"
#endif
    ".section .gfids$y,\"dr\"\n"
    "  .symidx guard_check_nothing\n"
#if defined(__x86_64__)
    "  .symidx guard_dispatch_unchecked\n"
#endif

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
#if defined(__x86_64__)
    NATURAL "0                 # ProcessAffinityMask\n"
    "  .long 0                 # ProcessHeapFlags\n"
#else
    "  .long 0                 # ProcessHeapFlags\n"
    NATURAL "0                 # ProcessAffinityMask\n"
#endif
    "  .short 0, 0             # CSDVersion, DependentLoadFlags\n"
    NATURAL "0, 0              # EditList, SecurityCookie (the stack cookie is libssp's own)\n"
#if defined(__x86_64__)
    NATURAL "0, 0              # SEHandlerTable, SEHandlerCount: none on x64\n"
#else
    NATURAL "___safe_se_handler_table, ___safe_se_handler_count  # SEHandlerTable, ...Count\n"
#endif
    NATURAL SYMBOL(__guard_check_icall_fptr) "  # GuardCFCheckFunctionPointer\n"
#if defined(__x86_64__)
    NATURAL SYMBOL(__guard_dispatch_icall_fptr) "  # GuardCFDispatchFunctionPointer\n"
#else
    NATURAL "0                 # GuardCFDispatchFunctionPointer: none on x86\n"
#endif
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
