# SPDX-FileCopyrightText: 2026 Quennet
#
# SPDX-License-Identifier: Apache-2.0

"""Authenticode signing of the release's images, when the releaser gives a code-signing
certificate through the environment:

    QUENNET_SIGN_PKCS12          PKCS#12 file: the key and its certificate chain
    QUENNET_SIGN_PASSWORD_FILE   a file whose first line is the PKCS#12 file's password
    QUENNET_SIGN_TIMESTAMP_URL   optional: an RFC 3161 time-stamp authority

Each image gets the signature that Windows XP SP3 verifies, with a SHA-1 digest, and a
nested one with SHA-256 for Windows 7 and later, each time-stamped where a URL is given.

The password is the password file's first line without its line end (LF, CRLF or CR), and
both tools get exactly that: on their own, openssl reads up to the first LF and keeps a CR
before it, and osslsigncode reads the whole file less its final line ends. Each tool is handed the name of a private temporary file (mode 0600, removed
as soon as the tool has ended, whatever its outcome) that holds those bytes alone; the
password never stands on a command line or in the environment. Every failure is a
SigningFailed that says what went wrong."""

import contextlib
import os
import subprocess
import tempfile

PKCS12 = "QUENNET_SIGN_PKCS12"
PASSWORD_FILE = "QUENNET_SIGN_PASSWORD_FILE"
TIMESTAMP_URL = "QUENNET_SIGN_TIMESTAMP_URL"
# The primary signature first: a nested one is added to it, never the other way round.
DIGESTS = ("sha1", "sha256")
CODE_SIGNING = "Code Signing"  # how openssl names the codeSigning usage
EXTENDED_KEY_USAGE = "X509v3 Extended Key Usage:"
PASSWORD_BYTES = 1023  # the most that openssl reads from a password file
TOOL_SECONDS = 60  # a time-stamp authority that keeps the signing waiting longer is stuck


class SigningFailed(Exception):
    pass


def requested(environ):
    """The signing settings from environ, or None for an unsigned release. Settings that
    cannot be meant as they stand (a password or a time-stamp URL without a certificate, a
    certificate without its password file) are refused rather than ignored."""
    pkcs12, password, url = (environ.get(name, "") for name in (PKCS12, PASSWORD_FILE,
                                                                 TIMESTAMP_URL))
    if not pkcs12:
        given = [name for name, value in ((PASSWORD_FILE, password), (TIMESTAMP_URL, url))
                 if value]
        if given:
            raise SigningFailed("%s is set but %s is not: set both to sign, or neither"
                                % (" and ".join(given), PKCS12))
        return None
    if not password:
        raise SigningFailed("%s is set but %s is not" % (PKCS12, PASSWORD_FILE))
    for name, path in ((PKCS12, pkcs12), (PASSWORD_FILE, password)):
        if not os.path.isfile(path):
            raise SigningFailed("%s: no such file: %s" % (name, path))
    return {"pkcs12": pkcs12, "password_file": password, "timestamp_url": url or None,
            "password": _first_line(password)}


def _first_line(path):
    """The password: the file's bytes up to its first CR or LF."""
    try:
        with open(path, "rb") as f:
            data = f.read()
    except OSError as error:
        raise SigningFailed("%s: cannot read %s: %s" % (PASSWORD_FILE, path, error.strerror))
    line = data.replace(b"\r", b"\n").split(b"\n", 1)[0]
    if not line:
        raise SigningFailed("%s: the first line of %s is empty; it has to hold the password"
                            % (PASSWORD_FILE, path))
    if b"\0" in line:
        # Both tools read the password as a C string and would stop at the NUL.
        raise SigningFailed("%s: the first line of %s holds a NUL byte" % (PASSWORD_FILE, path))
    if len(line) > PASSWORD_BYTES:
        raise SigningFailed("%s: the first line of %s is longer than %d bytes, more than "
                            "openssl reads" % (PASSWORD_FILE, path, PASSWORD_BYTES))
    return line


