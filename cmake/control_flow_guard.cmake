# SPDX-FileCopyrightText: 2026 Quennet
#
# SPDX-License-Identifier: Apache-2.0

# Control Flow Guard for the 32-bit Windows images, with clang and lld
# (cmake/mingw-clang.cmake). All our code checks each indirect call against the image's
# table of valid targets. The linker writes that table from what the compiler marks in our
# objects and what it finds in the runtime's; cmake/finish_load_config.py completes it
# after the link, from the code addresses that the image's base relocations show. A 64-bit
# image's runtime code forms such addresses relative to the instruction pointer, without a
# relocation, so its table could not be completed: an image that says GUARD_CF over a table
# known to lack functions that the runtime hands to msvcrt would be ended by Windows.
if(NOT CMAKE_SIZEOF_VOID_P EQUAL 4)
  message(FATAL_ERROR "Control Flow Guard is for the 32-bit images only")
endif()
add_compile_options(-mguard=cf)
add_link_options(-Wl,--guard-cf)

# The checks call through __guard_check_icall_fptr, and Windows finds the table through the
# load configuration, _load_config_used. The mingw-w64 runtime has both from version 11
# (Debian 13); where it lacks them (version 10, Debian 12), cmake/guard_support.cpp
# gives its own. Without a load configuration lld only warns, so the check makes warnings
# fatal.
include(CheckCXXSourceCompiles)
set(CMAKE_REQUIRED_FLAGS -mguard=cf)
set(CMAKE_REQUIRED_LINK_OPTIONS -Wl,--guard-cf -Wl,--fatal-warnings)
check_cxx_source_compiles([[
int (*volatile target)(int);
int main(int count, char**) { return target(count); }
]] MINGW_RUNTIME_HAS_GUARD_CF)
unset(CMAKE_REQUIRED_FLAGS)
unset(CMAKE_REQUIRED_LINK_OPTIONS)

# Every executable made from here on links the support: the room for the completed table,
# and what the runtime lacks.
add_library(guard_support OBJECT ${CMAKE_CURRENT_LIST_DIR}/guard_support.cpp)
if(MINGW_RUNTIME_HAS_GUARD_CF)
  target_compile_definitions(guard_support PRIVATE MINGW_RUNTIME_HAS_GUARD_CF)
endif()
link_libraries(guard_support)

# After each link, cmake/finish_load_config.py completes the guard function table with what
# the runtime's objects take the address of, read from the image's link map, and sets the
# load configuration entry to the 64 bytes that Windows XP reads. The step is a command of
# the image's own, run after each of its links, so that every generator runs it the same
# way; a change to the script links the image again.
#   finish_after_link(target), for each executable (add_program in CMakeLists.txt)
find_program(PYTHON3 NAMES python3 PATHS /usr/bin NO_DEFAULT_PATH REQUIRED)
set(FINISH_LOAD_CONFIG ${CMAKE_CURRENT_LIST_DIR}/finish_load_config.py)
function(finish_after_link target)
  set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS ${FINISH_LOAD_CONFIG})
  add_custom_command(TARGET ${target} POST_BUILD
    COMMAND ${PYTHON3} ${FINISH_LOAD_CONFIG} $<TARGET_FILE:${target}> $<TARGET_FILE:${target}>.map
    VERBATIM)
endfunction()
