#!/usr/bin/env bash
# Installs what building and testing need on Debian 12: as root it runs apt-get itself,
# otherwise it prints the line to run.
#   scripts/setup.sh        everything the tests need
#   scripts/setup.sh demo   only what building and the demo need
#   scripts/setup.sh bench  what building and the benchmark need
set -euo pipefail

# The native build also makes the tests' small-record TLS server, on BearSSL. The Windows
# images are compiled by clang and linked by lld, with the runtime libraries of GCC's
# mingw-w64 packages.
demo=(cmake ninja-build g++ libgtest-dev libbearssl-dev python3
      g++-mingw-w64-i686 g++-mingw-w64-x86-64 binutils-mingw-w64-i686 clang-19 lld-19
      gnutls-bin openssl)
# The tests also run the images under Wine, read them with pefile, fetch from real services
# on loopback, and run the sanitizers, fuzzers and analysers; they check the native build's
# hardening, sign a release with a throwaway certificate, lint the licence headers (reuse),
# read a link map of lld's, and validate the bill of materials with node.
tests=(python3-pefile wine wine64 wine32:i386 zip
       valgrind clang libclang-rt-14-dev clang-tidy cppcheck time
       slapd ldap-utils exim4-daemon-heavy nginx-light
       lighttpd lighttpd-mod-mbedtls lighttpd-mod-nss lighttpd-mod-gnutls libnss3-tools
       devscripts osslsigncode reuse nodejs)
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
# The benchmark sets the fetcher beside the scanners administrators use; no test needs them.
bench=(testssl.sh nmap sslscan time)

packages=("${demo[@]}")
case ${1:-} in
  demo) ;;
  bench) packages+=("${bench[@]}") ;;
  *) packages+=("${tests[@]}")
     # Debian's nodejs comes without npm; a nodejs that brings its own conflicts with it.
     command -v npm >/dev/null || packages+=(npm) ;;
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
