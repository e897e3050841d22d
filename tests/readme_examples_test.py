# SPDX-FileCopyrightText: 2026 Quennet
#
# SPDX-License-Identifier: Apache-2.0

"""The example runs that README.md shows, run for real and compared with the page: the
fetcher against a legacy gnutls-serv on loopback (natively and under Wine), the switch's
status under Wine with DisabledComponents set as the page says. Each example is the code
block after a line `<!-- example: COMMAND -->`; its first line is `$ COMMAND`, the rest is
what the program prints, with tabs shown as blanks and no trailing blanks."""

import os
import re
import tempfile
import unittest

from support import runner, tls_peers
from support.builds import BRELLOW, TARNWICK
from support.certificates import make_certificate
from support.wine_registry import ALL_ONES, Registry

README = os.path.join(os.path.dirname(os.path.abspath(__file__)), os.pardir, "README.md")


def readme_examples():
    """{command: printed text} of every example block in README.md."""
    with open(README, encoding="utf-8") as page:
        text = page.read()
    examples = {}
    for command, block in re.findall(r"<!-- example: (.+?) -->\n```\n(.*?)```\n", text,
                                     re.DOTALL):
        first, _, printed = block.partition("\n")
        if first != "$ " + command:
            raise AssertionError("example %r starts with %r" % (command, first))
        examples[command] = printed
    return examples


def as_shown(output):
    """The program's output as the page shows it: tabs at 8 columns, no trailing blanks, no
    blank lines at the end."""
    return "\n".join(line.expandtabs(8).rstrip() for line in output.split("\n")).rstrip("\n")


class Examples(unittest.TestCase):
    program = None

    @classmethod
    def setUpClass(cls):
        cls.examples = readme_examples()

    def assertShowsAsThePage(self, command, output):
        self.assertIn(command, self.examples, "README.md has no example of " + command)
        self.assertEqual(as_shown(output), self.examples[command].rstrip("\n"))


class FetcherExample(Examples):
    image = TARNWICK
    COMMAND = "TarnwickCli 127.0.0.1 4433 server.der"

    def test_the_fetch_prints_what_the_page_shows(self):
        with tempfile.TemporaryDirectory() as folder:
            certificate = make_certificate(folder)
            saved = os.path.join(folder, "server.der")
            with tls_peers.legacy_gnutls(certificate,
                                         os.path.join(folder, "gnutls.log")) as server:
                result = self.program.run(["127.0.0.1", str(server.port), saved], timeout=60)
            with open(saved, "rb") as file:
                self.assertEqual(file.read(), certificate.der)
        # The page's port and file name stand for those of this run.
        output = result.stdout.replace("127.0.0.1:%d" % server.port, "127.0.0.1:4433") \
                              .replace(saved, "server.der")
        self.assertShowsAsThePage(self.COMMAND, output)
        self.assertEqual(result.returncode, 0)


class SwitchExample(Examples):
    image = BRELLOW
    COMMAND = "BrellowCli -s"

    def test_the_status_after_disabling_prints_what_the_page_shows(self):
        if not self.program.under_wine:
            self.skipTest("BrellowCli is a Windows program: its example runs under Wine")
        Registry(self.program).set_state(ALL_ONES)
        result = self.program.run(["-s"])
        self.assertShowsAsThePage(self.COMMAND, result.stdout)
        self.assertEqual(result.returncode, 0)


if __name__ == "__main__":
    runner.main([FetcherExample, SwitchExample])
