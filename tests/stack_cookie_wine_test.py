# SPDX-FileCopyrightText: 2026 Quennet
#
# SPDX-License-Identifier: Apache-2.0

"""The stack cookie of the Windows images at work, under Wine: a program built with the
images' flags copies its argument into a 16-byte stack buffer without a bound. An argument
that fits returns normally; a longer one has to end the process with the stack protector's
report before the overwritten frame returns.

    stack_cookie_wine_test.py --windows-builds DIR32 DIR64 --prefix DIR

The report goes to the console, not to standard output, so the program runs on a
pseudo-terminal."""

import re
import unittest

from support import runner
from support.builds import STACK_OVERRUN_CHECK

REPORT = "*** stack smashing detected ***"
RETURNED = "returned normally with"
# Wine's console moves the cursor over blanks instead of drawing them.
CURSOR_FORWARD = re.compile(r"\x1b\[(\d*)C")
TERMINAL_CONTROL = re.compile(r"\x1b(\[[0-9;?]*[A-Za-z]|\][^\x07]*\x07)")


class StackCookie(unittest.TestCase):
    image = STACK_OVERRUN_CHECK
    program = None

    def screen(self, text):
        raw, returncode = self.program.run_on_terminal([text])
        text = CURSOR_FORWARD.sub(lambda match: " " * int(match.group(1) or 1), raw)
        return TERMINAL_CONTROL.sub("", text).replace("\r", ""), returncode

    def test_an_argument_that_fits_returns_normally(self):
        screen, returncode = self.screen("A" * 15)
        self.assertEqual(returncode, 0, screen)
        self.assertIn("%s 65" % RETURNED, screen)
        self.assertNotIn(REPORT, screen)

    def test_an_overrun_ends_the_process_with_the_report(self):
        # Far past the buffer, the cookie and the saved registers, into the caller's frame.
        for length in (17, 24, 64, 200):
            with self.subTest(length=length):
                screen, returncode = self.screen("A" * length)
                self.assertIn(REPORT, screen)
                self.assertNotIn(RETURNED, screen)
                self.assertNotEqual(returncode, 0, screen)


if __name__ == "__main__":
    runner.main([StackCookie])
