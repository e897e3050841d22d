# SPDX-FileCopyrightText: 2026 Quennet
#
# SPDX-License-Identifier: Apache-2.0

"""The native fetcher as Debian hardens its own packages, read by hardening-check:

    tarnwick_hardening_test.py --native PATH --cmake CMAKE

Every item of hardening-check's report that applies to this machine's architecture has to
be there. Stack-clash probing it reports as unknown where a program has no frame of a size
known only at run time, as the fetcher has none, and does not require. The one allowance:
the x86 control-flow marking (IBT and shadow stack) is the AND of every object linked, and a
C library whose start files carry no marking (Debian 12's and 13's) leaves it off every
program linked against it, Debian's own included. There the fetcher's own code must still
carry the landing pads, and the test says why the marking is missing. An item of another
architecture (Debian 13's tool also reports the arm64 branch protection) and an item this
test does not know are printed as notes: neither required nor passed over in silence.

A configure of the source tree as anyone may type it, without a preset or a build type,
has to give a fetcher with checked buffer functions as well."""

import os
import platform
import re
import subprocess
import tempfile
import unittest

from support import runner

REQUIRED = ["Position Independent Executable", "Stack protected", "Fortify Source functions",
            "Read-only relocations", "Immediate binding"]
NOT_REQUIRED = {"Stack clash protection": "the fetcher has no frame of a size known only "
                                          "at run time, which is all that the probes guard"}
CONTROL_FLOW = "Control flow integrity"
# The items that only programs of some architectures (platform.machine()) can have.
ARCHITECTURES = {CONTROL_FLOW: ("x86_64", "i686", "i386"),
                 "Branch Protection": ("aarch64",)}
MARKING = re.compile(r"x86 feature: IBT, SHSTK")
LANDING_PAD = "endbr64"


def command_output(*command):
    return subprocess.run(command, capture_output=True, text=True, check=True).stdout


def start_file_marked():
    """Whether the C library's start file of position-independent programs carries the
    IBT and shadow-stack marking."""
    start_file = command_output("gcc", "-print-file-name=Scrt1.o").strip()
    return bool(MARKING.search(command_output("readelf", "-n", start_file))), start_file


SOURCE = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
FORTIFY = "Fortify Source functions"


def hardening_report(program, *options):
    """hardening-check's exit code, its items by name, and its whole report."""
    done = subprocess.run(["hardening-check", *options, program], capture_output=True,
                          text=True)
    items = dict(re.findall(r"^ (\S[^:]*): (.*)$", done.stdout, re.M))
    return done.returncode, items, done.stdout


class Hardening(unittest.TestCase):
    program = None

    def report(self, *options):
        return hardening_report(self.program.path, *options)

    def test_every_item_of_debians_hardening(self):
        machine = platform.machine()
        marked, start_file = start_file_marked()
        _, items, text = self.report(*([] if marked else ["--nocfprotection"]))
        required = list(REQUIRED)
        if marked:
            required.append(CONTROL_FLOW)
        for item in required:
            with self.subTest(item=item):
                self.assertTrue(items.get(item, "").startswith("yes"), text)
        for item, value in items.items():
            if item in required:
                continue
            if item == CONTROL_FLOW and machine in ARCHITECTURES[item]:
                print("note: %s: %s: not required, %s carries no marking"
                      % (item, value, start_file))
            elif item in ARCHITECTURES and machine not in ARCHITECTURES[item]:
                print("note: %s: %s: not required, it applies to %s, not to this %s"
                      % (item, value, " and ".join(ARCHITECTURES[item]), machine))
            elif item in NOT_REQUIRED:
                print("note: %s: %s: not required, %s" % (item, value, NOT_REQUIRED[item]))
            else:
                print("note: %s: %s: an item this test does not know, neither required nor "
                      "checked (see hardening-check's manual)" % (item, value))

    def test_own_code_carries_landing_pads_for_indirect_branches(self):
        main = command_output("objdump", "-d", "--disassemble=main", self.program.path)
        instructions = [line.split("\t")[-1].strip() for line in main.splitlines()
                        if re.match(r"^\s+[0-9a-f]+:\t", line)]
        self.assertTrue(instructions, "no main in the image")
        self.assertEqual(instructions[0], LANDING_PAD, main)


class PlainConfigure(unittest.TestCase):
    program = None
    cmake = None

    def run_cmake(self, *arguments):
        # Nothing from the environment may choose the generator or the build type.
        env = {name: value for name, value in os.environ.items()
               if name not in ("CMAKE_BUILD_TYPE", "CMAKE_GENERATOR", "CMAKE_CONFIG_TYPE")}
        done = subprocess.run([self.cmake, *arguments], capture_output=True, text=True,
                              env=env, timeout=600)
        self.assertEqual(done.returncode, 0, done.stdout + done.stderr)

    def test_without_a_build_type_the_fetcher_is_optimised_and_fortified(self):
        with tempfile.TemporaryDirectory(prefix="plain-configure-") as build:
            self.run_cmake("-S", SOURCE, "-B", build)
            self.run_cmake("--build", build, "--target", "TarnwickCli", "--parallel", "2")
            _, items, text = hardening_report(
                os.path.join(build, "cert_fetch", "TarnwickCli"), "--nocfprotection")
            self.assertTrue(items.get(FORTIFY, "").startswith("yes"), text)
            # A build type that is given stays as it was given.
            self.run_cmake("-S", SOURCE, "-B", build, "-DCMAKE_BUILD_TYPE=Debug")
            with open(os.path.join(build, "CMakeCache.txt")) as f:
                self.assertIn("CMAKE_BUILD_TYPE:STRING=Debug\n", f.read())


if __name__ == "__main__":
    runner.main([Hardening, PlainConfigure], paths=["cmake"])
