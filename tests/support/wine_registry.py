# SPDX-FileCopyrightText: 2026 Quennet
#
# SPDX-License-Identifier: Apache-2.0

"""Wine's registry in the tests' prefix, where BrellowCli keeps the IPv6 state: set up and
read back through Wine's own `reg`, in the 64-bit view."""

import subprocess

from support import wine

KEY = "HKLM\\SYSTEM\\CurrentControlSet\\Services\\Tcpip6\\Parameters"
VALUE = "DisabledComponents"

# States of the registry, each as what `reg` sets up and reads back: None for a missing key,
# () for the key without the value, else (type, data as `reg` writes it).
NO_KEY = None
NO_VALUE = ()
ZERO = ("REG_DWORD", "0x0")
ALL_ONES = ("REG_DWORD", "0xffffffff")
MASK_20 = ("REG_DWORD", "0x20")
MASK_FF = ("REG_DWORD", "0xff")
SHORT_ZERO = ("REG_BINARY", "0000")
SHORT_MASK = ("REG_BINARY", "0102")
LONG_ZERO = ("REG_BINARY", "0000000000000000")


class Registry:
    """The registry of the prefix that program (a programs.Program under Wine) runs in."""

    def __init__(self, program):
        self.loader = program.loader
        self.env = wine.environment(program.wine_prefix)

    def reg(self, *args):
        return subprocess.run([self.loader, "reg"] + list(args) + ["/reg:64"], env=self.env,
                              capture_output=True, timeout=60)

    def set_state(self, state):
        if state in (NO_KEY, NO_VALUE):
            self.reg("delete", KEY, "/f")  # fails harmlessly when the key is missing
            if state == NO_KEY:
                return
        args = ["add", KEY, "/f"]
        if state != NO_VALUE:
            args += ["/v", VALUE, "/t", state[0], "/d", state[1]]  # replaces type and data
        done = self.reg(*args)
        assert done.returncode == 0, done

    def state(self):
        done = self.reg("query", KEY)
        if done.returncode != 0:
            return NO_KEY
        for line in done.stdout.decode("latin-1").splitlines():
            fields = line.split()
            if len(fields) == 3 and fields[0] == VALUE:
                return (fields[1], fields[2])
        return NO_VALUE
