# SPDX-FileCopyrightText: 2026 Quennet
#
# SPDX-License-Identifier: Apache-2.0

"""The rights with which BrellowCli opens and creates its registry key, read from Wine's relay
trace of the real image: a 32-bit process under WOW64 has to ask for the 64-bit view
(KEY_WOW64_64KEY, 0x100) on both calls, a native process must not.

    brellow_registry_rights_test.py --windows-builds DIR32 DIR64 --prefix DIR

Only a host whose Wine starts 32-bit images runs a process under WOW64; elsewhere that check
is skipped and says why, and the native check runs on the 64-bit image alone."""

import os
import re
import subprocess
import tempfile
import unittest

from support import runner, wine
from support.builds import BRELLOW

# The key's path as the trace shows it, each backslash doubled.
SUBKEY = "SYSTEM\\\\CurrentControlSet\\\\Services\\\\Tcpip6\\\\Parameters"
CALL = re.compile(r"Call [\w.]+\.(RegOpenKeyExA|RegCreateKeyExA)\((.*)\) ret=")
QUOTED = re.compile(r'"(?:[^"\\]|\\.)*"')
RIGHTS_ARGUMENT = {"RegOpenKeyExA": 3, "RegCreateKeyExA": 5}

KEY_READ = 0x20019
KEY_READ_WRITE = 0x2001F
KEY_WOW64_64KEY = 0x100


def calls_on_the_key(trace):
    """The distinct (function, rights) of every open and create of the IPv6 key in a relay
    trace. The trace prints each argument as a whole register or stack slot, so only the low
    32 bits of the rights count."""
    found = set()
    for match in CALL.finditer(trace):
        arguments = match.group(2)
        if '"%s"' % SUBKEY not in arguments:
            continue
        fields = QUOTED.sub("", arguments).split(",")
        rights = int(fields[RIGHTS_ARGUMENT[match.group(1)]].strip(), 16) & 0xFFFFFFFF
        found.add((match.group(1), rights))
    return sorted(found)


class Rights(unittest.TestCase):
    image = BRELLOW
    windows = None  # builds.WindowsBuilds, set by the runner

    def traced_calls(self, loader, image, option):
        env = wine.environment(self.windows.prefix)
        env.update(WINEDEBUG="+relay", PROMPT="$P$G")
        with tempfile.TemporaryFile() as trace:
            done = subprocess.run([loader, image, option], env=env, stdin=subprocess.DEVNULL,
                                  stdout=subprocess.DEVNULL, stderr=trace, timeout=300)
            self.assertEqual(done.returncode, 0)
            trace.seek(0)
            return calls_on_the_key(trace.read().decode("latin-1"))

    def assertRights(self, loader, image, extra):
        for option, function, rights in (("-s", "RegOpenKeyExA", KEY_READ),
                                         ("-e", "RegCreateKeyExA", KEY_READ_WRITE)):
            with self.subTest(option=option):
                self.assertEqual(self.traced_calls(loader, image, option),
                                 [(function, rights | extra)])

    def test_32_bit_image_under_wow64_asks_for_the_64_bit_view(self):
        if not wine.host_runs_32bit_code(self.windows.prefix):
            self.skipTest("this host's Wine starts no 32-bit images, so no process runs "
                          "under WOW64 here")
        if not os.path.isdir(os.path.join(self.windows.prefix, "drive_c", "windows",
                                          "syswow64")):
            self.skipTest("the Wine prefix is 32-bit only, so 32-bit images run natively")
        self.assertRights(wine.WINE32, self.windows.image(self.image, bits=32),
                          KEY_WOW64_64KEY)

    def test_64_bit_image_asks_for_its_own_view(self):
        if not os.access(wine.WINE64, os.X_OK):
            self.skipTest("this host has no %s" % wine.WINE64)
        self.assertRights(wine.WINE64, self.windows.image(self.image, bits=64), 0)


if __name__ == "__main__":
    runner.main([Rights])
