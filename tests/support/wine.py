# SPDX-FileCopyrightText: 2026 Quennet
#
# SPDX-License-Identifier: Apache-2.0

"""Wine for the tests: which loader starts the Windows images on this host, and the
throwaway prefix that every Wine test shares. The prefix is made and removed by the ctest
fixture "wine":

    python3 -m support.wine create-prefix PREFIX DIR32 DIR64
    python3 -m support.wine remove-prefix PREFIX

Both say why and exit with runner.SKIPPED where there is nothing to do: no Windows build in
DIR32 or DIR64 (a native-only build), or no prefix to remove."""

import os
import shutil
import subprocess
import sys

WINE32 = "wine"
WINE64 = "/usr/lib/wine/wine64"

ANSWER_FILE = "host_runs_32bit_code"
_runs_32bit = None


def _check_32bit_code():
    try:
        done = subprocess.run([WINE32, "--version"], capture_output=True, timeout=60)
    except (OSError, subprocess.TimeoutExpired):
        return False
    return done.returncode == 0


def host_runs_32bit_code(prefix=None):
    """Wine starts 32-bit images only where the kernel runs 32-bit code. The prefix's
    creation asks once per test run and leaves the answer in the prefix for every test."""
    global _runs_32bit
    if _runs_32bit is None:
        answer = os.path.join(prefix, ANSWER_FILE) if prefix else None
        if answer and os.path.exists(answer):
            with open(answer) as recorded:
                _runs_32bit = recorded.read().strip() == "yes"
        else:
            _runs_32bit = _check_32bit_code()
    return _runs_32bit


def loader(prefix):
    """The loader of the images that this host's Wine starts."""
    return WINE32 if host_runs_32bit_code(prefix) else WINE64


def environment(prefix):
    # Wine's crash debugger stays off: attached to a program that ends on an unhandled
    # exception (the stack protector's), Wine 10's ends it now and then with exit code 0
    # instead of the exception's, and a test reads that code.
    env = dict(os.environ)
    env.update(WINEPREFIX=prefix, WINEDEBUG="-all",
               WINEDLLOVERRIDES="mscoree,mshtml=;winedbg.exe=d")
    env.pop("DISPLAY", None)
    return env


def create_prefix(prefix):
    """A fresh prefix, and a wineserver that stays up until remove_prefix: without one, every
    Wine start brings up a server and loads the registry anew, and first starts racing each
    other on a fresh server can hang."""
    shutil.rmtree(prefix, ignore_errors=True)
    os.makedirs(prefix)
    env = environment(prefix)
    runs_32bit = _check_32bit_code()
    with open(os.path.join(prefix, ANSWER_FILE), "w") as answer:
        answer.write("yes\n" if runs_32bit else "no\n")
    started_by = WINE32 if runs_32bit else WINE64
    subprocess.run([started_by, "wineboot", "--init"], env=env, capture_output=True,
                   timeout=600, check=True)
    subprocess.run(["wineserver", "-w"], env=env, timeout=600)
    subprocess.run(["wineserver", "-p"], env=env, stdin=subprocess.DEVNULL,
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, start_new_session=True,
                   timeout=60, check=True)
    # Wine's own service processes outlive this start: they must not hold the test's pipes.
    subprocess.run([started_by, "cmd", "/c", "echo"], env=env, stdin=subprocess.DEVNULL,
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=600, check=True)


def remove_prefix(prefix):
    subprocess.run(["wineserver", "-k"], env=environment(prefix), capture_output=True)
    shutil.rmtree(prefix, ignore_errors=True)


def main(argv):
    from support import builds, runner
    if argv[:1] == ["create-prefix"] and len(argv) == 4:
        prefix, folders = argv[1], argv[2:]
        if not any(builds.built(folder) for folder in folders):
            runner.skip_all("no Windows build in %s: no Wine test runs beside this build"
                            % " or ".join(folders))
        create_prefix(prefix)
    elif argv[:1] == ["remove-prefix"] and len(argv) == 2:
        if not os.path.isdir(argv[1]):
            runner.skip_all("no Wine prefix in %s" % argv[1])
        remove_prefix(argv[1])
    else:
        sys.exit(__doc__)


if __name__ == "__main__":
    main(sys.argv[1:])
