# SPDX-FileCopyrightText: 2026 Quennet
#
# SPDX-License-Identifier: Apache-2.0

# Control Flow Guard for the Windows images, with clang and lld (cmake/mingw-clang.cmake).
# All our code checks each indirect call against the image's table of valid targets. The
# linker writes that table from what the compiler marks in our objects and what it finds
# in the runtime's; cmake/finish_load_config.py completes it after the link.
add_compile_options(-mguard=cf)
add_link_options(-Wl,--guard-cf)

# The checks call through __guard_check_icall_fptr (64-bit: __guard_dispatch_icall_fptr),
# and Windows finds the table through the load configuration, _load_config_used. The
# mingw-w64 runtime has both from version 11 (Debian 13); where it lacks them (version 10,
# Debian 12), cmake/guard_support.cpp gives its own. Without a load configuration lld
# only warns, so the check makes warnings fatal.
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

# Each link writes its map beside the image (<image>.map, lld's format: address, size,
# alignment, then the output section, the input section as object:(section), or the symbol,
# one a line). Then cmake/finish_load_config.py completes the guard function table with
# what the runtime's objects take the address of, and sets the 32-bit images' load
# configuration entry to the 64 bytes that Windows XP reads. The step is a command of the
# target's own, run after each of its links, so that every generator runs it the same way;
# a change to the script links the image again.
#   finish_after_link(target), for each executable (add_program in CMakeLists.txt)
find_program(PYTHON3 NAMES python3 PATHS /usr/bin NO_DEFAULT_PATH REQUIRED)
set(FINISH_LOAD_CONFIG ${CMAKE_CURRENT_LIST_DIR}/finish_load_config.py)
function(finish_after_link target)
  target_link_options(${target} PRIVATE "-Wl,-Map=$<TARGET_FILE:${target}>.map")
  set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS ${FINISH_LOAD_CONFIG})
  add_custom_command(TARGET ${target} POST_BUILD
    COMMAND ${PYTHON3} ${FINISH_LOAD_CONFIG} $<TARGET_FILE:${target}> $<TARGET_FILE:${target}>.map
    VERBATIM)
  set_property(TARGET ${target} PROPERTY FINISHED_AFTER_LINK TRUE)
endfunction()

# Fails the configure on an executable under folder that did not go through
# finish_after_link.
function(check_finished_after_link folder)
  get_property(targets DIRECTORY ${folder} PROPERTY BUILDSYSTEM_TARGETS)
  foreach(target IN LISTS targets)
    get_target_property(type ${target} TYPE)
    get_target_property(finished ${target} FINISHED_AFTER_LINK)
    if(type STREQUAL "EXECUTABLE" AND NOT finished)
      message(FATAL_ERROR "${target} is a Windows image made without add_program: its guard "
                          "table would miss the post-link step")
    endif()
  endforeach()
  get_property(folders DIRECTORY ${folder} PROPERTY SUBDIRECTORIES)
  foreach(subfolder IN LISTS folders)
    check_finished_after_link(${subfolder})
  endforeach()
endfunction()
