#!/usr/bin/env bash

# SPDX-FileCopyrightText: 2026 Quennet
#
# SPDX-License-Identifier: Apache-2.0

# Installs what building and testing need on Debian 12 (bookworm) and Debian 13 (trixie): as
# root it runs apt-get itself, otherwise it prints the line to run. On any other system it
# installs nothing and names the packages to install by hand.
#   scripts/setup.sh        everything the tests need
#   scripts/setup.sh demo   only what building and the demo need
#   scripts/setup.sh bench  what building and the benchmark need
#   scripts/setup.sh roots  what scripts/on_debian.sh needs to make a root of a release
set -euo pipefail

# The native build also makes the tests' small-record TLS server, on BearSSL. The Windows
# images are compiled by clang and linked by lld, with the runtime libraries of GCC's
# mingw-w64 packages.
demo=(cmake ninja-build g++ libgtest-dev libbearssl-dev python3
      g++-mingw-w64-i686 g++-mingw-w64-x86-64 binutils-mingw-w64-i686
      gnutls-bin openssl clang-19 lld-19)
# The tests also run the images under Wine, read them with pefile, fetch from real services
# on loopback, and run the sanitizers, fuzzers and analysers; they check the native build's
# hardening, sign a release with a throwaway certificate, lint the licence headers (reuse),
# and validate the bill of materials with node; the rebuild test copies the files that git
# knows and unpacks the release with unzip. The fuzz targets and clang-tidy use the
# release's default clang; libclang-rt-dev is its compiler-rt (sanitizer runtimes and
# libFuzzer), whatever its version.
tests=(python3-pefile wine wine64 wine32:i386 zip git
       valgrind clang libclang-rt-dev clang-tidy cppcheck time
       slapd ldap-utils exim4-daemon-heavy nginx-light
       lighttpd lighttpd-mod-mbedtls lighttpd-mod-nss lighttpd-mod-gnutls libnss3-tools
       devscripts osslsigncode unzip reuse nodejs)
# The bill of materials is validated by the CycloneDX project's own library and the schemas
# it ships, from the npm registry, into build/tools (never into the repository). 7.1 is the
# last release that runs on Debian 12's node 18.
bom_validator=(@cyclonedx/cyclonedx-library@7.1.0 ajv@8.17.1 ajv-formats@3.0.1
               ajv-formats-draft2019@1.6.1)
tools_dir=$(cd "$(dirname "$0")/.." && pwd)/build/tools

install_bom_validator() {
  local installed=$tools_dir/node_modules/@cyclonedx/cyclonedx-library/package.json
  if [[ -f $installed ]] && grep -q '"version": "7.1.0"' "$installed"; then
    return 0
  fi
  mkdir -p "$tools_dir"
  npm install --prefix "$tools_dir" --no-audit --no-fund --omit=optional --loglevel=error \
      "${bom_validator[@]}" >/dev/null
}
# The benchmark sets the fetcher beside the scanners administrators use and draws its chart
# with matplotlib; no test needs them.
bench=(testssl.sh nmap sslscan time python3-matplotlib)

# scripts/on_debian.sh makes a root of another release with mmdebstrap.
roots=(mmdebstrap)

case ${1:-} in
  demo) packages=("${demo[@]}") ;;
  bench) packages=("${demo[@]}" "${bench[@]}") ;;
  roots) packages=("${roots[@]}") ;;
  "") packages=("${demo[@]}" "${tests[@]}")
     # Debian's nodejs comes without npm; a nodejs that brings its own conflicts with it.
     command -v npm >/dev/null || packages+=(npm) ;;
  *) echo "usage: scripts/setup.sh [demo|bench|roots]" >&2; exit 2 ;;
esac

# Both releases name every package above alike (README, "Debian 12 and Debian 13" says what
# differs: the versions). Elsewhere the names may not hold, so nothing is installed.
system=$( (. /etc/os-release && echo "${ID:-}:${VERSION_ID:-}:${PRETTY_NAME:-}") 2>/dev/null ||
          echo "::no /etc/os-release")
case $system in
  debian:12:*|debian:13:*) ;;
  *)
    {
      echo "scripts/setup.sh knows Debian 12 (bookworm) and Debian 13 (trixie); this system is"
      echo "${system#*:*:}, so it installed nothing. Install by hand what your system calls:"
      echo "  ${packages[*]}" | fold -s -w 92 | sed '2,$s/^/  /'
      if [[ " ${packages[*]} " == *":i386 "* ]]; then
        echo "(wine32:i386 is the 32-bit Wine, after dpkg --add-architecture i386.)"
      fi
    } >&2
    exit 1 ;;
esac

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
need_i386=0
[[ " ${missing[*]} " == *":i386 "* ]] && ! dpkg --print-foreign-architectures | grep -qx i386 && need_i386=1

if [[ ${#missing[@]} -eq 0 ]]; then
  [[ ${1:-} == "" ]] && install_bom_validator
  exit 0
fi
if [[ $(id -u) -ne 0 ]]; then
  echo "Missing packages. Run as root:" >&2
  arch=""
  [[ $need_i386 -eq 1 ]] && arch="dpkg --add-architecture i386 && "
  echo "  ${arch}apt-get update && apt-get install -y ${missing[*]}" >&2
  exit 1
fi
[[ $need_i386 -eq 1 ]] && dpkg --add-architecture i386
# The servers among the packages are started by the tests on loopback, each on its own
# port; none of them is to start as a system service when it is installed.
policy=/usr/sbin/policy-rc.d
own_policy=0
if [[ ! -e $policy ]]; then
  printf '#!/bin/sh\nexit 101\n' >"$policy" && chmod +x "$policy" && own_policy=1
fi
trap '[[ $own_policy -eq 1 ]] && rm -f "$policy"' EXIT
apt-get update -qq
DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
[[ ${1:-} == "" ]] && install_bom_validator
exit 0
