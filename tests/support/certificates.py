# SPDX-FileCopyrightText: 2026 Quennet
#
# SPDX-License-Identifier: Apache-2.0

"""Certificates for the TLS servers of the tests, made fresh by openssl: make_certificate is
the one maker, self-signed or signed by an issuer; make_dsa_certificate has it make one with
a DSA key; make_chain puts together the chain that the real services serve."""

import os
import subprocess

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


def make_certificate(folder, name="server", subject="/CN=localhost", key_bits=2048,
                     issuer=None, ca=False, alt_names=None, key=None, extensions=()):
    """FOLDER/NAME.pem: a certificate for subject, valid for 30 days, with a new RSA key of
    key_bits in FOLDER/NAME.key, or with the key file key. Self-signed, or signed by the
    Certificate issuer; ca makes it a certificate authority, alt_names (as openssl writes
    them, "DNS:localhost,IP:127.0.0.1") gives it subject-alternative names, and extensions
    adds more, each as openssl writes it ("extendedKeyUsage=codeSigning")."""
    pem = os.path.join(folder, name + ".pem")
    command = ["req", "-x509", "-out", pem, "-days", "30", "-subj", subject]
    if key is None:
        key = os.path.join(folder, name + ".key")
        command += ["-newkey", "rsa:%d" % key_bits, "-nodes", "-keyout", key]
    else:
        command += ["-new", "-key", key]
    if issuer is not None:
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
    return Certificate(pem, key, _openssl("x509", "-in", pem, "-outform", "der"))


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

