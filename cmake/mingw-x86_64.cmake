# SPDX-FileCopyrightText: 2026 Quennet
#
# SPDX-License-Identifier: Apache-2.0

# 64-bit Windows images, for running the tests under a 64-bit-only Wine: clang and lld for
# mingw-w64 (cmake/mingw-clang.cmake).
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(MINGW_TARGET x86_64-w64-mingw32)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-clang.cmake)
