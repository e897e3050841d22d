# SPDX-FileCopyrightText: 2026 Quennet
#
# SPDX-License-Identifier: Apache-2.0

"""Real TLS services from Debian's packages for the fetcher: each one started on 127.0.0.1 in
a folder of its own with a configuration of its own, as a loopback.ServerProcess (a free
port, stopped by its process id). Each service comes in two configurations: legacy (TLS 1.0
and the old RSA suites allowed, the way such services are still run for old clients) and
the package's own defaults. What a service serves is a Certificate of
certificates.make_chain.

Which TLS library a service loads differs between Debian's releases (slapd: GnuTLS on Debian
12, OpenSSL on 13; lighttpd's mbed TLS module: mbed TLS 2 on 12, 3 on 13), and so do the
legacy settings it takes and whether it can still answer the probe: legacy_case() tells,
from the library that the service's program loads here."""

import base64
import contextlib
import functools
import grp
import os
import pwd
import re
import subprocess

from support.loopback import ServerProcess
from support.scripted_servers import PROBE, client_hello
from support.tls_peers import LEGACY_PRIORITY

# The one legacy choice that lighttpd's NSS, mbed TLS and GnuTLS modules all take in their
# OpenSSL-style cipher string (the last two know no RC4-SHA or DES-CBC-SHA by name): the 3DES
# suites beside their modern ones.
LEGACY_CIPHERS = "3DES:HIGH"
# Every old suite by OpenSSL's own names, at its lowest security level; Debian's OpenSSL is
# built without any of them, and "ALL" keeps the list from being refused as empty.
OPENSSL_LEGACY_CIPHERS = "ALL:RC4:3DES:DES:EXPORT:@SECLEVEL=0"

# The program or module of each service that loads its TLS library.
PROGRAMS = {
    "exim4 SMTPS": "/usr/sbin/exim4",
    "lighttpd mod_nss": "/usr/lib/lighttpd/mod_nss.so",
    "lighttpd mod_mbedtls": "/usr/lib/lighttpd/mod_mbedtls.so",
    "lighttpd mod_gnutls": "/usr/lib/lighttpd/mod_gnutls.so",
    "slapd LDAPS": "/usr/sbin/slapd",
    "nginx": "/usr/sbin/nginx",
}
# Sonames by which each library is known, in the order they are looked for: exim4 loads
# OpenSSL's libssl beside GnuTLS, for other uses than its TLS, and NSS's is libssl3.so.
LIBRARIES = (("libgnutls.so.", "GnuTLS"), ("libnss3.so", "NSS"), ("libmbedtls.so.", "mbed TLS"),
             ("libssl.so.", "OpenSSL"))


class TlsLibrary:
    """name and version (the Debian package's upstream version) of the TLS library that a
    service's program loads; answers: whether it can still answer the probe when set for
    legacy clients; why: the reason, for the test's output."""

    def __init__(self, name, version, answers, why):
        self.name, self.version, self.answers, self.why = name, version, answers, why

    def __str__(self):
        return "%s %s" % (self.name, self.version)


def _package_version(path):
    """The upstream version of the Debian package that holds the file at path."""
    for candidate in (os.path.realpath(path), path):
        done = subprocess.run(["dpkg", "-S", candidate], capture_output=True, text=True)
        if done.returncode == 0:
            package = done.stdout.split(": ")[0]
            version = subprocess.run(["dpkg-query", "-W", "-f", "${Version}", package],
                                     capture_output=True, text=True, check=True).stdout
            return re.sub(r"^\d+:|-[^-]*$", "", version)
    return "(version unknown)"


def openssl_probe_suites():
    """The probe's cipher suites that this machine's OpenSSL offers at its lowest security
    level, by their codes."""
    listed = subprocess.run(["openssl", "ciphers", "-V", "ALL:COMPLEMENTOFALL:@SECLEVEL=0"],
                            capture_output=True, text=True, check=True).stdout
    offered = {int(high + low, 16)
               for high, low in re.findall(r"0x([0-9A-F]{2}),0x([0-9A-F]{2})", listed)}
    return sorted(set(client_hello(PROBE)[1]) & offered)


