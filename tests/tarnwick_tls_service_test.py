# SPDX-FileCopyrightText: 2026 Quennet
#
# SPDX-License-Identifier: Apache-2.0

"""TarnwickCli against the real services it is for: SMTPS, LDAPS and web servers from Debian's
packages, each started on loopback with a configuration of its own."""

import os
import tempfile
import time
import unittest

from support import runner, tls_services
from support.builds import TARNWICK
from support.certificates import make_chain
from support.tarnwick_texts import (ANSWERED, CONNECTED, DOWNLOADED, DOWNLOADING, IMPROPER,
                                    REFUSAL, SAVED, START, connecting, saving)

# The tests' own BearSSL server: with small TLS buffers, it splits the Certificate message
# across records; it always allows TLS 1.0.
SMALL_RECORD_SERVER = "small-record server"
# The same server writing its ServerHello in a record and a write of its own, as slapd and
# lighttpd's mbed TLS module do: where neither library can answer the probe any more (Debian
# 13), this one still shows how such an answer falls into the fetcher's receives.
HELLO_ALONE_SERVER = "small-record server, ServerHello alone"
# Whether each of the tests' own servers sends its ServerHello alone.
OWN_SERVERS = {SMALL_RECORD_SERVER: False, HELLO_ALONE_SERVER: True}

# Services that serve the probe when set for legacy clients, where the TLS library they load
# here can still answer it (tls_services.legacy_case), and how many fetches in a row each
# gets per certificate. Those of the second group write their ServerHello on its own and the
# Certificate right after it, so that how their answer falls into receives varies from run to
# run: they get more runs.
ANSWER_AT_ONCE = (("exim4 SMTPS", 5), ("lighttpd mod_nss", 5))
SERVER_HELLO_ALONE = (("slapd LDAPS", 20), ("lighttpd mod_mbedtls", 20), (HELLO_ALONE_SERVER, 20))
SMALL_RECORDS = ((SMALL_RECORD_SERVER, 20),)
# (service, legacy settings?) that answer the probe with an alert or a close on any release.
REFUSING = (("exim4 SMTPS", False), ("lighttpd mod_nss", False), ("slapd LDAPS", False),
            ("lighttpd mod_mbedtls", False),
            # OpenSSL as Debian builds it has none of the probe's suites at any setting.
            ("nginx", True), ("nginx", False),
            # Closes on a ClientHello without an extensions block, before any answer.
            ("lighttpd mod_gnutls", True), ("lighttpd mod_gnutls", False))


def legacy_cases(services):
    """Those of services, with their fetch counts, that can answer the probe here, and the
    reasons of those that cannot. Each service's case is printed with its reason: where its
    library cannot answer, its legacy settings are checked among the refusing ones instead."""
    serving, refusing = [], []
    for service, fetches in services:
        if service in OWN_SERVERS:
            print("%s: serves the leaf: the tests' own server always allows TLS 1.0" % service)
            serving.append((service, fetches))
            continue
        case = tls_services.legacy_case(service)
        print("%s, legacy settings, on %s: %s: %s" % (
            service, case, "serves the leaf" if case.answers else "refuses", case.why))
        if case.answers:
            serving.append((service, fetches))
        else:
            refusing.append("%s on %s: %s" % (service, case, case.why))
    return tuple(serving), refusing


def refusing_cases():
    """REFUSING, and the legacy settings of the services whose library cannot answer."""
    moved = tuple((service, True) for service, _ in ANSWER_AT_ONCE + SERVER_HELLO_ALONE
                  if service not in OWN_SERVERS
                  and not tls_services.legacy_case(service).answers)
    return REFUSING + moved


class TlsServices(unittest.TestCase):
    image = TARNWICK
    program = None

    @classmethod
    def setUpClass(cls):
        cls.folder = tempfile.TemporaryDirectory()
        cls.served = make_chain(cls.folder.name)

    @classmethod
    def tearDownClass(cls):
        # A service's children (one per connection, for some) can still write their last
        # lines into its folder for a moment after the service itself has ended.
        for _ in range(50):
            try:
                cls.folder.cleanup()
                return
            except OSError:
                time.sleep(0.1)
        cls.folder.cleanup()

    def running(self, service, served, legacy):
        folder = tempfile.mkdtemp(prefix=service.replace(" ", "_") + "_", dir=self.folder.name)
        start = (tls_services.small_record_server(self.small_record_server,
                                                  OWN_SERVERS[service])
                 if service in OWN_SERVERS else None)
        return tls_services.running(service, folder, served, legacy, start)

    def fetch(self, port, out):
        return self.program.run(["127.0.0.1", str(port), out], timeout=60)

    def assertEveryFetchSavesTheLeaf(self, services, refusing=()):
        """services: (service, fetches) that serve the leaf here; refusing: why the others
        of the group cannot. With none left, the test has nothing to check and says so."""
        if not services:
            self.skipTest("no service of this group can answer the probe here: "
                          + "; ".join(refusing))
        out = os.path.join(self.folder.name, "fetched.der")
        for service, fetches in services:
            for name, served in self.served.items():
                with self.subTest(service=service, certificate=name):
                    failures = {}
                    with self.running(service, served, legacy=True) as server:
                        for run in range(1, fetches + 1):
                            result = self.fetch(server.port, out)
                            expected = (START + connecting("127.0.0.1", server.port) + CONNECTED
                                        + ANSWERED + DOWNLOADING + DOWNLOADED + saving(out)
                                        + SAVED)
                            saved = None
                            if os.path.exists(out):
                                with open(out, "rb") as f:
                                    saved = f.read()
                                os.remove(out)
                            if result.stdout != expected or saved != served.der:
                                ending = (result.stdout.strip().splitlines() or ["nothing"])[-1]
                                ending += (", no file" if saved is None
                                           else ", a file of %d bytes" % len(saved))
                                failures.setdefault(ending.strip(), []).append(run)
                    if failures:
                        self.fail("%d of %d fetches failed: %s" % (
                            sum(len(runs) for runs in failures.values()), fetches,
                            "; ".join("runs %s: %s" % (runs, ending)
                                      for ending, runs in failures.items())))

    def test_services_that_send_their_answer_at_once_give_the_leaf_every_time(self):
        self.assertEveryFetchSavesTheLeaf(*legacy_cases(ANSWER_AT_ONCE))

    def test_services_that_send_their_server_hello_alone_give_the_leaf_every_time(self):
        self.assertEveryFetchSavesTheLeaf(*legacy_cases(SERVER_HELLO_ALONE))

    def test_server_that_splits_its_certificate_across_records_gives_the_leaf_every_time(self):
        self.assertEveryFetchSavesTheLeaf(SMALL_RECORDS)

    def test_refusing_services_get_the_improper_response_report_at_once(self):
        served = self.served["chain"]
        out = os.path.join(self.folder.name, "refused.der")
        for service, legacy in refusing_cases():
            with self.subTest(service=service, legacy=legacy):
                with self.running(service, served, legacy) as server:
                    result = self.fetch(server.port, out)
                self.assertEqual(result.stdout,
                                 START + connecting("127.0.0.1", server.port) + CONNECTED
                                 + IMPROPER)
                self.assertLess(result.seconds, self.program.bound(REFUSAL))
                self.assertFalse(os.path.exists(out))


if __name__ == "__main__":
    runner.main([TlsServices], paths=["small_record_server"])
