#!/usr/bin/env bash

# SPDX-FileCopyrightText: 2026 Quennet
#
# SPDX-License-Identifier: Apache-2.0

# The 32-bit Windows images and the release as a configure without a preset makes them, with
# CMake's default generator (Unix Makefiles) in place of the presets' Ninja: built twice, in
# two folders of different names and depths under build/makefiles/, and compared byte for
# byte, images, notices and archive; the images then pass the image test. The two generators
# order the objects on the link line differently, so these images are not those of the Ninja
# build; each generator on its own rebuilds the same bytes.
set -euo pipefail
cd "$(dirname "$0")/.."
root=build/makefiles
rm -rf "$root"
# A releaser's signing settings would make each archive differ by its signing time.
unset "${!QUENNET_SIGN_@}"

made() {
  local build=$1 log
  log=$root/$(basename "$1").log
  if ! { cmake -S . -B "$build" -G "Unix Makefiles" \
           -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-i686.cmake &&
         cmake --build "$build" --parallel 2 --target all release; } >"$log" 2>&1; then
    echo "The Makefiles build in $build failed:" >&2
    tail -n 40 "$log" >&2
    return 1
  fi
  (cd "$build" && find . -path ./CMakeFiles -prune -o \( -name '*.exe' -o -name '*.zip' \
     -o -name THIRD-PARTY-NOTICES.txt \) -print0 | sort -z | xargs -0 sha256sum)
}

mkdir -p "$root"
first=$(made "$root/first")
second=$(made "$root/again/second")
echo "$first"
if [[ $first != "$second" ]]; then
  echo "The second Makefiles build differs from the first:" >&2
  diff <(echo "$first") <(echo "$second") >&2
  exit 1
fi
grep -q 'TarnwickCli.exe$' <<<"$first" && grep -q 'BrellowCli.exe$' <<<"$first" &&
  grep -q '\.zip$' <<<"$first" ||
  { echo "The Makefiles build made no images or archive" >&2; exit 1; }
# The image test reads each image against its link map: a build that skipped the post-link
# step leaves the guard table short of the runtime's functions.
for program in TarnwickCli BrellowCli; do
  if ! PYTHONPATH=tests /usr/bin/python3 tests/image_test.py "$program" \
         "$root/first/program_images.txt" >"$root/image_$program.log" 2>&1; then
    echo "The Makefiles build's $program fails the image test:" >&2
    cat "$root/image_$program.log" >&2
    exit 1
  fi
done
echo "Unix Makefiles: $(wc -l <<<"$first") files, the same bytes in both builds, images checked"
