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
before it, and osslsigncode reads the whole file less its final line ends. Each tool is
handed the name of a private temporary file (mode 0600, removed as soon as the tool has
ended, whatever its outcome) that holds those bytes alone; the password never stands on a
command line or in the environment. Every failure is a
SigningFailed that says what went wrong.

Before anything is signed, the leaf certificate and every other certificate of the file
must be valid at the time of signing: Windows judges a signature by the certificates' dates,
and a time stamp taken after the signing certificate has expired, or before it has begun,
cannot make the signature good. After signing, each image is verified against the file's own
certificates, so that the release never ships an image that they do not vouch for. The
signing tool is the osslsigncode that PATH finds when the settings are read; that one tool
signs and verifies, and the bill of materials names it (tool())."""

import contextlib
import datetime
import os
import re
import shutil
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
SIGNING_TOOL = "osslsigncode"
# A certificate that ends this soon is worth a warning: the next release may not be signable.
EXPIRY_WARNING = datetime.timedelta(days=30)
# openssl x509 -dates, as every OpenSSL 3 prints it ("notAfter=Feb  1 00:00:00 2020 GMT");
# its month names are English whatever the locale.
VALIDITY = re.compile(r"^not(Before|After)=(\w{3}) +(\d+) (\d\d):(\d\d):(\d\d) (\d{4}) GMT$",
                      re.M)
MONTHS = ("Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec")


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
    tool = shutil.which(SIGNING_TOOL, path=environ.get("PATH", os.defpath))
    if tool is None:
        raise SigningFailed("%s is not installed: no %s on PATH" % (SIGNING_TOOL, SIGNING_TOOL))
    return {"pkcs12": pkcs12, "password_file": password, "timestamp_url": url or None,
            "password": _first_line(password), "tool": os.path.abspath(tool)}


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


def _run(command, what, given=None, reason=None):
    """The tool's output; a SigningFailed on failure that quotes the lines that reason picks
    from what the tool said, or else its last ones."""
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
        picked = list(dict.fromkeys(line.strip() for line in said if reason and reason(line)))
        raise SigningFailed("%s failed:\n  %s" % (what, "\n  ".join(picked or said[-6:])))
    return done.stdout


def check_certificate(settings, now=None):
    """Opens the PKCS#12 file with its password and refuses, before anything is signed with
    it, a leaf certificate that is not meant for signing code and any certificate of the
    file that is not valid at now (the current time by default). Keeps the file's
    certificates in settings["chain"] for verify() and the signer's name in
    settings["signer"]; returns the warnings to show: each certificate that expires within
    EXPIRY_WARNING of now."""
    shown = None
    for legacy in ([], ["-legacy"]):  # older files use ciphers OpenSSL 3 keeps apart
        try:
            with _password_given(settings) as password:
                shown = _run(["openssl", "pkcs12", *legacy, "-in", settings["pkcs12"],
                              "-passin", "file:" + password, "-nokeys"],
                             "opening %s with the password in %s" % (
                                 settings["pkcs12"], settings["password_file"]))
            break
        except SigningFailed as failure:
            error = failure
    if shown is None:
        raise error
    certificates = _certificates(shown)
    # openssl's own test for the key's certificate (-clcerts): it carries a localKeyID.
    leaves = [pem for pem, for_key in certificates if for_key]
    if not leaves:
        raise SigningFailed("%s holds no certificate for its key" % settings["pkcs12"])
    leaf = leaves[0]
    reading = "reading the certificate in %s" % settings["pkcs12"]
    if CODE_SIGNING not in extended_key_usages(
            _run(["openssl", "x509", "-noout", "-ext", "extendedKeyUsage"], reading, leaf)):
        raise SigningFailed("%s: %s is not for code signing (no Code Signing in its extended "
                            "key usage)" % (settings["pkcs12"], _subject(leaf, reading)
                                            or "its certificate"))
    settings["signer"] = _signer(leaf, reading)
    now = now or datetime.datetime.now(datetime.timezone.utc)
    warnings = []
    for pem in [leaf] + [pem for pem, _ in certificates if pem != leaf]:
        role = "the signing certificate" if pem == leaf else "the certificate of its chain"
        what = "%s: %s %s" % (settings["pkcs12"], role, _subject(pem, reading))
        begins, ends = _validity(pem, reading)
        dates = "it is valid from %s to %s, and the time of signing is %s" % (
            _date(begins), _date(ends), _date(now))
        if now < begins:
            raise SigningFailed("%s is not valid yet: %s" % (what, dates))
        if now > ends:
            raise SigningFailed("%s has expired: %s" % (what, dates))
        if ends - now <= EXPIRY_WARNING:
            warnings.append("%s expires on %s, within %d days: renew it before the next "
                            "release" % (what, _date(ends), EXPIRY_WARNING.days))
    settings["chain"] = "".join(pem for pem, _ in certificates)
    return warnings


def _certificates(shown):
    """[(PEM, for the key)] of each certificate that openssl pkcs12 -nokeys shows, in its
    order; for the key: its bag carries a localKeyID."""
    certificates, attributes, pem = [], [], None
    for line in shown.splitlines(keepends=True):
        if line.startswith("-----BEGIN CERTIFICATE-----"):
            pem = [line]
        elif pem is not None:
            pem.append(line)
            if line.startswith("-----END CERTIFICATE-----"):
                certificates.append(("".join(pem), any(a.strip().startswith("localKeyID:")
                                                       for a in attributes)))
                attributes, pem = [], None
        else:
            attributes.append(line)
    return certificates


def _subject(pem, reading):
    return _run(["openssl", "x509", "-noout", "-subject"], reading, pem).strip()[
        len("subject="):].strip()


def _signer(pem, reading):
    """The name Windows shows as the signer: the subject's common name, else the subject."""
    shown = _run(["openssl", "x509", "-noout", "-subject", "-nameopt",
                  "multiline,-esc_msb,utf8"], reading, pem)
    for line in shown.splitlines():
        field, _, value = line.partition("=")
        if field.strip() == "commonName":
            return value.strip()
    return _subject(pem, reading)


