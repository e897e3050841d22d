# SPDX-FileCopyrightText: 2026 Quennet
#
# SPDX-License-Identifier: Apache-2.0

"""A throwaway code-signing setup for signing a release in the tests: a root, certificates
that it signed in PKCS#12 files with their password files, and a time-stamp authority on
127.0.0.1 (openssl ts -reply behind a small HTTP responder) with its own time-stamping
certificate from the same root."""

import datetime
import http.server
import os
import subprocess
import tempfile
import threading

from support.certificates import make_certificate
from support.loopback import HOST, listening_socket

CODE_SIGNING = ["keyUsage=critical,digitalSignature", "extendedKeyUsage=codeSigning"]
TIME_STAMPING = ["keyUsage=critical,digitalSignature,nonRepudiation",
                 "extendedKeyUsage=critical,timeStamping"]
SERVER_ONLY = ["keyUsage=critical,digitalSignature,keyEncipherment",
               "extendedKeyUsage=serverAuth"]

TSA_CONFIG = """[ tsa ]
default_tsa = test_tsa
[ test_tsa ]
dir = {folder}
serial = $dir/tsa_serial
crypto_device = builtin
signer_cert = $dir/tsa.pem
certs = $dir/tsa.pem
signer_key = $dir/tsa.key
signer_digest = sha256
default_policy = 1.2.3.4.1
other_policies = 1.2.3.4.5
digests = sha1, sha256, sha384, sha512
accuracy = secs:1
ordering = yes
tsa_name = no
ess_cert_id_chain = no
ess_cert_id_alg = sha1
"""


class Pkcs12:
    """path: a PKCS#12 file of a key and its certificate chain; password_file: the file
    that holds its password."""

    def __init__(self, path, password_file):
        self.path = path
        self.password_file = password_file


def lasting():
    """Dates of a certificate that is far from its end: a release warns of one that is near."""
    now = datetime.datetime.now(datetime.timezone.utc)
    return now - datetime.timedelta(days=1), now + datetime.timedelta(days=365)


def make_root(folder):
    return make_certificate(folder, "signing_root", "/CN=Quennet test signing root", ca=True,
                            valid=lasting())


def make_pkcs12(folder, name, issuer, extensions, password="release password", subject=None,
                valid=None, chain=None):
    """A certificate that issuer signed, for subject (by default one made of name), with
    extensions, valid for a year from yesterday or for valid (make_certificate), packed
    with its key and chain (the certificates above it; by default the issuer alone) into
    FOLDER/NAME.p12 under password."""
    certificate = make_certificate(folder, name, subject or "/CN=Quennet test %s" % name,
                                   issuer=issuer, extensions=extensions,
                                   valid=valid or lasting())
    password_file = os.path.join(folder, name + ".password")
    with open(password_file, "w") as f:
        f.write(password + "\n")
    chain_file = os.path.join(folder, name + "_chain.pem")
    with open(chain_file, "wb") as out:
        for above in [issuer] if chain is None else chain:
            with open(above.pem, "rb") as f:
                out.write(f.read())
    path = os.path.join(folder, name + ".p12")
    subprocess.run(["openssl", "pkcs12", "-export", "-in", certificate.pem, "-inkey",
                    certificate.key, "-name", name, "-out", path, "-passout",
                    "file:" + password_file]
                   + (["-certfile", chain_file] if os.path.getsize(chain_file) else []),
                   check=True, capture_output=True)
    return Pkcs12(path, password_file)


class TimeStampAuthority:
    """An RFC 3161 time-stamp authority on a free loopback port, answering each POST of a
    time-stamp query with openssl ts -reply; url is where it answers. Its certificate was
    signed by root, for time stamping only. requests counts the queries answered."""

    def __init__(self, folder, root):
        self.folder = folder
        make_certificate(folder, "tsa", "/CN=Quennet test time stamps", issuer=root,
                         extensions=TIME_STAMPING)
        with open(os.path.join(folder, "tsa_serial"), "w") as f:
            f.write("01\n")
        self.config = os.path.join(folder, "tsa.cnf")
        with open(self.config, "w") as f:
            f.write(TSA_CONFIG.format(folder=folder))
        self.requests = 0
        self._server = None
        self._thread = None
        self.url = None

    def reply(self, query):
        with tempfile.TemporaryDirectory(dir=self.folder) as scratch:
            query_file = os.path.join(scratch, "query.tsq")
            reply_file = os.path.join(scratch, "reply.tsr")
            with open(query_file, "wb") as f:
                f.write(query)
            subprocess.run(["openssl", "ts", "-reply", "-config", self.config, "-queryfile",
                            query_file, "-out", reply_file], check=True, capture_output=True)
            with open(reply_file, "rb") as f:
                return f.read()

    def __enter__(self):
        authority = self

        class Handler(http.server.BaseHTTPRequestHandler):
            def do_POST(self):
                query = self.rfile.read(int(self.headers.get("Content-Length", 0)))
                try:
                    answer = authority.reply(query)
                except subprocess.CalledProcessError:
                    self.send_error(400, "not a time-stamp query")
                    return
                authority.requests += 1
                self.send_response(200)
                self.send_header("Content-Type", "application/timestamp-reply")
                self.send_header("Content-Length", str(len(answer)))
                self.end_headers()
                self.wfile.write(answer)

            def log_message(self, *_):
                pass

        listener = listening_socket(8)
        port = listener.getsockname()[1]
        self._server = http.server.ThreadingHTTPServer((HOST, port), Handler,
                                                       bind_and_activate=False)
        self._server.socket.close()
        self._server.socket = listener
        self._thread = threading.Thread(target=self._server.serve_forever, daemon=True)
        self._thread.start()
        self.url = "http://%s:%d/" % (HOST, port)
        return self

    def __exit__(self, *exc):
        self._server.shutdown()
        self._server.server_close()
        self._thread.join(10)
