# SPDX-FileCopyrightText: 2026 Quennet
#
# SPDX-License-Identifier: Apache-2.0

"""TarnwickCli against answers that end before their certificate is known: cut inside the
Certificate message's lengths by the server, or by the end of what the fetcher reads. None of
them may be taken for a certificate, and the file that was there stays byte for byte."""

import concurrent.futures
import os
import tempfile
import unittest

from support import runner
from support.builds import TARNWICK
from support.scripted_servers import ScriptedServer, bytes24, handshake_record, tls_answer
from support.tarnwick_texts import (ANSWERED, CONNECTED, DOWNLOADING, INCOMPLETE, NO_RESPONSE,
                                    START, TOO_SMALL, connecting)

CERTIFICATE = bytes((0x30 + 7 * i) & 0xFF for i in range(500))
OLD = b"the certificate saved by an earlier run\r\n" * 20
# Runs at once: the held connections each wait out the fetcher's time-out.
PARALLEL = 8


def lengths_cuts():
    """(name, answer cut short) for every cut from byte 90 to the end of the first
    certificate's length: the Certificate in a record of its own behind a 76-byte hello (type
    at 90, lengths at 91, 94 and 97), and behind an 80-byte hello in the same record (type at
    89, lengths at 90, 93 and 96)."""
    cuts = []
    for layout, answer in (("own record", tls_answer(CERTIFICATE, hello_length=76)),
                           ("hello's record",
                            tls_answer(CERTIFICATE, hello_length=80, own_record=False))):
        lengths_end = len(answer) - len(CERTIFICATE)
        cuts += [("%s, %d bytes" % (layout, cut), answer[:cut])
                 for cut in range(90, lengths_end)]
    return cuts


class CutAnswer(unittest.TestCase):
    image = TARNWICK
    program = None

    def setUp(self):
        self.folder = tempfile.TemporaryDirectory()
        self.addCleanup(self.folder.cleanup)

    def fetch_over_old_file(self, name, script, hold):
        """Fetches into a file that holds OLD; returns (output, the file's bytes after)."""
        path = os.path.join(self.folder.name, "%s %s.der" % (name, "held" if hold else "closed"))
        with open(path, "wb") as old:
            old.write(OLD)
        with ScriptedServer(script, hold=hold) as server:
            result = self.program.run(["127.0.0.1", str(server.port), path], timeout=90)
        with open(path, "rb") as kept:
            return server.port, result, kept.read()

    def test_answer_cut_in_the_certificate_lengths_saves_nothing(self):
        cases = [(name, answer, hold) for name, answer in lengths_cuts() for hold in (False, True)]
        with concurrent.futures.ThreadPoolExecutor(PARALLEL) as pool:
            runs = list(pool.map(lambda case: self.fetch_over_old_file(case[0], [case[1]],
                                                                       case[2]), cases))
        for (name, _, hold), (port, result, kept) in zip(cases, runs):
            with self.subTest(name, held=hold):
                self.assertEqual(result.returncode, 0)
                lead = START + connecting("127.0.0.1", port) + CONNECTED
                # Closed: the worker hands on what came, which is incomplete. Held: the
                # worker waits for the lengths until the time-out.
                self.assertEqual(result.stdout, lead + (NO_RESPONSE if hold else
                                                        ANSWERED + DOWNLOADING + INCOMPLETE))
                self.assertEqual(kept, OLD)
        self.assertEqual(len(os.listdir(self.folder.name)), len(cases))

    def test_lengths_beyond_what_the_fetcher_reads_save_nothing(self):
        # 1982 empty handshake records after the hello push the Certificate's list length
        # across byte 9999, the most the fetcher reads; the whole certificate follows.
        answer = tls_answer(CERTIFICATE)
        padded = answer[:79] + handshake_record(b"") * 1982 + answer[79:]
        self.assertEqual(padded.index(b"\x0b" + bytes24(506)), 9994)
        for hold in (False, True):
            with self.subTest(held=hold):
                port, result, kept = self.fetch_over_old_file("padded", [padded], hold)
                self.assertEqual(result.stdout, START + connecting("127.0.0.1", port) + CONNECTED
                                 + ANSWERED + DOWNLOADING + INCOMPLETE)
                self.assertEqual(kept, OLD)

    def test_certificate_buffer_holds_20000_bytes(self):
        # A length the buffer holds is waited for, and the answer is cut by what the fetcher
        # reads; one byte more is refused at once.
        for length, report in ((20000, INCOMPLETE), (20001, TOO_SMALL)):
            with self.subTest(length=length):
                answer = tls_answer(bytes(length))
                port, result, kept = self.fetch_over_old_file(str(length), [answer], True)
                self.assertEqual(result.stdout, START + connecting("127.0.0.1", port) + CONNECTED
                                 + ANSWERED + DOWNLOADING + report)
                self.assertEqual(kept, OLD)


if __name__ == "__main__":
    runner.main([CutAnswer])
