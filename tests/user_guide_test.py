# SPDX-FileCopyrightText: 2026 Quennet
#
# SPDX-License-Identifier: Apache-2.0

"""The user's guide against the programs: its batch file, taken from the guide as printed
there, run by Wine's cmd with the real fetcher and a real TLS server on loopback; and every
line that either program can print, taken from their sources, shown in the guide."""

import os
import re
import shutil
import subprocess
import tempfile
import unittest

from support import runner, tls_peers
from support.builds import TARNWICK
from support.certificates import make_certificate

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
GUIDE = os.path.join(ROOT, "docs", "user_guide.txt")
RECIPE_BEGINS = "--- fetchcert.cmd begins ---"
RECIPE_ENDS = "--- fetchcert.cmd ends ---"
# The test-only Windows program that holds a file open as a virus scanner does.
SAVE_WITNESS = "tests/save_witness.exe"


def guide_text():
    with open(GUIDE, encoding="ascii") as f:
        return f.read()


def recipe_from_guide():
    """The batch file's lines exactly as the guide prints them, indentation included, for
    that is what an administrator copies."""
    lines = guide_text().splitlines()
    begins = [n for n, line in enumerate(lines) if line.strip() == RECIPE_BEGINS]
    ends = [n for n, line in enumerate(lines) if line.strip() == RECIPE_ENDS]
    if len(begins) != 1 or len(ends) != 1 or ends[0] <= begins[0] + 1:
        raise AssertionError("the guide holds no one batch file between %r and %r"
                             % (RECIPE_BEGINS, RECIPE_ENDS))
    return lines[begins[0] + 1:ends[0]]


