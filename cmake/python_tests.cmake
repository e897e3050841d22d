# SPDX-FileCopyrightText: 2026 Quennet
#
# SPDX-License-Identifier: Apache-2.0

# The Python tests of the native build. Each one declares its kind as a label, which the test
# presets select by: unit (the gtest executables), native (the native program), wine (a
# Windows image under Wine), image (the Windows images' files), service (Debian's TLS
# services), scripts (the project's own scripts, on stand-ins). Each one finds the test
# library (tests/support) on PYTHONPATH, and a script that has nothing to test here (no
# Windows build beside a native-only one) exits with 77 after saying why, which CTest shows
# as skipped.
find_program(PYTHON3 NAMES python3 PATHS /usr/bin NO_DEFAULT_PATH REQUIRED)
set(PYTHON_TEST_SKIPPED 77)

# add_python_test(NAME LABELS label... [TIMEOUT seconds] ARGS script-or--m args...)
function(add_python_test name)
  cmake_parse_arguments(PARSE_ARGV 1 TEST "" "TIMEOUT" "LABELS;ARGS")
  if(NOT TEST_LABELS OR NOT TEST_ARGS)
    message(FATAL_ERROR "add_python_test(${name}): LABELS and ARGS are required")
  endif()
  if(NOT TEST_TIMEOUT)
    set(TEST_TIMEOUT 600)
  endif()
  add_test(NAME ${name} COMMAND ${PYTHON3} ${TEST_ARGS})
  set_tests_properties(${name} PROPERTIES
    LABELS "${TEST_LABELS}"
    TIMEOUT ${TEST_TIMEOUT}
    SKIP_RETURN_CODE ${PYTHON_TEST_SKIPPED}
    ENVIRONMENT "PYTHONPATH=${PROJECT_SOURCE_DIR}/tests")
endfunction()
