# SPDX-FileCopyrightText: 2026 Quennet
#
# SPDX-License-Identifier: Apache-2.0

"""The release signed as a releaser signs it: a throwaway root and code-signing certificate
made here, a time-stamp authority on 127.0.0.1, and the 32-bit Windows build's release
target run with the signing settings in its environment.

    release_signing_test.py --windows-builds DIR32 DIR64 --prefix DIR \\
        --cmake CMAKE --image-test tests/image_test.py

The release target writes its archive into the build folder; an archive that was there
before is put back afterwards. The signed images run under Wine only where this host's Wine
starts 32-bit images: only those ship, and only they are signed."""

import datetime
import hashlib
import json
import os
import re
import shutil
import subprocess
import sys
import tempfile
import unittest
import zipfile

from support import bill_of_materials, builds, code_signing, runner, tls_peers
from support.builds import BRELLOW, TARNWICK
from support.certificates import make_certificate
from support.loopback import HOST, free_port
from support.programs import Program
from support.scripted_servers import ScriptedServer
from support.tarnwick_texts import (ANSWERED, CONNECTED, DOWNLOADED, DOWNLOADING, SAVED, START,
                                    connecting, saving)

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
RELEASE = os.path.join(ROOT, "release")
GUIDE = os.path.join(ROOT, "docs", "user_guide.txt")
DAY = datetime.timedelta(days=1)
SIGNING_SETTINGS = ("QUENNET_SIGN_PKCS12", "QUENNET_SIGN_PASSWORD_FILE",
                    "QUENNET_SIGN_TIMESTAMP_URL")
IMAGES = {"TarnwickCli": TARNWICK, "BrellowCli": BRELLOW}
# Stands on PATH in place of a signing tool: records what the tool was given (its arguments,
# its environment, the mode and bytes of the password file it was named) and runs the tool.
OBSERVER = """#!{python}
import json, os, stat, sys
arguments = sys.argv[1:]
record = {{"tool": {tool!r}, "arguments": arguments, "environment": dict(os.environ)}}
for flag, value in zip(arguments, arguments[1:]):
    if flag == "-readpass" or flag == "-passin" and value.startswith("file:"):
        record["file"] = value[len("file:"):] if flag == "-passin" else value
        record["mode"] = stat.S_IMODE(os.stat(record["file"]).st_mode)
        with open(record["file"], "rb") as f:
            record["password"] = f.read().hex()
with open({log!r}, "a") as log:
    log.write(json.dumps(record) + "\\n")
os.execv({real!r}, [{real!r}] + arguments)
"""
# Stands on PATH as a signing tool that no package holds: states a version of its own, logs
# each command it is given, and has the real tool carry it out.
LOCAL_SIGNING_TOOL = """#!{python}
import os, sys
if sys.argv[1:] == ["--version"]:
    print("osslsigncode {version}, using:\\n\\tthe OpenSSL of this host")
    sys.exit(0)
with open({log!r}, "a") as log:
    log.write(sys.argv[1] + "\\n")
os.execv({real!r}, [{real!r}] + sys.argv[1:])
"""


def release_module(name):
    """The module of that name in release/, the release's own code."""
    sys.path.insert(0, RELEASE)
    try:
        return __import__(name)
    finally:
        sys.path.remove(RELEASE)


def environment(pkcs12=None, password_file=None, url=None):
    env = {name: value for name, value in os.environ.items() if name not in SIGNING_SETTINGS}
    for name, value in zip(SIGNING_SETTINGS, (pkcs12, password_file, url)):
        if value is not None:
            env[name] = value
    return env


def utc(*date):
    return datetime.datetime(*date, tzinfo=datetime.timezone.utc)


def shown(moment):
    """A certificate's date as the release's messages give it."""
    return moment.strftime("%Y-%m-%d %H:%M:%S UTC")


def signing_tool(bom):
    """The bill of materials' entry for the signing tool, with its properties as a dict."""
    tools = [tool for tool in bom["metadata"]["tools"]["components"]
             if tool["name"] == "osslsigncode"]
    assert len(tools) == 1, bom["metadata"]["tools"]
    return tools[0], {p["name"]: p["value"] for p in tools[0]["properties"]}


