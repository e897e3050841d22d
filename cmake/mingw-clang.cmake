# SPDX-FileCopyrightText: 2026 Quennet
#
# SPDX-License-Identifier: Apache-2.0

# Shared by both Windows toolchains: clang and lld, the newest clang-N of at least version 19
# on the PATH (Debian packages it as clang-N, lld-N), for the mingw-w64 target that the
# including toolchain names in MINGW_TARGET. clang's mingw driver links the runtime of GCC's
# mingw-w64 packages (start files, libgcc, libssp, libstdc++) and the mingw-w64 libraries.
# Version 19 is the first that Debian 12 and 13 both package and that builds Control Flow
# Guard for this target.
set(MINGW_CLANG_MINIMUM 19)

set(newest 0)
string(REPLACE ":" ";" path_dirs "$ENV{PATH}")
foreach(dir IN LISTS path_dirs)
  file(GLOB found LIST_DIRECTORIES false "${dir}/clang-[0-9]*")
  foreach(candidate IN LISTS found)
    get_filename_component(name "${candidate}" NAME)
    if(name MATCHES "^clang-([0-9]+)$" AND CMAKE_MATCH_1 GREATER newest
       AND EXISTS "${dir}/clang++-${CMAKE_MATCH_1}")
      set(newest ${CMAKE_MATCH_1})
      set(newest_dir "${dir}")
    endif()
  endforeach()
endforeach()
if(newest LESS MINGW_CLANG_MINIMUM)
  message(FATAL_ERROR "No clang-N with N >= ${MINGW_CLANG_MINIMUM} on the PATH: "
                      "install clang-${MINGW_CLANG_MINIMUM} and lld-${MINGW_CLANG_MINIMUM}")
endif()

set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_C_COMPILER "${newest_dir}/clang-${newest}")
set(CMAKE_CXX_COMPILER "${newest_dir}/clang++-${newest}")
set(CMAKE_C_COMPILER_TARGET ${MINGW_TARGET})
set(CMAKE_CXX_COMPILER_TARGET ${MINGW_TARGET})
# clang runs the lld of its own version, which lld-N installs beside it.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-fuse-ld=lld")
set(CMAKE_RC_COMPILER ${MINGW_TARGET}-windres)
set(CMAKE_FIND_ROOT_PATH /usr/${MINGW_TARGET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
