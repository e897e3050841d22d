# SPDX-FileCopyrightText: 2026 Quennet
#
# SPDX-License-Identifier: Apache-2.0

"""Real TLS peers on loopback for the fetcher: gnutls-serv with a priority that still speaks
TLS 1.0 with the old RSA suites (and one with the DHE-DSS suites for a DSA certificate), and
a default openssl s_server. Each is a ServerProcess:
started on a free port, stopped by its process id.

    python3 -m support.tls_peers serve-legacy FOLDER [SUBJECT]

makes a certificate for SUBJECT (default /CN=localhost) in FOLDER, starts the legacy
gnutls-serv with it (its log in FOLDER/gnutls.log), prints its port once it accepts, and
stops it on SIGTERM or SIGINT."""

import os
import signal
import sys

from support.certificates import make_certificate
from support.loopback import ServerProcess

LEGACY_PRIORITY = "NORMAL:+VERS-TLS1.0:+3DES-CBC:+ARCFOUR-128:+RSA:+SHA1:+MD5:%COMPAT"
# The same with the DHE-DSS suites for a DSA certificate. Without DSA-SHA1 among its
# signatures a TLS 1.2 client such as gnutls-cli finds no suite in common; TLS 1.0 names none.
LEGACY_DSS_PRIORITY = LEGACY_PRIORITY + ":+DHE-DSS:+SIGN-DSA-SHA1"


def gnutls(certificate, log_path, priority=LEGACY_PRIORITY):
    """gnutls-serv serving certificate (a Certificate) with priority."""
    return ServerProcess(lambda port: ["gnutls-serv", "--x509certfile", certificate.pem,
                                       "--x509keyfile", certificate.key, "--port", str(port),
                                       "--priority", priority],
                         log_path)


def legacy_gnutls(certificate, log_path):
    return gnutls(certificate, log_path, LEGACY_PRIORITY)


def legacy_dss_gnutls(certificate, log_path):
    """The legacy gnutls-serv for a DSA certificate (certificates.make_dsa_certificate)."""
    return gnutls(certificate, log_path, LEGACY_DSS_PRIORITY)


def default_openssl(certificate, log_path):
    return ServerProcess(lambda port: ["openssl", "s_server", "-accept", "127.0.0.1:%d" % port,
                                       "-cert", certificate.pem, "-key", certificate.key,
                                       "-quiet"],
                         log_path)


def serve_legacy(folder, subject="/CN=localhost"):
    def stop(*_):
        sys.exit(0)
    signal.signal(signal.SIGTERM, stop)
    signal.signal(signal.SIGINT, stop)
    certificate = make_certificate(folder, subject=subject)
    with legacy_gnutls(certificate, os.path.join(folder, "gnutls.log")) as server:
        print(server.port, flush=True)
        while True:
            signal.pause()


if __name__ == "__main__":
    if len(sys.argv) not in (3, 4) or sys.argv[1] != "serve-legacy":
        sys.exit(__doc__)
    serve_legacy(*sys.argv[2:])
