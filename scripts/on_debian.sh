#!/usr/bin/env bash

# SPDX-FileCopyrightText: 2026 Quennet
#
# SPDX-License-Identifier: Apache-2.0

# Runs a command in a clone of this checkout inside a fresh, minimal root of a Debian release,
# as a newcomer on that release would run it:
#   scripts/on_debian.sh RELEASE COMMAND [ARG...]     e.g. scripts/on_debian.sh 13 ./test.sh
# RELEASE is 12 or 13. The root is made with mmdebstrap (--variant=minbase) from the
# package registry that this machine's apt sources name, the command's own setup installs the
# rest, and the root is removed at the end. The clone is of the committed HEAD; uncommitted
# changes stay outside. Needs root. Its status is the command's, or 1 when the root could not
# be made (a registry out of reach says so).
#   ON_DEBIAN_DIR   where the root is made (default /var/tmp/on_debian)
#   ON_DEBIAN_KEEP  1: keep the root afterwards, to look into it (its path is printed)
#   ON_DEBIAN_MMDEBSTRAP  a program that makes the root instead of mmdebstrap, called with the
#                   same arguments (a test's stand-in); no registry is then set up or checked
# Whatever is mounted under the root at the end is unmounted; while anything still is, the
# root is left in place with a message rather than removed through it.
set -euo pipefail
repo=$(cd "$(dirname "$0")/.." && pwd)
release=${1:-}
shift || true
case $release in
  12) suite=bookworm ;;
  13) suite=trixie ;;
  *) echo "usage: scripts/on_debian.sh 12|13 COMMAND [ARG...]" >&2; exit 2 ;;
