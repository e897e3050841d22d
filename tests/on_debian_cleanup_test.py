# SPDX-FileCopyrightText: 2026 Quennet
#
# SPDX-License-Identifier: Apache-2.0

"""The end of scripts/on_debian.sh, with a stand-in for mmdebstrap that binds a folder of
data under the root it makes:

    on_debian_cleanup_test.py PATH-OF-on_debian.sh [-k PATTERN]...

Each case runs the script in a mount and process namespace of its own, so that whatever it
leaves mounted or running ends with the case. Whatever the script's end did, the bound
folder still holds its data, nothing stays mounted under the root, and the status is the
command's (1 when the root could not be made). Needs root and mounts; skipped without."""

import os
import re
import shutil
import subprocess
import tempfile
import textwrap
import unittest

from support import runner

DATA = "what the bound folder holds\n"

# Makes the root as ROOT_KIND says: "fails" binds the data and fails, as an mmdebstrap that
# fails after mounting would; "runs" makes a root that chroot can run a command in, from the
# machine's own /usr bound read-only, with the data bound at /srv/data.
STAND_IN_MMDEBSTRAP = r"""#!/bin/bash
set -eu
root=$4
[[ -d $root ]]
mkdir -p "$root/srv/data"
mount --bind "$STAND_IN_DATA" "$root/srv/data"
[[ $ROOT_KIND == runs ]] || exit 1
mkdir -p "$root/usr" "$root/etc" "$root/proc" "$root/sys" "$root/dev" "$root/work"
for dir in bin sbin lib lib32 lib64 libx32; do
  if [[ -L /$dir ]]; then
    cp -P "/$dir" "$root/$dir"
  elif [[ -d /$dir ]]; then
    mkdir "$root/$dir" && mount --bind -o ro "/$dir" "$root/$dir"
  fi
done
mount --bind -o ro /usr "$root/usr"
# A cleanup that deletes through its binds must not reach the machine's files.
for point in "$root"/*; do
  if mountpoint -q "$point" && [[ ! $point =~ /(proc|sys|dev)$ ]]; then
    [[ $(findmnt -n -o VFS-OPTIONS --mountpoint "$point") == ro* ]]
  fi
done
"""

# The kill of the script's cleanup, as bash imports it from the environment: each process
# it names ends and is gone before the real kill is sent, so that kill fails as it does for
# a process that ended after the sweep found it. Its log tells that this happened.
RACING_KILL = r"""() {
  local pid wait
  for pid in "${@:2}"; do
    builtin kill -9 "$pid"
    for ((wait = 0; wait < 500; wait++)); do [[ -e /proc/$pid ]] || break; sleep 0.01; done
  done
  builtin kill "$@" 2>/dev/null
  local status=$?
  echo "kill $* after their end: $status" >>"$STAND_IN_KILL_LOG"
  return $status
}"""

# Runs the script in the namespaces, then records the mounts it left.
DRIVER = 'status=0; "$@" || status=$?; cat /proc/self/mountinfo >"$MOUNTS_AFTER"; exit $status'

# The command that leaves a process in the root, holding the root's /dev.
LEAVES_A_PROCESS = ["sh", "-c", "sleep 300 </dev/null >/dev/null 2>&1 & exit 0"]


def mount_points(mountinfo):
    """The mount points of a mount table, its octal escapes decoded."""
    return [re.sub(r"\\([0-7]{3})", lambda m: chr(int(m.group(1), 8)), line.split()[4])
            for line in mountinfo.splitlines()]


def mounts_under(folder, points):
    return [p for p in points if p == folder or p.startswith(folder + "/")]