@contextlib.contextmanager
def _password_given(settings):
    """The name of a file that only this user may read, holding the password alone; it is
    removed when the block ends, however it ends."""
    descriptor, path = tempfile.mkstemp(prefix="quennet-sign-")  # mode 0600
    try:
        with os.fdopen(descriptor, "wb") as f:
            f.write(settings["password"])
        yield path
    finally:
        os.remove(path)


def _run(command, what, given=None):
    try:
        done = subprocess.run(command, capture_output=True, text=True, timeout=TOOL_SECONDS,
                              **({"input": given} if given is not None
                                 else {"stdin": subprocess.DEVNULL}))
    except FileNotFoundError:
        raise SigningFailed("%s: %s is not installed" % (what, command[0])) from None
    except subprocess.TimeoutExpired:
        raise SigningFailed("%s: no answer within %d s" % (what, TOOL_SECONDS)) from None
    if done.returncode != 0:
        said = (done.stderr + done.stdout).strip().splitlines()
        raise SigningFailed("%s failed:\n  %s" % (what, "\n  ".join(said[-6:])))
    return done.stdout


def check_certificate(settings):
    """Opens the PKCS#12 file with its password and refuses a leaf certificate that is not
    meant for signing code, before anything is signed with it."""
    leaf = None
    for legacy in ([], ["-legacy"]):  # older files use ciphers OpenSSL 3 keeps apart
        try:
            with _password_given(settings) as password:
                leaf = _run(["openssl", "pkcs12", *legacy, "-in", settings["pkcs12"],
                             "-passin", "file:" + password, "-nokeys", "-clcerts"],
                            "opening %s with the password in %s" % (
                                settings["pkcs12"], settings["password_file"]))
            break
        except SigningFailed as failure:
            error = failure
    if leaf is None:
        raise error
    if "BEGIN CERTIFICATE" not in leaf:
        raise SigningFailed("%s holds no certificate for its key" % settings["pkcs12"])
    reading = "reading the certificate in %s" % settings["pkcs12"]
    if CODE_SIGNING not in extended_key_usages(
            _run(["openssl", "x509", "-noout", "-ext", "extendedKeyUsage"], reading, leaf)):
        subject = _run(["openssl", "x509", "-noout", "-subject"], reading, leaf).strip()
        raise SigningFailed("%s: %s is not for code signing (no Code Signing in its extended "
                            "key usage)" % (settings["pkcs12"], subject or "its certificate"))


def extended_key_usages(shown):
    """The usages that openssl's -ext extendedKeyUsage output lists, by name ("Code
    Signing") or, where openssl has none, by number; none without the extension. Only the
    extension's own lines count: a subject or any other field may say anything."""
    usages = set()
    lines = shown.splitlines()
    for number, line in enumerate(lines):
        if line.startswith(EXTENDED_KEY_USAGE):
            for value in lines[number + 1:]:
                if not value[:1].isspace():
                    break
                usages.update(usage.strip() for usage in value.split(","))
    return usages


def sign(settings, image, signed, name):
    """Writes to signed the image with both signatures; name is the program's name, which
    Windows shows as the signed program's description."""
    source = image
    for digest in DIGESTS:
        target = signed + "." + digest
        with _password_given(settings) as password:
            command = ["osslsigncode", "sign", "-pkcs12", settings["pkcs12"],
                       "-readpass", password, "-h", digest, "-n", name]
            if settings["timestamp_url"]:
                command += ["-ts", settings["timestamp_url"]]
            if source != image:
                command.append("-nest")
            command += ["-in", source, "-out", target]
            _run(command, "signing %s with %s%s" % (
                os.path.basename(image), digest.upper(),
                " and a time stamp from %s" % settings["timestamp_url"]
                if settings["timestamp_url"] else ""))
        if source != image:
            os.remove(source)
        source = target
    os.replace(source, signed)