@functools.lru_cache(maxsize=None)
def legacy_case(service):
    """The TlsLibrary that service's program loads on this machine, with whether, set for
    legacy clients, it can answer the probe."""
    done = subprocess.run(["ldd", PROGRAMS[service]], capture_output=True, text=True,
                          check=True)
    loaded = dict(re.findall(r"^\s*(\S+) => (\S+)", done.stdout, re.M))
    for prefix, name in LIBRARIES:
        path = next((path for soname, path in loaded.items() if soname.startswith(prefix)),
                    None)
        if path:
            break
    else:
        raise RuntimeError("%s loads no TLS library known here:\n%s" % (service, done.stdout))
    version = _package_version(path)
    if name == "mbed TLS" and int(version.split(".")[0]) >= 3:
        return TlsLibrary(name, version, False, "mbed TLS 3 has no TLS 1.0 and no 3DES, so "
                          "it takes no legacy settings and runs at its own")
    if name == "OpenSSL":
        suites = openssl_probe_suites()
        if not suites:
            return TlsLibrary(name, version, False, "OpenSSL as Debian builds it offers none "
                              "of the probe's suites at any setting (openssl ciphers)")
        return TlsLibrary(name, version, True, "OpenSSL offers the probe's suites %s" %
                          ", ".join("0x%04X" % suite for suite in suites))
    return TlsLibrary(name, version, True, "%s takes TLS 1.0 and the old suites" % name)


def _write(folder, name, text):
    with open(os.path.join(folder, name), "w") as f:
        f.write(text)
    return os.path.join(folder, name)


def _user_and_group():
    return pwd.getpwuid(os.getuid()).pw_name, grp.getgrgid(os.getgid()).gr_name


def exim_smtps(folder, port, served, legacy):
    """exim4 (GnuTLS) with TLS from the first byte, as on the SMTPS port."""
    user, group = _user_and_group()
    ciphers = "tls_require_ciphers = %s\n" % LEGACY_PRIORITY if legacy else ""
    config = _write(folder, "exim.conf", f"""\
primary_hostname = localhost
keep_environment =
spool_directory = {folder}/spool
log_file_path = {folder}/%slog
local_interfaces = 127.0.0.1
daemon_smtp_ports = {port}
tls_on_connect_ports = {port}
tls_advertise_hosts = *
tls_certificate = {served.pem}
tls_privatekey = {served.key}
{ciphers}exim_user = {user}
exim_group = {group}
acl_smtp_rcpt = refuse
begin acl
refuse:
  deny
""")
    return ["exim4", "-C", config, "-bdf", "-oX", str(port)]


def _lighttpd(module, tls_settings):
    def start(folder, port, served, legacy):
        os.makedirs(os.path.join(folder, "www"), exist_ok=True)
        settings = tls_settings(legacy)
        config = _write(folder, "lighttpd.conf", f"""\
server.modules = ("{module}")
server.document-root = "{folder}/www"
server.bind = "127.0.0.1"
server.port = {port}
server.errorlog = "{folder}/error.log"
server.pid-file = "{folder}/lighttpd.pid"
ssl.engine = "enable"
ssl.pemfile = "{served.pem}"
ssl.privkey = "{served.key}"
{settings}
""")
        return ["lighttpd", "-D", "-f", config]
    return start


def _lighttpd_legacy(module_service):
    def settings(legacy):
        if not legacy or not legacy_case(module_service).answers:
            return ""
        return ('ssl.openssl.ssl-conf-cmd = ("MinProtocol" => "TLSv1.0", '
                '"CipherString" => "%s")' % LEGACY_CIPHERS)
    return settings


lighttpd_nss = _lighttpd("mod_nss", _lighttpd_legacy("lighttpd mod_nss"))
lighttpd_mbedtls = _lighttpd("mod_mbedtls", _lighttpd_legacy("lighttpd mod_mbedtls"))
lighttpd_gnutls = _lighttpd("mod_gnutls", _lighttpd_legacy("lighttpd mod_gnutls"))