esac
[[ $# -gt 0 ]] || { echo "usage: scripts/on_debian.sh 12|13 COMMAND [ARG...]" >&2; exit 2; }
[[ $(id -u) -eq 0 ]] || { echo "on_debian.sh: needs root (chroot, mounts)" >&2; exit 1; }
make_root=${ON_DEBIAN_MMDEBSTRAP:-}
[[ -n $make_root ]] || "$repo/scripts/setup.sh" roots

# Stopped with its whole process group (Ctrl-C, CI's end), the reader of its output may be
# gone first: a write to it then fails instead of ending the script before its cleanup. What
# it runs gets the default back.
trap '' PIPE
say() { echo "on_debian.sh: $*"; }
# One line per stage with its duration, in the form scripts/ci_steps.sh prints its steps.
timed() {
  local name=$1 start=$SECONDS status=0
  shift
  (trap - PIPE && exec "$@") || status=$?
  printf 'time: Debian %s: %s: %d s: %s\n' "$release" "$name" $((SECONDS - start)) \
    "$([[ $status -eq 0 ]] && echo passed || echo FAILED)"
  return "$status"
}

# The registry: the URIs of the machine's Debian sources, one-line (.list) or deb822
# (.sources), for the archive (a suite without a suffix) and its security updates.
mirrors=$(python3 - <<'PY'
import glob, re
archive = security = None
files = ["/etc/apt/sources.list"] + sorted(glob.glob("/etc/apt/sources.list.d/*.list")
                                           + glob.glob("/etc/apt/sources.list.d/*.sources"))
entries = []
for path in files:
    try:
        text = open(path).read()
    except OSError:
        continue
    if path.endswith(".sources"):
        for stanza in re.split(r"\n\s*\n", text):
            fields = dict((k.lower(), v.split()) for k, v in
                          re.findall(r"^([A-Za-z-]+):[ \t]*(.*)$", stanza, re.M))
            if "deb" in fields.get("types", []) and fields.get("enabled", ["yes"]) != ["no"]:
                entries += [(uri, suite) for uri in fields.get("uris", [])
                            for suite in fields.get("suites", [])]
    else:
        for line in text.splitlines():
            words = re.sub(r"\[[^]]*\]", "", line.split("#")[0]).split()
            if len(words) >= 3 and words[0] == "deb":
                entries.append((words[1], words[2]))
for uri, suite in entries:
    release = suite.split("-")[0]
    if release not in ("bullseye", "bookworm", "trixie", "forky", "sid", "stable",
                       "oldstable", "testing", "unstable"):
        continue
    if suite.endswith("-security") and not security:
        security = uri.rstrip("/")
    elif suite == release and not archive:
        archive = uri.rstrip("/")
print(archive or "", security or "")
PY
)
read -r archive security <<<"$mirrors"
if [[ -z $archive ]]; then
  echo "on_debian.sh: this machine's apt sources name no Debian archive to make the root from" >&2
  exit 1
fi
# Out of reach, the registry fails the run with that reason, before anything is made.
if [[ -z $make_root ]] && ! python3 -c 'import sys, urllib.request
urllib.request.urlopen(sys.argv[1], timeout=30).read(1)' "$archive/dists/$suite/InRelease" \
     2>/dev/null; then
  echo "on_debian.sh: Debian's package registry ($archive, from this machine's apt" \
       "sources) cannot be reached: no Debian $release root can be made" >&2
  exit 1
fi
sources=("deb $archive $suite main" "deb $archive $suite-updates main")
[[ -n $security ]] && sources+=("deb $security $suite-security main")

mkdir -p -- "${ON_DEBIAN_DIR:=/var/tmp/on_debian}"
# Canonical once, so that it compares equal to what the kernel reports for the root: the
# processes' roots and the mount points (no doubled or trailing slash, no relative part).
root=$(realpath -e -- "$(mktemp -d -- "$ON_DEBIAN_DIR/debian-$release.XXXXXX")")

# The process ids whose root is the root or a folder in it.
processes_in_root() {
  local dir link
  for dir in /proc/[0-9]*; do
    link=$(readlink "$dir/root" 2>/dev/null) || continue
    [[ $link == "$root" || $link == "$root"/* ]] && echo "${dir#/proc/}"
  done
}
# The mount points at or under the root, newest first, each ended by a NUL. The mount table
# writes a space, a tab, a newline and a backslash in a path as \040, \011, \012 and \134;
# as every backslash in it starts such an escape, decoding one kind after another is exact.
mounts_in_root() {
  local fields point
  local -a found=()
  while read -r -a fields; do
    point=${fields[4]}
    point=${point//\\040/ }
    point=${point//\\011/$'\t'}
    point=${point//\\012/$'\n'}
    point=${point//\\134/\\}
    [[ $point == "$root" || $point == "$root"/* ]] && found=("$point" "${found[@]}")
  done </proc/self/mountinfo
  ((${#found[@]} == 0)) || printf '%s\0' "${found[@]}"
}
# Runs every step whatever the one before it did (no -e here): a step that stopped it would
# leave /proc, /sys and /dev bound under the root, and the run's status is the command's.
cleanup() {
  local status=$?
  set +e
  trap '' INT TERM
  # What the command left running in the root (a Wine server, say) holds its mounts; one
  # that ends between the sweep and its kill fails that kill, which changes nothing.
  local round
  local -a pids points
  for ((round = 0; round < 50; round++)); do
    mapfile -t pids < <(processes_in_root)
    ((${#pids[@]})) || break
    kill -9 "${pids[@]}" 2>/dev/null
    sleep 0.1
  done
  # Newest first, so that a mount comes off before the one it sits on; one that hid another
  # shows it to the next round. What is still busy is at last detached lazily, which takes
  # it out of the tree at once.
  local point round
  for ((round = 0; round < 4; round++)); do
    mapfile -d '' -t points < <(mounts_in_root)
    ((${#points[@]})) || break
    for point in "${points[@]}"; do
      if ((round < 2)); then
        umount -R -- "$point" 2>/dev/null
      else
        umount -R -l -- "$point" 2>/dev/null
      fi
    done
  done
  mapfile -d '' -t points < <(mounts_in_root)
  if ((${#points[@]})); then
    # Removing it now would delete through these into what they show.
    echo "on_debian.sh: $root is left in place: still mounted under it:" >&2
    printf '  %q\n' "${points[@]}" >&2
  elif [[ ${ON_DEBIAN_KEEP:-0} == 1 ]]; then
    say "the root is kept in $root"
  elif ! rm -rf --one-file-system -- "$root"; then
    echo "on_debian.sh: $root could not be removed whole (see above)" >&2
  fi
  exit "$status"
}
trap cleanup EXIT
trap 'exit 130' INT TERM
# The root is a mount of its own, as / is on any machine: in it, a private mount namespace
# (unshare's, a test's) needs / to be a mount point. Private, what is mounted under it, from
# mmdebstrap on, stays out of the machine's other mount namespaces.
mount --bind --make-private "$root" "$root"

say "Debian $release ($suite) from $archive${security:+ and $security}, in $root"
if ! timed "make the root (mmdebstrap)" "${make_root:-mmdebstrap}" --quiet --variant=minbase \
       "$suite" "$root" "${sources[@]}"; then
  echo "on_debian.sh: mmdebstrap could not make the Debian $release root (see above)" >&2
  exit 1
fi
# As slaves, an unmount under the root never reaches the machine's own /proc, /sys or /dev.
for dir in proc sys dev; do
  mount --rbind --make-rslave "/$dir" "$root/$dir"
done
cp /etc/resolv.conf "$root/etc/resolv.conf"
# The machine's trust anchors, for node's registry client: where this network reaches the
# npm registry through a proxy of its own, only the machine's store vouches for what it shows.
ca_env=()
if [[ -r /etc/ssl/certs/ca-certificates.crt ]]; then
  cp /etc/ssl/certs/ca-certificates.crt "$root/etc/ssl-machine-ca-certificates.crt"
  ca_env=(NODE_EXTRA_CA_CERTS=/etc/ssl-machine-ca-certificates.crt)
fi
timed "clone the checkout" git clone --quiet "$repo" "$root/work/repo"
say "running in $root/work/repo: $*"
timed "$*" chroot "$root" /usr/bin/env -i HOME=/root LANG=C.UTF-8 TERM="${TERM:-dumb}" \
  PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin ${CI:+CI=$CI} "${ca_env[@]}" \
  bash -c 'cd /work/repo && exec "$@"' on_debian "$@"
