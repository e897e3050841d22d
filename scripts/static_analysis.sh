#!/usr/bin/env bash

# SPDX-FileCopyrightText: 2026 Quennet
#
# SPDX-License-Identifier: Apache-2.0

# clang-tidy (checks in .clang-tidy) and cppcheck (turned-off findings in
# scripts/cppcheck_suppressions.txt) over the compilation databases: the native build, the
# fuzz targets, and for cppcheck also the Windows build, whose platform sources clang-tidy
# cannot compile without the MinGW C++ headers' search path. Any finding fails the run, and so
# does an analyser that fails to run; its own messages stay in the log.
set -euo pipefail
cd "$(dirname "$0")/.."

for preset in native fuzz windows; do
  cmake --preset "$preset" >/dev/null  # writes build/<preset>/compile_commands.json
done

# Each source once, though some are compiled into two libraries; the fuzz database adds
# only the fuzz targets.
sources() {
  python3 - "$@" <<'PY'
import json, sys
database, pattern = sys.argv[1], sys.argv[2]
import re
print("\n".join(sorted({e["file"] for e in json.load(open(database))
                        if re.search(pattern, e["file"]) and e["file"].endswith(".cpp")})))
PY
}

# clang-tidy over the files it is given. On a clean run its standard error holds only its
# count of the warnings that it found outside the project and did not show ("N warnings
# generated.") and, in Debian 13's, the file it is at ("[2/3] Processing file F.");
# anything else there (a database it could not load, a file it could not compile) is shown
# and fails the run.
tidy() {
  local errors status=0
  errors=$(mktemp)
  clang-tidy "$@" 2>"$errors" || status=$?
  if grep -v -E '^([0-9]+ warnings? generated\.|\[[0-9]+/[0-9]+\] Processing file .*)$' \
       "$errors" >&2; then
    [[ $status -ne 0 ]] || status=1
  fi
  rm -f "$errors"
  return "$status"
}
export -f tidy

status=0
failed() { echo "!! $* failed" >&2; status=1; }
echo "== clang-tidy"
sources build/native/compile_commands.json . |
  xargs -P 2 -n 3 bash -c 'tidy "$@"' tidy -p build/native --quiet || failed "clang-tidy (native)"
sources build/fuzz/compile_commands.json '_fuzz\.cpp$' |
  xargs -P 2 -n 3 bash -c 'tidy "$@"' tidy -p build/fuzz --quiet || failed "clang-tidy (fuzz)"

echo "== cppcheck"
mkdir -p build/cppcheck/native build/cppcheck/fuzz build/cppcheck/windows
common=(--enable=warning,style,performance,portability --std=c++17 --inline-suppr -j 2 --quiet
        --suppressions-list=scripts/cppcheck_suppressions.txt --error-exitcode=1
        --template='{file}:{line}: {severity} [{id}] {message}')
# cppcheck 2.11 and later (Debian 13's) stop following a function's branches past a limit
# unless told to follow them all, and fail the run to say so.
if cppcheck --help | grep -q -- --check-level; then
  common+=(--check-level=exhaustive)
fi
cppcheck "${common[@]}" --project=build/native/compile_commands.json --library=googletest \
  --library=posix --cppcheck-build-dir=build/cppcheck/native || failed "cppcheck (native)"
cppcheck "${common[@]}" --project=build/fuzz/compile_commands.json --library=posix \
  --file-filter='*_fuzz.cpp' --cppcheck-build-dir=build/cppcheck/fuzz || failed "cppcheck (fuzz)"
cppcheck "${common[@]}" --project=build/windows/compile_commands.json --library=windows \
  --cppcheck-build-dir=build/cppcheck/windows || failed "cppcheck (windows)"

[[ $status -eq 0 ]] && echo "no findings"
exit $status
