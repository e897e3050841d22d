#!/usr/bin/env bash

# SPDX-FileCopyrightText: 2026 Quennet
#
# SPDX-License-Identifier: Apache-2.0

# Sets up, builds and runs every test.
set -euo pipefail
cd "$(dirname "$0")"
scripts/setup.sh
scripts/build.sh
# The test presets choose tests by their kind (LABELS): a test without one would drop out of
# the sanitizer runs unnoticed.
unlabelled=$(ctest --preset native -N -LE . | grep 'Test *#' || true)
if [[ -n $unlabelled ]]; then
  printf 'Tests without LABELS (see cmake/python_tests.cmake):\n%s\n' "$unlabelled" >&2
  exit 1
fi
ctest --preset native -j2 "$@"
