"""Authenticode signing of the release's images, when the releaser gives a code-signing
certificate through the environment:

    QUENNET_SIGN_PKCS12          PKCS#12 file: the key and its certificate chain
    QUENNET_SIGN_PASSWORD_FILE   a file whose first line is the PKCS#12 file's password
    QUENNET_SIGN_TIMESTAMP_URL   optional: an RFC 3161 time-stamp authority

Each image gets the signature that Windows XP SP3 verifies, with a SHA-1 digest, and a
nested one with SHA-256 for Windows 7 and later, each time-stamped where a URL is given.
The password is handed on as its file's name only: it never stands on a command line or in
the environment. Every failure is a SigningFailed that says what went wrong."""

import os
import subprocess

PKCS12 = "QUENNET_SIGN_PKCS12"
PASSWORD_FILE = "QUENNET_SIGN_PASSWORD_FILE"
TIMESTAMP_URL = "QUENNET_SIGN_TIMESTAMP_URL"
# The primary signature first: a nested one is added to it, never the other way round.
DIGESTS = ("sha1", "sha256")
CODE_SIGNING = "Code Signing"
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
    return {"pkcs12": pkcs12, "password_file": password, "timestamp_url": url or None}


def _run(command, what):
    try:
        done = subprocess.run(command, capture_output=True, text=True, timeout=TOOL_SECONDS,
                              stdin=subprocess.DEVNULL)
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
            leaf = _run(["openssl", "pkcs12", *legacy, "-in", settings["pkcs12"],
                         "-passin", "file:" + settings["password_file"], "-nokeys",
                         "-clcerts"],
                        "opening %s with the password in %s" % (settings["pkcs12"],
                                                                settings["password_file"]))
            break
        except SigningFailed as failure:
            error = failure
    if leaf is None:
        raise error
    if "BEGIN CERTIFICATE" not in leaf:
        raise SigningFailed("%s holds no certificate for its key" % settings["pkcs12"])
    usage = subprocess.run(["openssl", "x509", "-noout", "-subject", "-ext",
                            "extendedKeyUsage"], input=leaf, capture_output=True, text=True)
    if CODE_SIGNING not in usage.stdout:
        subject = usage.stdout.splitlines()[0] if usage.stdout else "its certificate"
        raise SigningFailed("%s: %s is not for code signing (no Code Signing in its extended "
                            "key usage)" % (settings["pkcs12"], subject))


def sign(settings, image, signed, name):
    """Writes to signed the image with both signatures; name is the program's name, which
    Windows shows as the signed program's description."""
    source = image
    for digest in DIGESTS:
        target = signed + "." + digest
        command = ["osslsigncode", "sign", "-pkcs12", settings["pkcs12"],
                   "-readpass", settings["password_file"], "-h", digest, "-n", name]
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
