# SPDX-FileCopyrightText: 2026 Quennet
#
# SPDX-License-Identifier: Apache-2.0

"""The one suite runner of the Python tests, and the command line of every program test:

    SCRIPT --native PATH [-k PATTERN]...
    SCRIPT --windows-builds DIR32 DIR64 --prefix DIR [-k PATTERN]...

--native runs every case on the native program at PATH. --windows-builds runs each case
class on its own image (its attribute `image`, a path below a build folder) under Wine in
the prefix: the 32-bit build's where this host's Wine starts 32-bit images, else the 64-bit
build's. -k runs only the cases whose names contain PATTERN, as unittest's -k does.

A script exits with 0 when its cases pass, 1 when one fails, and SKIPPED (every Python
test's SKIP_RETURN_CODE in ctest) when it has nothing to test here, after saying why."""

import argparse
import sys
import unittest

from support import builds, programs

SKIPPED = 77


def skip_all(reason):
    print("SKIP:", reason, flush=True)
    sys.exit(SKIPPED)


class _Result(unittest.TextTestResult):
    passed = 0

    def addSuccess(self, test):
        super().addSuccess(test)
        self.passed += 1


def run(cases, patterns=None):
    """Runs the test case classes, each case's name and outcome on standard output, then
    every skip with its reason; exits as the module's text says."""
    loader = unittest.TestLoader()
    if patterns:
        loader.testNamePatterns = ["*%s*" % pattern for pattern in patterns]
    suite = unittest.TestSuite(loader.loadTestsFromTestCase(case) for case in cases)
    if patterns and not suite.countTestCases():
        sys.exit("no case matches %s" % " or ".join(patterns))
    outcome = unittest.TextTestRunner(verbosity=2, stream=sys.stdout,
                                      resultclass=_Result).run(suite)
    for case, reason in outcome.skipped:
        print("SKIP: %s: %s" % (case.id(), reason))
    if not outcome.wasSuccessful():
        sys.exit(1)
    sys.exit(SKIPPED if outcome.skipped and not outcome.passed else 0)


def argument_parser():
    """A parser of a test script's command line that knows -k PATTERN; run takes the
    patterns as options.patterns."""
    parser = argparse.ArgumentParser()
    parser.add_argument("-k", dest="patterns", action="append", metavar="PATTERN",
                        help="run only the cases whose names contain PATTERN")
    return parser


def main(cases, paths=()):
    """The program tests' command line (above), then run(cases). Each name in paths adds an
    option --NAME PATH that the script needs, set on every case class as attribute NAME."""
    parser = argument_parser()
    where = parser.add_mutually_exclusive_group(required=True)
    where.add_argument("--native", metavar="PATH")
    where.add_argument("--windows-builds", nargs=2, metavar=("DIR32", "DIR64"))
    parser.add_argument("--prefix", metavar="DIR")
    for name in paths:
        parser.add_argument("--" + name.replace("_", "-"), dest=name, required=True,
                            metavar="PATH")
    options = parser.parse_args()
    if options.windows_builds and not options.prefix:
        parser.error("--windows-builds needs --prefix")
    for case in cases:
        for name in paths:
            setattr(case, name, getattr(options, name))
    if options.native:
        program = programs.Program(options.native)
        for case in cases:
            case.program = program
        print("program under test:", " ".join(program.command([])), flush=True)
    else:
        windows = builds.WindowsBuilds(*options.windows_builds, options.prefix)
        started = {}
        for case in cases:
            try:
                path = windows.image(case.image)
            except unittest.SkipTest as reason:
                skip_all(str(reason))
            except FileNotFoundError as missing:
                sys.exit("FAIL: %s" % missing)
            if path not in started:
                started[path] = programs.Program(path, wine_prefix=options.prefix)
                print("program under test:", " ".join(started[path].command([])), flush=True)
            case.program = started[path]
            case.windows = windows
    run(cases, options.patterns)