def _validity(pem, reading):
    """(notBefore, notAfter) of the certificate, as aware datetimes in UTC."""
    shown = _run(["openssl", "x509", "-noout", "-dates"], reading, pem)
    dates = {found[0]: found[1:] for found in VALIDITY.findall(shown)}
    if set(dates) != {"Before", "After"} or not all(date[0] in MONTHS
                                                    for date in dates.values()):
        raise SigningFailed("%s: openssl showed no validity dates:\n  %s" % (reading, shown))
    return tuple(datetime.datetime(int(year), MONTHS.index(month) + 1, int(day), int(hour),
                                   int(minute), int(second), tzinfo=datetime.timezone.utc)
                 for month, day, hour, minute, second, year in (dates["Before"], dates["After"]))


def _date(moment):
    return moment.strftime("%Y-%m-%d %H:%M:%S UTC")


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
            command = [settings["tool"], "sign", "-pkcs12", settings["pkcs12"],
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
    verify(settings, source, os.path.basename(image))
    os.replace(source, signed)


def verify(settings, signed, name):
    """Refuses the signed image unless the signing tool verifies each of its signatures
    against the certificates of the PKCS#12 file alone (check_certificate() reads them)."""
    with tempfile.NamedTemporaryFile("w", prefix="quennet-chain-", suffix=".pem") as chain:
        chain.write(settings["chain"])
        chain.flush()
        # A time stamp whose authority the chain does not vouch for is reported, not failed:
        # the signature itself is what is verified here. The report runs to pages; the
        # lines that give the reason are those that name an error or a failed verification.
        _run([settings["tool"], "verify", "-in", signed, "-CAfile", chain.name],
             "verifying the signed %s against the certificates in %s" % (
                 name, settings["pkcs12"]),
             reason=lambda line: "rror:" in line or "verification: failed" in line)


def tool(settings):
    """(path, version) of the signing tool, the version as the tool itself states it."""
    shown = _run([settings["tool"], "--version"], "asking %s its version" % settings["tool"])
    found = re.match(r"%s (\S+?),? " % SIGNING_TOOL, shown)
    if not found:
        raise SigningFailed("%s --version: no version in %r" % (settings["tool"],
                                                                 shown[:80]))
    return settings["tool"], found.group(1)
