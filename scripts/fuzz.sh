#!/usr/bin/env bash

# SPDX-FileCopyrightText: 2026 Quennet
#
# SPDX-License-Identifier: Apache-2.0

# Builds the libFuzzer targets (preset fuzz, the default clang) and runs each one for a
# bounded time:
#   scripts/fuzz.sh [seconds per target] [target...]
# New inputs go to build/fuzz/corpus/<target>, crashes to build/fuzz/artifacts/; the seed
# corpora in the repository are only read. A target that the build did not make fails the
# run, as a finding does.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-12}
shift || true
targets=("$@")
if [[ ${#targets[@]} -eq 0 ]]; then
  targets=(response_parser certificate_receive port_text dotted_ipv4 registry_value)
fi

cmake --preset fuzz >/dev/null
cmake --build --preset fuzz

mkdir -p build/fuzz/artifacts build/fuzz/logs
failed=()
missing=()
for target in "${targets[@]}"; do
  binary=build/fuzz/${target}_fuzz
  if [[ ! -x $binary ]]; then
    echo "== $target: NOT BUILT: the preset fuzz made no $binary (see fuzz/CMakeLists.txt)" >&2
    missing+=("$target")
    continue
  fi
  mkdir -p "build/fuzz/corpus/$target"
  log=build/fuzz/logs/$target.log
  # An answer is at most 9999 bytes, plus the two-receive target's header.
  if "$binary" -max_total_time="$seconds" -max_len=12000 -timeout=10 \
       -artifact_prefix="build/fuzz/artifacts/$target-" \
       "build/fuzz/corpus/$target" "fuzz/corpus/$target" >"$log" 2>&1; then
    echo "== $target: $(grep -m1 -o 'Done [0-9]* runs in [0-9]* second(s)' "$log"), no finding"
  else
    echo "== $target: FAILED, see $log and build/fuzz/artifacts/" >&2
    tail -n 40 "$log" >&2
    failed+=("$target")
  fi
done
status=0
[[ ${#missing[@]} -eq 0 ]] || { echo "Fuzz targets not built: ${missing[*]}" >&2; status=1; }
[[ ${#failed[@]} -eq 0 ]] || { echo "Fuzz targets with findings: ${failed[*]}" >&2; status=1; }
exit $status