def slapd_ldaps(folder, port, served, legacy):
    """OpenLDAP's slapd with one LDAPS listener and no database. Its TLSCipherSuite is in
    the language of the library it loads: a GnuTLS priority string or an OpenSSL cipher
    string."""
    ciphers = ""
    if legacy:
        suites = (OPENSSL_LEGACY_CIPHERS if legacy_case("slapd LDAPS").name == "OpenSSL"
                  else LEGACY_PRIORITY)
        ciphers = "TLSCipherSuite %s\nTLSProtocolMin 3.1\n" % suites
    config = _write(folder, "slapd.conf", f"""\
pidfile {folder}/slapd.pid
argsfile {folder}/slapd.args
TLSCertificateFile {served.pem}
TLSCertificateKeyFile {served.key}
{ciphers}""")
    return ["slapd", "-f", config, "-h", "ldaps://127.0.0.1:%d/" % port, "-d", "0"]


def nginx_https(folder, port, served, legacy):
    """nginx (OpenSSL) as a web server; legacy asks OpenSSL for every old suite it knows."""
    tls = ("ssl_protocols TLSv1 TLSv1.1 TLSv1.2;\n    ssl_ciphers %s;"
           % OPENSSL_LEGACY_CIPHERS) if legacy else ""
    for sub in ("body", "proxy", "fastcgi", "uwsgi", "scgi", "www"):
        os.makedirs(os.path.join(folder, sub), exist_ok=True)
    config = _write(folder, "nginx.conf", f"""\
daemon off;
master_process off;
pid {folder}/nginx.pid;
error_log {folder}/error.log;
events {{ worker_connections 16; }}
http {{
  access_log off;
  client_body_temp_path {folder}/body;
  proxy_temp_path {folder}/proxy;
  fastcgi_temp_path {folder}/fastcgi;
  uwsgi_temp_path {folder}/uwsgi;
  scgi_temp_path {folder}/scgi;
  server {{
    listen 127.0.0.1:{port} ssl;
    root {folder}/www;
    ssl_certificate {served.pem};
    ssl_certificate_key {served.key};
    {tls}
  }}
}}
""")
    return ["nginx", "-p", folder, "-e", os.path.join(folder, "error.log"), "-c", config]


def _pem_blocks_as_der(pem_path):
    with open(pem_path) as f:
        text = f.read()
    blocks = []
    for block in text.split("-----BEGIN CERTIFICATE-----")[1:]:
        body = block.split("-----END CERTIFICATE-----")[0]
        blocks.append(base64.b64decode("".join(body.split())))
    return blocks


def small_record_server(program, hello_alone=False):
    """The tests' own server on BearSSL (tests/small_record_tls_server.cpp, built at program),
    whose 1024-byte output buffer splits the Certificate message across records of at most 512
    bytes; it always allows TLS 1.0. hello_alone: its ServerHello goes out in a record and a
    write of its own before the Certificate. Returns a start function for running()."""
    def start(folder, port, served, legacy):
        key = os.path.join(folder, "key.der")
        subprocess.run(["openssl", "rsa", "-in", served.key, "-outform", "der", "-out", key],
                       check=True, capture_output=True)
        chain = []
        for i, der in enumerate(_pem_blocks_as_der(served.pem)):
            chain.append(os.path.join(folder, "chain%d.der" % i))
            with open(chain[-1], "wb") as f:
                f.write(der)
        return [program] + (["--hello-alone"] if hello_alone else []) + [str(port), key] + chain
    return start


SERVICES = {
    "exim4 SMTPS": exim_smtps,
    "lighttpd mod_nss": lighttpd_nss,
    "lighttpd mod_mbedtls": lighttpd_mbedtls,
    "lighttpd mod_gnutls": lighttpd_gnutls,
    "slapd LDAPS": slapd_ldaps,
    "nginx": nginx_https,
}


@contextlib.contextmanager
def running(service, folder, served, legacy, start=None):
    """The service started in folder and accepting; stopped on leaving. start, when given,
    makes the service's command instead of its entry in SERVICES."""
    log = os.path.join(folder, "output.log")
    start = start or SERVICES[service]
    server = ServerProcess(lambda port: start(folder, port, served, legacy), log)
    try:
        server.__enter__()
    except RuntimeError as failure:
        with open(log, errors="replace") as f:
            raise RuntimeError("%s: %s\n%s" % (service, failure, f.read()[-2000:])) from None
    try:
        yield server
    finally:
        server.__exit__()
