# SPDX-FileCopyrightText: 2026 Quennet
#
# SPDX-License-Identifier: Apache-2.0

"""BrellowCli under Wine against Wine's own registry: usage screen, guard, bad command lines,
and the state of DisabledComponents reported, enabled and disabled."""

import unittest

from support import runner
from support.brellow_texts import (ALREADY_DISABLED, ALREADY_ENABLED, BANNER, CHANGE_CHECK,
                                   DISABLED_DONE, DISABLING, DISABLING_NOW, ENABLED,
                                   ENABLED_DONE, ENABLING, ENABLING_NOW, FULLY_DISABLED,
                                   GOING_AHEAD, GUARD, INVALID, NOT_CONFIGURED,
                                   PARTIALLY_DISABLED, STATUS, USAGE, open_failed)
from support.builds import BRELLOW
from support.wine_registry import (ALL_ONES, LONG_ZERO, MASK_20, MASK_FF, NO_KEY, NO_VALUE,
                                   SHORT_MASK, SHORT_ZERO, ZERO, Registry)


class Switch(unittest.TestCase):
    image = BRELLOW
    program = None

    @classmethod
    def setUpClass(cls):
        cls.registry = Registry(cls.program)

    def assertOutput(self, args, expected, **options):
        result = self.program.run(args, **options)
        self.assertEqual(result.stdout, expected)
        self.assertEqual(result.returncode, 0)

    def assertRun(self, state, args, expected, after):
        """Sets state up, runs, compares the whole output and the value afterwards."""
        with self.subTest(state=state, args=args):
            self.registry.set_state(state)
            self.assertOutput(args, expected)
            self.assertEqual(self.registry.state(), after)


class CommandLine(Switch):
    def test_usage_screen(self):
        for args in ([], ["-h"], ["-H"]):
            with self.subTest(args=args):
                self.assertOutput(args, USAGE)

    def test_guard_outside_a_command_prompt_ends_with_closed_input(self):
        for prompt in (None, ""):
            with self.subTest(prompt=prompt):
                self.assertOutput([], USAGE + GUARD, prompt=prompt, timeout=60)

    def test_any_other_command_line_is_reported_and_leaves_the_registry_alone(self):
        for state in (NO_KEY, MASK_20):
            for args in (["/e"], ["--e"], ["-ex"], ["e"], [""], ["-e", "x"], ["-d", "-d"]):
                self.assertRun(state, args, USAGE + INVALID, state)


class Status(Switch):
    def test_status_of_every_kind_of_value(self):
        for state, args, line in (
                (NO_KEY, ["-s"], open_failed(2)),
                (NO_VALUE, ["-s"], STATUS + NOT_CONFIGURED),
                (ZERO, ["-s"], STATUS + ENABLED),
                (ALL_ONES, ["-S"], STATUS + FULLY_DISABLED),
                (MASK_20, ["-s"], STATUS + PARTIALLY_DISABLED),
                (MASK_FF, ["-S"], STATUS + PARTIALLY_DISABLED),
                (SHORT_ZERO, ["-s"], STATUS + ENABLED),
                (SHORT_MASK, ["-s"], STATUS + PARTIALLY_DISABLED),
                (LONG_ZERO, ["-s"], STATUS + NOT_CONFIGURED)):
            self.assertRun(state, args, BANNER + line, state)


class Change(Switch):
    def test_enable(self):
        for state, args, printed, after in (
                (NO_KEY, ["-e"], GOING_AHEAD + ENABLED_DONE, ZERO),
                (NO_VALUE, ["-e"], GOING_AHEAD + ENABLED_DONE, ZERO),
                (ZERO, ["-e"], ALREADY_ENABLED, ZERO),
                (ALL_ONES, ["-E"], ENABLING_NOW + ENABLED_DONE, ZERO),
                (MASK_20, ["-e"], ENABLING_NOW + ENABLED_DONE, ZERO),
                (MASK_FF, ["-e"], ENABLING_NOW + ENABLED_DONE, ZERO),
                (SHORT_ZERO, ["-e"], ALREADY_ENABLED, SHORT_ZERO),
                (LONG_ZERO, ["-e"], GOING_AHEAD + ENABLED_DONE, ZERO)):
            self.assertRun(state, args, BANNER + ENABLING + CHANGE_CHECK + printed, after)

    def test_disable(self):
        for state, args, printed, after in (
                (NO_KEY, ["-d"], GOING_AHEAD + DISABLED_DONE, ALL_ONES),
                (NO_VALUE, ["-d"], GOING_AHEAD + DISABLED_DONE, ALL_ONES),
                (ZERO, ["-D"], DISABLING_NOW + DISABLED_DONE, ALL_ONES),
                (ALL_ONES, ["-d"], ALREADY_DISABLED, ALL_ONES),
                (MASK_20, ["-d"], DISABLING_NOW + DISABLED_DONE, ALL_ONES),
                (MASK_FF, ["-d"], DISABLING_NOW + DISABLED_DONE, ALL_ONES),
                (SHORT_MASK, ["-d"], DISABLING_NOW + DISABLED_DONE, ALL_ONES),
                (LONG_ZERO, ["-d"], GOING_AHEAD + DISABLED_DONE, ALL_ONES)):
            self.assertRun(state, args, BANNER + DISABLING + CHANGE_CHECK + printed, after)


if __name__ == "__main__":
    runner.main([CommandLine, Status, Change])