class BatchRecipe(unittest.TestCase):
    """fetchcert.cmd as the guide gives it, beside a copy of the fetcher, as the guide says
    to keep it."""
    image = TARNWICK
    program = None
    windows = None  # builds.WindowsBuilds, set by the runner under Wine

    @classmethod
    def setUpClass(cls):
        if not cls.program.under_wine:
            raise unittest.SkipTest("a batch file needs cmd: it runs under Wine alone")
        cls.folder = tempfile.TemporaryDirectory()
        cls.certificate = make_certificate(cls.folder.name)
        cls.tools = os.path.join(cls.folder.name, "tools")
        os.mkdir(cls.tools)
        shutil.copy(cls.program.path, os.path.join(cls.tools, "TarnwickCli.exe"))
        with open(os.path.join(cls.tools, "fetchcert.cmd"), "w", newline="\r\n") as f:
            f.write("\n".join(recipe_from_guide()) + "\n")

    @classmethod
    def tearDownClass(cls):
        cls.folder.cleanup()

    def setUp(self):
        self.work = tempfile.mkdtemp(dir=self.folder.name)
        self.addCleanup(shutil.rmtree, self.work, True)
        self.out = os.path.join(self.work, "server.cer")

    @staticmethod
    def windows_path(path):
        return "Z:" + path.replace("/", "\\")

    def recipe(self, port, path):
        """Runs fetchcert.cmd as a command prompt would; its exit code and the last line it
        printed (its verdict), with the whole output for a failure's message."""
        done = subprocess.run(
            [self.program.loader, "cmd", "/c",
             self.windows_path(os.path.join(self.tools, "fetchcert.cmd")),
             "127.0.0.1", str(port), self.windows_path(path)],
            env=self.program.environment("$P$G"), stdin=subprocess.DEVNULL,
            capture_output=True, timeout=120)
        out = done.stdout.replace(b"\r\n", b"\n").decode("latin-1")
        lines = [line for line in out.splitlines() if line.strip()]
        return done.returncode, lines[-1] if lines else "", out

    def old_file(self, path, read_only=False):
        with open(path, "wb") as f:
            f.write(b"old certificate")
        if read_only:  # Wine shows a file without write bits as read-only
            os.chmod(path, 0o444)

    def saved(self, path):
        if not os.path.exists(path):
            return None
        with open(path, "rb") as f:
            return f.read()

    def test_verdicts_of_the_fetch_against_real_servers(self):
        legacy_log = os.path.join(self.folder.name, "gnutls.log")
        refusing_log = os.path.join(self.folder.name, "openssl.log")
        missing = os.path.join(self.work, "no such folder", "server.cer")
        saved = (0, "SAVED", self.certificate.der)
        failed = (1, "NOT SAVED: the fetch failed", None)
        with tls_peers.legacy_gnutls(self.certificate, legacy_log) as legacy, \
                tls_peers.default_openssl(self.certificate, refusing_log) as refusing:
            for number, (name, port, old, expected) in enumerate((
                    ("good fetch, no old file", legacy.port, None, saved),
                    ("good fetch over an old file", legacy.port, "plain", saved),
                    ("good fetch over a read-only old file", legacy.port, "read-only", saved),
                    ("refused fetch over an old file", refusing.port, "plain", failed),
                    ("refused fetch over a read-only old file", refusing.port, "read-only",
                     failed),
                    ("folder that does not exist", legacy.port, "no folder", failed))):
                with self.subTest(name):
                    path = os.path.join(self.work, "%d.cer" % number)
                    if old == "no folder":
                        path = missing
                    elif old:
                        self.old_file(path, read_only=old == "read-only")
                    code, verdict, out = self.recipe(port, path)
                    self.assertEqual((code, verdict[:len(expected[1])], self.saved(path)),
                                     expected, out)

    def test_old_file_that_cannot_be_removed_is_no_failed_fetch(self):
        self.old_file(self.out)
        holder = subprocess.Popen(
            [self.program.loader, self.windows.image(SAVE_WITNESS), "hold",
             self.windows_path(self.out)],
            stdin=subprocess.PIPE, stdout=subprocess.PIPE, env=self.program.environment("$P$G"))
        try:
            self.assertEqual(holder.stdout.readline().strip(), b"held")
            log = os.path.join(self.folder.name, "held.log")
            with tls_peers.legacy_gnutls(self.certificate, log) as legacy:
                code, verdict, out = self.recipe(legacy.port, self.out)
        finally:
            holder.communicate(b"\n", timeout=60)
        self.assertEqual((code, verdict), (2, 'NOT SAVED: could not remove the old file "%s"'
                                           % self.windows_path(self.out)), out)
        self.assertNotIn("Connecting to Server", out)
        self.assertEqual(self.saved(self.out), b"old certificate")

    def test_a_folder_or_a_wildcard_is_never_emptied(self):
        folder = os.path.join(self.work, "certs")
        os.mkdir(folder)
        kept = os.path.join(folder, "kept.cer")
        self.old_file(kept)
        for name, path, verdict in (
                ("folder", folder, '"%s" is a folder'),
                ("wildcard *", os.path.join(folder, "*.cer"), '"%s" holds a wildcard'),
                ("wildcard ?", os.path.join(folder, "kept.ce?"), '"%s" holds a wildcard')):
            with self.subTest(name):
                # Nothing listens: a fetch that were started would fail, not hang.
                code, last, out = self.recipe(1, path)
                self.assertEqual(code, 2, out)
                self.assertTrue(last.startswith("NOT SAVED: " + verdict
                                                % self.windows_path(path)), out)
                self.assertNotIn("Connecting to Server", out)
                self.assertEqual(self.saved(kept), b"old certificate")


# The product's sources whose texts reach the console, and the identities that the banners
# show.
PRINTING_SOURCES = ("console/console.cpp", "cert_fetch/fetcher_main.cpp",
                    "cert_fetch/run_fetch.cpp", "cert_fetch/fetch_certificate.cpp",
                    "cert_fetch/connection_worker.cpp", "ipv6_switch/ipv6_state.cpp",
                    "ipv6_switch/switch_main.cpp")
