# SPDX-FileCopyrightText: 2026 Quennet
#
# SPDX-License-Identifier: Apache-2.0

# 32-bit Windows images: clang and lld for mingw-w64 (cmake/mingw-clang.cmake), for the
# processor that GCC's i686 mingw-w64 packages build the runtime libraries for: the Pentium
# Pro's instruction set, without MMX or SSE, as the images had when GCC built them.
set(CMAKE_SYSTEM_PROCESSOR i686)
set(MINGW_TARGET i686-w64-mingw32)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-clang.cmake)
set(CMAKE_C_FLAGS_INIT "-march=i686")
set(CMAKE_CXX_FLAGS_INIT "-march=i686")