def verify(image, root):
    """osslsigncode's verification of image against root: (exit code, its report)."""
    done = subprocess.run(["osslsigncode", "verify", "-in", image, "-CAfile", root,
                           "-TSA-CAfile", root], capture_output=True, text=True)
    return done.returncode, done.stdout + done.stderr


# How a signature's time stamp shows in the report: osslsigncode 2.5 (Debian 12) says "The
# signature is timestamped: DATE", 2.9 (Debian 13, Debian 12's backports) lists it among the
# "Countersignatures:" as "Timestamp time: DATE".
TIME_STAMPED = re.compile(r"^The signature is timestamped: "
                          r"|^Countersignatures:\n\s+Timestamp time: ", re.M)


def signatures(report):
    """[(digest, time-stamped)] of each signature that the report shows, in its order."""
    found = []
    for part in report.split("Signature Index: ")[1:]:
        digest = part.split("Message digest algorithm  : ", 1)[1].split()[0]
        found.append((digest, bool(TIME_STAMPED.search(part))
                      and "Timestamp Server Signature verification: ok" in part))
    return found


class ReleaseSigning(unittest.TestCase):
    image = TARNWICK
    program = None
    windows = None
    cmake = None
    image_test = None

    @classmethod
    def setUpClass(cls):
        cls.build = cls.windows.folders[32]
        builds.require_built(cls.build, "32-bit Windows build")
        with open(os.path.join(cls.build, "release_archive.txt")) as f:
            cls.archive = f.read().strip()
        cls.kept = None
        if os.path.exists(cls.archive):
            with open(cls.archive, "rb") as f:
                cls.kept = f.read()
        cls.folder = tempfile.mkdtemp(prefix="signing-")
        cls.root = code_signing.make_root(cls.folder)
        cls.signer = code_signing.make_pkcs12(cls.folder, "code_signer", cls.root,
                                              code_signing.CODE_SIGNING)
        cls.built = builds.read_image_list(os.path.join(cls.build, "program_images.txt"))
        with code_signing.TimeStampAuthority(cls.folder, cls.root) as authority:
            cls.stamped = cls.signed_release("stamped", cls.signer, authority.url)
            cls.time_stamps = authority.requests
        cls.unstamped = cls.signed_release("unstamped", cls.signer)

    @classmethod
    def tearDownClass(cls):
        if cls.kept is not None:
            with open(cls.archive, "wb") as f:
                f.write(cls.kept)
        elif os.path.exists(cls.archive):
            os.remove(cls.archive)
        shutil.rmtree(cls.folder, ignore_errors=True)

    @classmethod
    def release(cls, env):
        return subprocess.run([cls.cmake, "--build", cls.build, "--target", "release"],
                              env=env, capture_output=True, text=True, timeout=600)

    @classmethod
    def signed_release(cls, name, signer, url=None):
        """The folder into which the signed release's archive was unpacked."""
        done = cls.release(environment(signer.path, signer.password_file, url))
        if done.returncode != 0:
            raise AssertionError("the signed release failed:\n" + done.stdout + done.stderr)
        unpacked = os.path.join(cls.folder, name)
        with zipfile.ZipFile(cls.archive) as archive:
            archive.extractall(unpacked)
        return unpacked

    def test_both_images_carry_a_sha1_and_a_nested_sha256_signature_time_stamped(self):
        self.assertEqual(self.time_stamps, 2 * len(IMAGES))
        for name in IMAGES:
            for folder, stamped in ((self.stamped, True), (self.unstamped, False)):
                with self.subTest(image=name, time_stamped=stamped):
                    returncode, report = verify(os.path.join(folder, name + ".exe"),
                                                self.root.pem)
                    self.assertEqual(returncode, 0, report)
                    self.assertIn("Number of verified signatures: 2", report)
                    self.assertEqual(signatures(report), [("SHA1", stamped),
                                                          ("SHA256", stamped)], report)

    def test_checksums_list_the_signed_bytes_and_the_build_keeps_its_own_unsigned(self):
        with open(os.path.join(self.stamped, "SHA256SUMS")) as f:
            sums = dict(reversed(line.split("  ", 1)) for line in f.read().splitlines())
        for name in IMAGES:
            with self.subTest(image=name):
                with open(os.path.join(self.stamped, name + ".exe"), "rb") as f:
                    signed = f.read()
                with open(self.built[name], "rb") as f:
                    unsigned = f.read()
                self.assertEqual(sums[name + ".exe"], hashlib.sha256(signed).hexdigest())
                self.assertNotEqual(signed, unsigned)
                returncode, report = verify(self.built[name], self.root.pem)
                self.assertNotEqual(returncode, 0, "the build's own image is signed")

    def test_bill_of_materials_carries_the_signed_images_and_the_signing_tool(self):
        path = os.path.join(self.stamped, "bom.cdx.json")
        self.assertIsNone(bill_of_materials.validation_errors(path))
        with open(path) as f:
            bom = json.load(f)
        signed = {}
        for name in IMAGES:
            with open(os.path.join(self.stamped, name + ".exe"), "rb") as f:
                signed[name + ".exe"] = hashlib.sha256(f.read()).hexdigest()
        self.assertEqual(bill_of_materials.image_hashes(bom), signed)
        # As Windows names the signer: the certificate's common name.
        self.assertEqual(bom["metadata"]["component"]["properties"],
                         [{"name": "quennet:signer", "value": "Quennet test code_signer"}])
        tool, properties = signing_tool(bom)
        path = shutil.which("osslsigncode")
        self.assertEqual(properties["quennet:file"], path)
        owner = subprocess.run(["dpkg-query", "-S", os.path.realpath(path)],
                               capture_output=True, text=True).stdout.split(":")[0]
        if owner:
            version = subprocess.run(["dpkg-query", "-W", "-f=${Version}", owner],
                                     capture_output=True, text=True, check=True).stdout
            self.assertEqual((tool["version"], properties["quennet:debian-package"]),
                             (version, owner))

    def test_bill_of_materials_names_the_signing_tool_that_ran_by_its_path(self):
        tools = os.path.join(self.folder, "local_tools")
        log = os.path.join(self.folder, "local_tool.log")
        os.makedirs(tools, exist_ok=True)
        local = os.path.join(tools, "osslsigncode")
        with open(local, "w") as f:
            f.write(LOCAL_SIGNING_TOOL.format(python=sys.executable, version="2.9.99-local",
                                              log=log, real=shutil.which("osslsigncode")))
        os.chmod(local, 0o755)
        env = environment(self.signer.path, self.signer.password_file)
        env["PATH"] = tools + os.pathsep + env["PATH"]
        done = self.release(env)
        self.assertEqual(done.returncode, 0, done.stdout + done.stderr)
        with open(log) as f:
            self.assertEqual(sorted(f.read().split()),
                             ["sign"] * 2 * len(IMAGES) + ["verify"] * len(IMAGES))
        with zipfile.ZipFile(self.archive) as archive:
            bom = json.loads(archive.read("bom.cdx.json"))
        tool, properties = signing_tool(bom)
        self.assertEqual((tool["version"], properties), ("2.9.99-local",
                                                         {"quennet:file": local}))
        self.assertNotIn("purl", tool)

    def test_signed_images_pass_every_image_check(self):
        image_list = os.path.join(self.folder, "signed_images.txt")
        with open(image_list, "w") as f:
            f.writelines("%s %s\n" % (name, os.path.join(self.stamped, name + ".exe"))
                         for name in IMAGES)
        for name in IMAGES:
            with self.subTest(image=name):
                # The link maps that describe the signed copies are the build's.
                done = subprocess.run([sys.executable, self.image_test, name, image_list,
                                       "--link-maps",
                                       os.path.join(self.build, "program_images.txt")],
                                      capture_output=True, text=True, timeout=120)
                self.assertEqual(done.returncode, 0, done.stdout + done.stderr)

    def test_one_changed_byte_fails_the_verification(self):
        for name in IMAGES:
            with self.subTest(image=name):
                changed = os.path.join(self.folder, "changed_" + name + ".exe")
                shutil.copy(os.path.join(self.stamped, name + ".exe"), changed)
                with open(changed, "r+b") as f:
                    f.seek(0x1000)  # in the code
                    byte = f.read(1)
                    f.seek(0x1000)
                    f.write(bytes([byte[0] ^ 0x01]))
                returncode, report = verify(changed, self.root.pem)
                self.assertNotEqual(returncode, 0, report)

    def test_signed_fetcher_fetches_under_wine(self):
        if self.windows.host_bits() != 32:
            self.skipTest("this host's Wine starts no 32-bit images, and only those are signed")
        fetcher = Program(os.path.join(self.stamped, "TarnwickCli.exe"),
                          wine_prefix=self.windows.prefix)
        certificate = make_certificate(self.folder, "served")
        out = os.path.join(self.folder, "fetched.der")
        with tls_peers.legacy_gnutls(certificate,
                                     os.path.join(self.folder, "gnutls.log")) as server:
            result = fetcher.run(["127.0.0.1", str(server.port), out], timeout=60)
        self.assertEqual(result.stdout,
                         START + connecting("127.0.0.1", server.port) + CONNECTED + ANSWERED
                         + DOWNLOADING + DOWNLOADED + saving(out) + SAVED)
        with open(out, "rb") as saved:
            self.assertEqual(saved.read(), certificate.der)

    def assertRefused(self, env, message):
        """The release fails, says message, and leaves no archive, not even an earlier one;
        returns what it said."""
        with open(self.archive, "wb") as f:
            f.write(b"an earlier archive")
        done = self.release(env)
        said = done.stdout + done.stderr
        self.assertNotEqual(done.returncode, 0, said)
        self.assertIn("release not made: ", said)
        self.assertIn(message, said)
        self.assertFalse(os.path.exists(self.archive), "an archive was left behind")
        self.assertFalse(os.path.exists(self.archive + ".part"), "a partial archive was left")
        return said

    def test_a_failing_signing_stops_the_release_with_its_reason(self):
        wrong = os.path.join(self.folder, "wrong.password")
        with open(wrong, "w") as f:
            f.write("not the password\n")
        server_only = code_signing.make_pkcs12(self.folder, "web_server", self.root,
                                               code_signing.SERVER_ONLY)
        named_for_code = code_signing.make_pkcs12(
            self.folder, "named_for_code", self.root, code_signing.SERVER_ONLY,
            subject="/O=Quennet Code Signing Dept/CN=Quennet test web server")
        missing = os.path.join(self.folder, "missing.p12")
        refused = "http://%s:%d/" % (HOST, free_port())
        signer = self.signer
        cases = [
            ("wrong password", environment(signer.path, wrong), "invalid password"),
            ("no such certificate file", environment(missing, signer.password_file),
             "QUENNET_SIGN_PKCS12: no such file: " + missing),
            ("no such password file", environment(signer.path, missing + ".password"),
             "QUENNET_SIGN_PASSWORD_FILE: no such file"),
            ("no password file given", environment(signer.path),
             "QUENNET_SIGN_PKCS12 is set but QUENNET_SIGN_PASSWORD_FILE is not"),
            ("password without certificate", environment(None, signer.password_file),
             "QUENNET_SIGN_PASSWORD_FILE is set but QUENNET_SIGN_PKCS12 is not"),
            ("certificate not for code", environment(server_only.path,
                                                     server_only.password_file),
             "is not for code signing"),
            ("Code Signing in the subject only", environment(named_for_code.path,
                                                             named_for_code.password_file),
             # OpenSSL 3.0 and 3.5 space the subject's fields apart differently.
             "Quennet test web server is not for code signing"),
            ("time-stamp authority refuses", environment(signer.path, signer.password_file,
                                                         refused),
             "and a time stamp from %s failed" % refused),
        ]
        for name, env, message in cases:
            with self.subTest(case=name):
                self.assertRefused(env, message)

    def test_a_certificate_outside_its_dates_stops_the_release_before_signing(self):
        now = datetime.datetime.now(datetime.timezone.utc).replace(microsecond=0)
        expired = (utc(2020, 1, 1), utc(2020, 2, 1))
        later = (now + 365 * DAY, now + 730 * DAY)
        current = (now - DAY, now + 365 * DAY)
        old_root = make_certificate(self.folder, "expired_root",
                                    "/CN=Quennet test expired root", ca=True,
                                    valid=(utc(2019, 1, 1), utc(2020, 6, 1)))
        old_intermediate = make_certificate(self.folder, "expired_intermediate",
                                            "/CN=Quennet test expired intermediate",
                                            issuer=self.root, ca=True, valid=expired)
        early_intermediate = make_certificate(self.folder, "early_intermediate",
                                              "/CN=Quennet test early intermediate",
                                              issuer=self.root, ca=True, valid=later)
        cases = [  # the signer's dates, issuer and chain; the one refused, and why
            ("expired", expired, self.root, None,
             "Quennet test expired", "has expired", expired),
            ("not valid yet", later, self.root, None,
             "Quennet test not valid yet", "is not valid yet", later),
            ("under an expired intermediate", current, old_intermediate,
             [old_intermediate, self.root], "Quennet test expired intermediate",
             "has expired", expired),
            ("under an intermediate not valid yet", current, early_intermediate,
             [early_intermediate, self.root], "Quennet test early intermediate",
             "is not valid yet", later),
            ("under an expired root", current, old_root, None,
             "Quennet test expired root", "has expired", (utc(2019, 1, 1), utc(2020, 6, 1))),
        ]
        for number, (name, valid, issuer, chain, refused, verdict, dates) in enumerate(cases):
            with self.subTest(case=name):
                signer = code_signing.make_pkcs12(self.folder, "dated_%d" % number, issuer,
                                                  code_signing.CODE_SIGNING,
                                                  subject="/CN=Quennet test " + name,
                                                  valid=valid, chain=chain)
                self.assertRefused(environment(signer.path, signer.password_file),
                                   "%s %s: it is valid from %s to %s" % (
                                       refused, verdict, *map(shown, dates)))

    def test_a_certificate_near_its_end_signs_with_a_warning(self):
        now = datetime.datetime.now(datetime.timezone.utc).replace(microsecond=0)
        ends = now + 10 * DAY
        signer = code_signing.make_pkcs12(self.folder, "near_end", self.root,
                                          code_signing.CODE_SIGNING, valid=(now - DAY, ends))
        done = self.release(environment(signer.path, signer.password_file))
        said = done.stdout + done.stderr
        self.assertEqual(done.returncode, 0, said)
        # The only warning, since its root lasts.
        self.assertEqual(said.count("warning: "), 1, said)
        self.assertIn("Quennet test near_end expires on %s" % shown(ends), said)
        unpacked = os.path.join(self.folder, "near_end")
        with zipfile.ZipFile(self.archive) as archive:
            archive.extractall(unpacked)
        for name in IMAGES:
            with self.subTest(image=name):
                returncode, report = verify(os.path.join(unpacked, name + ".exe"),
                                            self.root.pem)
                self.assertEqual(returncode, 0, report)

    def test_an_image_that_the_chain_given_does_not_vouch_for_stops_the_release(self):
        # The chain stops below its root, so nothing the file holds vouches for the
        # signatures, though each certificate is valid and signing itself succeeds.
        intermediate = make_certificate(self.folder, "intermediate",
                                        "/CN=Quennet test intermediate", issuer=self.root,
                                        ca=True)
        signer = code_signing.make_pkcs12(self.folder, "rootless", intermediate,
                                          code_signing.CODE_SIGNING, chain=[intermediate])
        said = self.assertRefused(environment(signer.path, signer.password_file),
                                  "verifying the signed TarnwickCli.exe against the "
                                  "certificates in %s failed" % signer.path)
        self.assertIn("unable to get issuer certificate", said)

    def test_each_form_of_the_password_file_gives_both_tools_its_first_line(self):
        release_signing = release_module("release_signing")
        password = b"release password"
        tools = os.path.join(self.folder, "observed_tools")
        log = os.path.join(self.folder, "tools.log")
        os.makedirs(tools, exist_ok=True)
        for tool in ("openssl", "osslsigncode"):
            with open(os.path.join(tools, tool), "w") as f:
                f.write(OBSERVER.format(python=sys.executable, tool=tool, log=log,
                                        real=shutil.which(tool)))
            os.chmod(os.path.join(tools, tool), 0o755)
        image = self.built["TarnwickCli"]
        cases = [  # the file's bytes, and what the signing says when it refuses them
            ("line end", password + b"\n", None),
            ("CRLF", password + b"\r\n", None),
            ("second line", password + b"\nsecond line\n", None),
            ("CRLF and a second line", password + b"\r\nsecond line\r\n", None),
            ("no line end", password, None),
            ("empty first line", b"\n" + password + b"\n", "the first line of"),
            ("NUL byte", password + b"\0\n", "holds a NUL byte"),
            ("longer than openssl reads", b"x" * 1024 + b"\n", "longer than 1023 bytes"),
            ("wrong password", b"not the password\r\n", "invalid password"),
        ]
        path = os.environ["PATH"]
        for name, content, refusal in cases:
            with self.subTest(case=name):
                password_file = os.path.join(self.folder, "form.password")
                with open(password_file, "wb") as f:
                    f.write(content)
                signed = os.path.join(self.folder, "form.exe")
                if os.path.exists(log):
                    os.remove(log)
                os.environ["PATH"] = tools + os.pathsep + path
                try:
                    settings = release_signing.requested(
                        environment(self.signer.path, password_file))
                    release_signing.check_certificate(settings)
                    release_signing.sign(settings, image, signed, "TarnwickCli")
                    failure = None
                except release_signing.SigningFailed as refused:
                    failure = str(refused)
                finally:
                    os.environ["PATH"] = path
                calls = []
                if os.path.exists(log):
                    with open(log) as f:
                        calls = [json.loads(line) for line in f]
                given = [call for call in calls if "file" in call]
                # The checks of each call below mean something only where tools were called:
                # every case but a refusal of the file's form reaches them.
                self.assertEqual(bool(calls), refusal in (None, "invalid password"),
                                 "the tools called: %r" % [call["tool"] for call in calls])
                for call in calls:
                    for text in call["arguments"] + list(call["environment"].values()):
                        self.assertNotIn(password.decode(), text, call["tool"])
                for call in given:
                    self.assertEqual(call["mode"], 0o600, call["tool"])
                    self.assertFalse(os.path.exists(call["file"]), "password file left behind")
                if refusal is None:
                    self.assertIsNone(failure)
                    self.assertEqual([(call["tool"], bytes.fromhex(call["password"]))
                                      for call in given],
                                     [("openssl", password)] + [("osslsigncode", password)] * 2)
                    returncode, report = verify(signed, self.root.pem)
                    self.assertEqual(returncode, 0, report)
                    self.assertIn("Number of verified signatures: 2", report)
                    os.remove(signed)
                else:
                    self.assertIsNotNone(failure, "signed with " + repr(content))
                    self.assertIn(refusal, failure)
                    self.assertIn("QUENNET_SIGN_PASSWORD_FILE" if given == []
                                  else password_file, failure)
                    self.assertFalse([call for call in calls if call["tool"] == "osslsigncode"],
                                     "signed after a refusal")
                    self.assertFalse(os.path.exists(signed))

    def test_a_time_stamp_authority_that_never_answers_stops_the_release(self):
        make_release = release_module("make_release")
        release_signing = release_module("release_signing")
        bound = release_signing.TOOL_SECONDS
        release_signing.TOOL_SECONDS = 3
        archive = os.path.join(self.folder, "silent.zip")
        environ = dict(os.environ)
        try:
            # Takes the connection and the query, and never answers.
            with ScriptedServer(hold=True, read_probe=False) as silent:
                os.environ.update(environment(self.signer.path, self.signer.password_file,
                                              "http://%s:%d/" % (HOST, silent.port)))
                with self.assertRaises(SystemExit) as stopped:
                    make_release.main([
                        archive, GUIDE,
                        self.built["TarnwickCli"], "--product", "QuennetTools",
                        "--version", "2.0.0", "--source-dir", ROOT,
                        "--licence", os.path.join(ROOT, "LICENSE"),
                        "--notices", os.path.join(self.build, "THIRD-PARTY-NOTICES.txt"),
                        "--record", os.path.join(self.build, "third_party.json")])
        finally:
            release_signing.TOOL_SECONDS = bound
            os.environ.clear()
            os.environ.update(environ)
        self.assertIn("no answer within 3 s", str(stopped.exception))
        self.assertFalse(os.path.exists(archive))


if __name__ == "__main__":
    runner.main([ReleaseSigning], paths=["cmake", "image_test"])