IDENTITY_HEADERS = ("resources/tarnwick_identity.h", "resources/brellow_identity.h")
ADJACENT_LITERALS = re.compile(r'"(?:[^"\\]|\\.)*"(?:\s*"(?:[^"\\]|\\.)*")*')
LITERAL = re.compile(r'"((?:[^"\\]|\\.)*)"')
# Literals of those sources that name things and are never printed.
NOT_PRINTED = {r"SYSTEM\\CurrentControlSet\\Services\\Tcpip6\\Parameters",
               "DisabledComponents", "-e", "-d", "-s", "-h", ""}
FORMAT_FIELD = re.compile(r"%(?:\.\d+)?[sdx]")
ESCAPES = {"n": "\n", "t": "\t"}


def source_text(relative):
    with open(os.path.join(ROOT, relative)) as f:
        return f.read()


def printed_lines():
    """Every line of every string literal of the printing sources (adjacent literals joined,
    NOT_PRINTED left out), stripped; and each banner's name and address line."""
    texts = []
    for relative in PRINTING_SOURCES:
        # Comments stand on lines of their own in these sources.
        source = re.sub(r"^\s*(//|#include).*$", "", source_text(relative), flags=re.M)
        for match in ADJACENT_LITERALS.finditer(source):
            raw = "".join(LITERAL.findall(match.group(0)))
            if raw not in NOT_PRINTED:
                texts.append(re.sub(r"\\(.)", lambda escape: ESCAPES.get(escape.group(1),
                                                                          escape.group(1)), raw))
    banner = next(text for text in texts if " by Quennet" in text)
    for relative in IDENTITY_HEADERS:
        identity = dict(re.findall(r'#define PROGRAM_(\w+) "([^"]*)"', source_text(relative)))
        texts += [banner % (identity["DISPLAY_NAME"], identity["BANNER_VERSION"]),
                  identity["WEB_ADDRESS"]]
    lines = {line.strip() for text in texts for line in text.split("\n")}
    # A line of format fields alone ("%s") prints texts that are literals of their own.
    return {line for line in lines if FORMAT_FIELD.sub("", line).strip()}


def line_pattern(line):
    """A printed line as a pattern over the guide, which may wrap it and shorten its blanks:
    words in order with any blanks between them, each format field standing for a word."""
    return r"\s+".join(r"\S+".join(re.escape(piece) for piece in FORMAT_FIELD.split(word))
                       for word in line.split())


COLOURED_LINE = re.compile(r"^  (white|green|red)( +)(\S.*)$")


def guide_examples():
    """[(colour, text)] of the guide's examples: each line that starts with its colour word,
    joined with the lines after it that go on in the same column (a printed line that the
    guide wraps); a line set in deeper is the guide's comment on it."""
    examples = []
    column = None
    for line in guide_text().splitlines():
        coloured = COLOURED_LINE.match(line)
        if coloured:
            column = coloured.start(3)
            examples.append([coloured.group(1), coloured.group(3)])
        elif column and len(line) > column and line[:column].isspace() \
                and not line[column].isspace():
            examples[-1][1] += " " + line[column:]
        else:
            column = None
    return [tuple(example) for example in examples]


class GuideTexts(unittest.TestCase):
    image = TARNWICK
    program = None

    def test_every_line_either_program_prints_is_in_an_example(self):
        examples = guide_examples()
        lines = printed_lines()
        self.assertGreater(len(lines), 50, "the sources' texts were not found")
        missing = sorted(line for line in lines
                         if not any(re.search(line_pattern(line), text) for _, text in examples))
        self.assertEqual(missing, [], "lines that the programs print and no example shows")

    def test_every_error_report_is_shown_red(self):
        reports = [(colour, text) for colour, text in guide_examples()
                   if re.match(r"(\[\*\] )?Error", text)]
        self.assertGreater(len(reports), 15)
        self.assertEqual([report for report in reports if report[0] != "red"], [])


if __name__ == "__main__":
    runner.main([BatchRecipe, GuideTexts])
