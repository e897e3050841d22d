# SPDX-FileCopyrightText: 2026 Quennet
#
# SPDX-License-Identifier: Apache-2.0

"""The Windows build folders beside the native build, and the images in them.

A folder without a configured build in it means a native-only build: the tests that need
it skip and say so. A configured build that lacks an image fails them instead, so that a
dropped target cannot pass as a skip."""

import os
import unittest

from support import wine

# Each image as a path below a Windows build folder.
TARNWICK = "cert_fetch/TarnwickCli.exe"
BRELLOW = "ipv6_switch/BrellowCli.exe"
TEXT_FORMAT_CHECK = "tests/text_format_check.exe"
STACK_OVERRUN_CHECK = "tests/stack_overrun_check.exe"


def read_image_list(path):
    """{program: image path} from a build's program_images.txt, or any list in its form: one
    line per image, the program's name and the path."""
    with open(path) as f:
        return dict(line.split(" ", 1) for line in f.read().splitlines() if line)


def built(folder):
    """Whether folder holds a configured build."""
    return os.path.isfile(os.path.join(folder, "CMakeCache.txt"))


def require_built(folder, what):
    """Skips the test (unittest.SkipTest) when folder holds no build; what names what the
    build is for, for the reason."""
    if not built(folder):
        raise unittest.SkipTest("no %s in %s (a native-only build): configure and build it "
                                "(scripts/build.sh) to run this test" % (what, folder))


class WindowsBuilds:
    """The 32-bit build that ships and the 64-bit build of the same sources, for hosts whose
    Wine starts no 32-bit images; prefix is the Wine prefix that the tests share."""

    def __init__(self, folder32, folder64, prefix):
        self.folders = {32: folder32, 64: folder64}
        self.prefix = prefix

    def host_bits(self):
        """The build whose images this host's Wine starts."""
        return 32 if wine.host_runs_32bit_code(self.prefix) else 64

    def image(self, relative, bits=None):
        """The path of an image (relative: below the build folder) in the build of bits, by
        default the one whose images this host's Wine starts. Raises unittest.SkipTest when
        that build is missing and FileNotFoundError when it has made no such image."""
        bits = bits or self.host_bits()
        folder = self.folders[bits]
        require_built(folder, "%d-bit Windows build" % bits)
        path = os.path.join(folder, relative)
        if not os.path.isfile(path):
            raise FileNotFoundError("the %d-bit Windows build in %s has made no %s"
                                    % (bits, folder, relative))
        return path