def namespaces_refused():
    """Why this machine cannot run the cases, or None."""
    if os.geteuid() != 0:
        return "needs root (mounts, chroot)"
    for program in ("unshare", "mount", "umount", "chroot", "git", "realpath"):
        if not shutil.which(program):
            return "no %s here" % program
    with tempfile.TemporaryDirectory() as folder:
        probe = subprocess.run(
            ["unshare", "--mount", "--pid", "--fork", "--mount-proc",
             "mount", "--bind", folder, folder],
            stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
    if probe.returncode != 0:
        return "no mount namespace with a bind mount here: " + probe.stdout.strip()
    return None


class OnDebianCleanup(unittest.TestCase):
    script = None

    def setUp(self):
        self.base = os.path.realpath(tempfile.mkdtemp(prefix="on_debian_cleanup."))
        self.addCleanup(self.remove_base)
        self.data = os.path.join(self.base, "data")
        os.mkdir(self.data)
        with open(os.path.join(self.data, "data.txt"), "w") as f:
            f.write(DATA)
        self.bin = os.path.join(self.base, "bin")
        os.mkdir(self.bin)
        self.stand_in("mmdebstrap", STAND_IN_MMDEBSTRAP)
        self.env = dict(os.environ, ON_DEBIAN_MMDEBSTRAP=os.path.join(self.bin, "mmdebstrap"),
                        STAND_IN_DATA=self.data,
                        MOUNTS_AFTER=os.path.join(self.base, "mounts_after"))
        self.env.pop("ON_DEBIAN_KEEP", None)

    def remove_base(self):
        # Everything the case mounted went with its namespace; never delete through a mount.
        with open("/proc/self/mountinfo") as f:
            left = mounts_under(self.base, mount_points(f.read()))
        if left:
            self.fail("still mounted, %s kept: %s" % (self.base, left))
        shutil.rmtree(self.base)

    def stand_in(self, name, text):
        path = os.path.join(self.bin, name)
        with open(path, "w") as f:
            f.write(text)
        os.chmod(path, 0o755)

    def run_script(self, where, root_kind, command=("true",)):
        """Runs the script with ON_DEBIAN_DIR=where; returns its status and output and the
        canonical folder that it made the root in."""
        self.env.update(ON_DEBIAN_DIR=where, ROOT_KIND=root_kind)
        run = subprocess.run(
            ["unshare", "--mount", "--propagation", "private", "--pid", "--fork",
             "--mount-proc", "bash", "-c", DRIVER, "driver", self.script, "12", *command],
            env=self.env, cwd=self.base, stdin=subprocess.DEVNULL,
            stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True, timeout=240)
        folder = os.path.realpath(os.path.join(self.base, where))
        return run.returncode, run.stdout, folder

    def check_end(self, output, folder, mounted=(), removed=True):
        """The data intact, only the mount points `mounted` left under the folder of roots,
        and the root removed if `removed`."""
        with open(os.path.join(self.data, "data.txt")) as f:
            self.assertEqual(f.read(), DATA, output)
        self.assertEqual(sorted(os.listdir(self.data)), ["data.txt"], output)
        with open(self.env["MOUNTS_AFTER"]) as f:
            left = mounts_under(folder, mount_points(f.read()))
        self.assertEqual(left, list(mounted), output)
        self.assertEqual(os.listdir(folder) == [], removed, output)

    def test_a_root_not_made_is_unmounted_then_removed(self):
        for where in ("x space", "x/", "x//y z/", "relative"):
            with self.subTest(where=where):
                status, output, folder = self.run_script(where, "fails")
                self.assertEqual(status, 1, output)
                self.assertIn("mmdebstrap could not make the Debian 12 root", output)
                self.check_end(output, folder)

    def test_the_status_is_the_commands(self):
        for status_wanted in (0, 3):
            with self.subTest(status=status_wanted):
                status, output, folder = self.run_script(
                    "in space/", "runs", ["sh", "-c", "exit %d" % status_wanted])
                self.assertEqual(status, status_wanted, output)
                self.check_end(output, folder)

    def test_the_root_is_a_mount_point(self):
        # As on a machine, so that a test in the root can make a private mount namespace.
        status, output, folder = self.run_script("ns space", "runs",
                                                 ["unshare", "--mount", "true"])
        self.assertEqual(status, 0, output)
        self.check_end(output, folder)

    def test_a_process_that_ends_before_its_kill(self):
        log = os.path.join(self.base, "kill.log")
        self.env.update({"BASH_FUNC_kill%%": RACING_KILL, "STAND_IN_KILL_LOG": log})
        status, output, folder = self.run_script("race space/", "runs", LEAVES_A_PROCESS)
        self.assertEqual(status, 0, output)
        # The cleanup found the process left in the root, and its kill failed.
        with open(log) as f:
            self.assertRegex(f.read(), r"^kill -9 \d+.*: [1-9]", output)
        self.check_end(output, folder)

    def test_a_failing_removal_keeps_the_commands_status(self):
        self.stand_in("rm", "#!/bin/sh\necho 'rm: refused' >&2\nexit 1\n")
        self.env["PATH"] = self.bin + os.pathsep + self.env["PATH"]
        status, output, folder = self.run_script("rm space/", "runs")
        self.assertEqual(status, 0, output)
        self.assertIn("could not be removed", output)
        self.check_end(output, folder, removed=False)

    def test_a_mount_that_stays_keeps_the_root(self):
        # The data's bind refuses to come off, lazily too, and so does the root with it.
        real_umount = shutil.which("umount")
        self.stand_in("umount", textwrap.dedent("""\
            #!/bin/bash
            for arg; do
              if [[ $arg == */srv/data || -d $arg/srv/data ]]; then
                echo "umount: $arg: refused" >&2
                exit 32
              fi
            done
            exec %s "$@"
            """ % real_umount))
        self.env["PATH"] = self.bin + os.pathsep + self.env["PATH"]
        status, output, folder = self.run_script("held space/", "runs")
        self.assertEqual(status, 0, output)
        self.assertIn("is left in place: still mounted under it", output)
        [root] = os.listdir(folder)
        root = os.path.join(folder, root)
        self.check_end(output, folder, [root, os.path.join(root, "srv/data")], False)


if __name__ == "__main__":
    parser = runner.argument_parser()
    parser.add_argument("script")
    options = parser.parse_args()
    refused = namespaces_refused()
    if refused:
        runner.skip_all(refused)
    OnDebianCleanup.script = os.path.abspath(options.script)
    runner.run([OnDebianCleanup], options.patterns)
