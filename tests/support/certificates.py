# SPDX-FileCopyrightText: 2026 Quennet
#
# SPDX-License-Identifier: Apache-2.0

"""Certificates for the TLS servers of the tests, made fresh by openssl: make_certificate is
the one maker, self-signed or signed by an issuer; make_dsa_certificate has it make one with
a DSA key; make_chain puts together the chain that the real services serve."""

import os
import subprocess
import tempfile

CA_EXTENSIONS = ["-addext", "basicConstraints=critical,CA:TRUE",
                 "-addext", "keyUsage=critical,keyCertSign,cRLSign"]


class Certificate:
    """What a server is given and what the fetcher is to save: pem, the PEM file a server
    is given (the certificate, then any intermediate it sends along); key, its key's PEM
    file; der, the certificate itself in DER."""

    def __init__(self, pem, key, der):
        self.pem = pem
        self.key = key
        self.der = der


def _openssl(*args):
    return subprocess.run(["openssl"] + list(args), check=True, capture_output=True).stdout


# openssl ca, which alone among OpenSSL 3.0's commands sets both dates of a certificate: no
# database of its own worth keeping, every field of the request's subject kept as it is, and
# the request's extensions copied.
DATED_CA_CONFIG = """[ ca ]
default_ca = dated
[ dated ]
database = {folder}/index.txt
new_certs_dir = {folder}
serial = {folder}/serial
default_md = sha256
policy = anything
copy_extensions = copy
unique_subject = no
[ anything ]
commonName = optional
"""


def make_certificate(folder, name="server", subject="/CN=localhost", key_bits=2048,
                     issuer=None, ca=False, alt_names=None, key=None, extensions=(),
                     valid=None):
    """FOLDER/NAME.pem: a certificate for subject, valid for 30 days from now or for valid
    (not before, not after: aware datetimes), with a new RSA key of key_bits in
    FOLDER/NAME.key, or with the key file key. Self-signed, or signed by the Certificate
    issuer; ca makes it a certificate authority, alt_names (as openssl writes them,
    "DNS:localhost,IP:127.0.0.1") gives it subject-alternative names, and extensions adds
    more, each as openssl writes it ("extendedKeyUsage=codeSigning")."""
    pem = os.path.join(folder, name + ".pem")
    if valid is None:
        command = ["req", "-x509", "-out", pem, "-days", "30", "-subj", subject]
    else:
        request = os.path.join(folder, name + ".csr")
        command = ["req", "-out", request, "-subj", subject]
    if key is None:
        key = os.path.join(folder, name + ".key")
        command += ["-newkey", "rsa:%d" % key_bits, "-nodes", "-keyout", key]
    else:
        command += ["-new", "-key", key]
    if issuer is not None and valid is None:
        command += ["-CA", issuer.pem, "-CAkey", issuer.key]
    if ca:
        command += CA_EXTENSIONS
    elif issuer is not None:
        command += ["-addext", "basicConstraints=CA:FALSE"]
    if alt_names:
        command += ["-addext", "subjectAltName=" + alt_names]
    for extension in extensions:
        command += ["-addext", extension]
    _openssl(*command)
    if valid is not None:
        _sign_dated(request, pem, key, issuer, valid)
    return Certificate(pem, key, _openssl("x509", "-in", pem, "-outform", "der"))


def _sign_dated(request, pem, key, issuer, valid):
    """Signs the request into pem for the dates valid, by issuer or by its own key."""
    with tempfile.TemporaryDirectory(dir=os.path.dirname(pem)) as scratch:
        config = os.path.join(scratch, "ca.cnf")
        with open(config, "w") as f:
            f.write(DATED_CA_CONFIG.format(folder=scratch))
        open(os.path.join(scratch, "index.txt"), "w").close()
        with open(os.path.join(scratch, "serial"), "w") as f:
            f.write(os.urandom(8).hex().upper() + "\n")  # the chain's serials all differ
        not_before, not_after = (moment.strftime("%Y%m%d%H%M%SZ") for moment in valid)
        command = ["ca", "-batch", "-notext", "-preserveDN", "-config", config, "-in", request,
                   "-out", pem, "-startdate", not_before, "-enddate", not_after]
        if issuer is None:
            command += ["-selfsign", "-keyfile", key]
        else:
            command += ["-cert", issuer.pem, "-keyfile", issuer.key]
        _openssl(*command)


def make_dsa_certificate(folder, name="server", subject="/CN=localhost", key_bits=1024):
    """FOLDER/NAME.pem: a self-signed certificate as make_certificate makes it, with a new
    DSA key of key_bits in FOLDER/NAME.key (its parameters in FOLDER/NAME.dsaparam), as old
    appliances serve for the DHE-DSS suites. 1024 bits by default, the size of their time,
    whose 160-bit subgroup matches the SHA-1 that TLS before 1.2 signs with."""
    parameters = os.path.join(folder, name + ".dsaparam")
    _openssl("genpkey", "-genparam", "-algorithm", "DSA", "-out", parameters,
             "-pkeyopt", "dsa_paramgen_bits:%d" % key_bits)
    key = os.path.join(folder, name + ".key")
    _openssl("genpkey", "-paramfile", parameters, "-out", key)
    return make_certificate(folder, name, subject, key=key)


def make_chain(folder):
    """RSA 2048 throughout: a root, an intermediate and two leaves that the intermediate
    signed, a plain one and one with 300 subject-alternative names (about 7 KB, so that its
    answer takes several segments on a real network). Returns {"chain": Certificate,
    "large leaf": Certificate}; each one's pem is the leaf and the intermediate, as servers
    send them, and its der the leaf alone."""
    root = make_certificate(folder, "root", "/CN=Tarnwick test root", ca=True)
    inter = make_certificate(folder, "inter", "/CN=Tarnwick test intermediate", issuer=root,
                             ca=True)
    leaf = make_certificate(folder, "leaf", issuer=inter,
                            alt_names="DNS:localhost,IP:127.0.0.1")
    large = make_certificate(folder, "large", issuer=inter, key=leaf.key,
                             alt_names=",".join("DNS:host%03d.loopback.test" % i
                                                for i in range(300)))
    with open(inter.pem, "rb") as f:
        intermediate = f.read()
    served = {}
    for name, certificate in (("chain", leaf), ("large leaf", large)):
        chain = certificate.pem.replace(".pem", "_chain.pem")
        with open(certificate.pem, "rb") as f, open(chain, "wb") as out:
            out.write(f.read() + intermediate)
        served[name] = Certificate(chain, certificate.key, certificate.der)
    return served

