#!/usr/bin/env bash

# SPDX-FileCopyrightText: 2026 Quennet
#
# SPDX-License-Identifier: Apache-2.0

# Sets up and builds, starts a legacy TLS demo server on 127.0.0.1 with a fresh certificate,
# fetches its certificate with TarnwickCli and shows it decoded.
set -euo pipefail
cd "$(dirname "$0")"
scripts/setup.sh demo
cmake --preset native >/dev/null
cmake --build --preset native --target TarnwickCli >/dev/null
cmake --preset windows >/dev/null
cmake --build --preset windows >/dev/null

work=$(mktemp -d)
server=
# The demo's own outcome is the script's status; the stopped server's is not.
cleanup() {
  local status=$?
  if [[ -n $server ]]; then
    kill "$server" 2>/dev/null || true
    wait "$server" 2>/dev/null || true
  fi
  rm -rf "$work"
  exit "$status"
}
trap cleanup EXIT

# The demo server comes from the test library (tests/support): a fresh certificate and
# gnutls-serv with the legacy priority on a free loopback port; it prints the port once the
# server accepts, and stops the server when it is stopped itself.
coproc SERVER { PYTHONPATH=tests exec python3 -m support.tls_peers serve-legacy "$work" \
                  "/CN=demo.localhost/O=Quennet demo"; }
server=$SERVER_PID
if ! read -r port <&"${SERVER[0]}"; then
  echo "Demo failed: the demo server did not start (its log below)." >&2
  cat "$work/gnutls.log" >&2 2>/dev/null || true
  exit 1
fi

build/native/cert_fetch/TarnwickCli 127.0.0.1 "$port" "$work/server.der"
# The fetcher tells its outcome only in text; the file is the demo's proof.
if [[ ! -f $work/server.der ]]; then
  echo "Demo failed: no certificate was saved (server log below)." >&2
  cat "$work/gnutls.log" >&2
  exit 1
fi
echo
echo "Saved certificate, decoded:"
openssl x509 -inform der -in "$work/server.der" -noout -subject -issuer -dates -fingerprint -sha256
echo "Windows images: build/windows/cert_fetch/TarnwickCli.exe build/windows/ipv6_switch/BrellowCli.exe"
