#!/usr/bin/env bash

# SPDX-FileCopyrightText: 2026 Quennet
#
# SPDX-License-Identifier: Apache-2.0

# The CI's steps on the release this runs on, each one timed: setup, ./test.sh (build and
# every test), the Windows images built with Unix Makefiles in place of Ninja, the native
# tests under the sanitizers, the fuzz targets for about a minute in all, valgrind over three
# fetches, and the static analysers. Every step runs, even after one has failed; the status
# is 1 when any failed. .ci/run runs this here and, through scripts/on_debian.sh, in a fresh
# root of the other Debian release.
set -uo pipefail
cd "$(dirname "$0")/.."
release="Debian $(. /etc/os-release && echo "${VERSION_ID:-$ID}")"

summary=()
failures=0
step() {
  local name=$1 start=$SECONDS status=0 line
  shift
  echo
  echo "=== $release: $name"
  "$@" || status=$?
  line=$(printf 'time: %s: %s: %d s: %s' "$release" "$name" $((SECONDS - start)) \
         "$([[ $status -eq 0 ]] && echo passed || echo FAILED)")
  echo "$line"
  summary+=("$line")
  [[ $status -eq 0 ]] || failures=$((failures + 1))
}

step "setup"                                         scripts/setup.sh
step "./test.sh"                                     ./test.sh
step "Windows images with Unix Makefiles"            scripts/makefiles_build.sh
step "AddressSanitizer + UndefinedBehaviorSanitizer" scripts/sanitizer_tests.sh asan
step "ThreadSanitizer"                               scripts/sanitizer_tests.sh tsan
step "libFuzzer targets"                             scripts/fuzz.sh 11
step "valgrind"                                      env PYTHONPATH=tests scripts/valgrind_fetch.py
step "clang-tidy and cppcheck"                       scripts/static_analysis.sh

echo
printf '%s\n' "${summary[@]}"
[[ $failures -eq 0 ]]
