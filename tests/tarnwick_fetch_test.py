# SPDX-FileCopyrightText: 2026 Quennet
#
# SPDX-License-Identifier: Apache-2.0

"""TarnwickCli against scripted servers on loopback: every way a fetch can end."""

import contextlib
import errno
import os
import re
import shutil
import stat
import subprocess
import tempfile
import threading
import time
import unittest

from support import runner
from support.builds import TARNWICK
from support.scripted_servers import PROBE, ScriptedServer, UnansweredListener, tls_answer
from support.tarnwick_texts import (ANSWERED, CONNECT_FAILED, CONNECTED, DOWNLOADED,
                                    DOWNLOADING, GRACE, IMPROPER, INCOMPLETE, NO_FILE,
                                    NO_RESPONSE, NOT_WRITTEN, REFUSAL, SAVED, SLACK, START,
                                    TIME_OUT, TIME_OUT_EARLIEST, WRITE_FAILED, connecting,
                                    saving)

CERTIFICATE = bytes((0x30 + 7 * i) & 0xFF for i in range(1310))
# The test-only Windows program that holds a file as a scanner does and reads its DACL.
SAVE_WITNESS = "tests/save_witness.exe"
# An ordinary user for the saves that permission bits decide, which bind root not at all.
ORDINARY_ID = 65534


# One call in Wine's relay trace: "Call DLL.Function(arguments) ret=..." and its
# "Ret  DLL.Function() retval=VALUE ret=...".
RELAY_CALL = re.compile(r"^(\w+):Call [\w.]+?\.(\w+)\((.*)\) ret=\w+$")
RELAY_RETURN = re.compile(r"^(\w+):Ret  [\w.]+?\.(\w+)\(\) retval=(\w+) ret=\w+$")


def relay_calls(trace):
    """[(function, arguments as text, return value)] in the order the calls were made."""
    calls, open_calls = [], {}
    for line in trace.splitlines():
        called = RELAY_CALL.match(line)
        if called:
            open_calls.setdefault(called.group(1, 2), []).append(len(calls))
            calls.append([called.group(2), called.group(3), None])
            continue
        returned = RELAY_RETURN.match(line)
        if returned and open_calls.get(returned.group(1, 2)):
            calls[open_calls[returned.group(1, 2)].pop()][2] = int(returned.group(3), 16)
    return [tuple(call) for call in calls]


def first_argument(arguments):
    return int(arguments.split(",")[0].split()[0], 16)


def fetched(port, path):
    return (START + connecting("127.0.0.1", port) + CONNECTED + ANSWERED + DOWNLOADING
            + DOWNLOADED + saving(path))


def always_full(path):
    try:
        with open(path, "wb", buffering=0) as device:
            device.write(b"x")
    except OSError as error:
        return error.errno == errno.ENOSPC
    return False


class Fetch(unittest.TestCase):
    image = TARNWICK
    program = None
    windows = None  # builds.WindowsBuilds, set by the runner under Wine

    def setUp(self):
        self.folder = tempfile.TemporaryDirectory()
        self.out = os.path.join(self.folder.name, "server.der")

    def tearDown(self):
        self.folder.cleanup()

    def fetch(self, port, path=None):
        result = self.program.run(["127.0.0.1", str(port), path or self.out], timeout=90)
        self.assertEqual(result.returncode, 0)
        return result

    def fetch_to(self, path, certificate=CERTIFICATE):
        """Serves the certificate, saves it to path and returns the run's output after the
        lines that lead up to the save."""
        with ScriptedServer([tls_answer(certificate)], hold=True) as server:
            result = self.fetch(server.port, path)
        lead = fetched(server.port, path)
        self.assertEqual(result.stdout[:len(lead)], lead)
        return result.stdout[len(lead):]

    def windows_path(self, path):
        return "Z:" + path.replace("/", "\\") if self.program.under_wine else path

    def assertNoFile(self):
        self.assertFalse(os.path.exists(self.out))

    def assertSaved(self, certificate):
        with open(self.out, "rb") as saved:
            self.assertEqual(saved.read(), certificate)

    def test_certificate_in_one_answer_or_split_over_two(self):
        answer = tls_answer(CERTIFICATE)
        small = tls_answer(CERTIFICATE, record_size=16)
        for name, script in (("one answer", [answer + b"\x16\x03\x01"]),
                             ("split", [answer[:1024], answer[1024:]]),
                             ("same record", [tls_answer(CERTIFICATE, own_record=False)]),
                             ("records of 16 bytes", [small])):
            with self.subTest(name), ScriptedServer(script, hold=True) as server:
                result = self.fetch(server.port)
                self.assertEqual(server.probe, PROBE)
                self.assertEqual(result.stdout, fetched(server.port, self.out) + SAVED)
                self.assertSaved(CERTIFICATE)

    def test_answer_cut_anywhere_is_read_whole(self):
        answer = tls_answer(CERTIFICATE)
        pieces = [answer[i:i + 40] for i in range(0, len(answer), 40)]
        # Records of 16 bytes, so that the receives end inside record headers as well.
        small = tls_answer(CERTIFICATE, record_size=16)
        small_pieces = [small[i:i + 47] for i in range(0, len(small), 47)]
        for name, script, pause in (
                ("records of 16 bytes, 47 bytes every 20 ms", small_pieces, 0.02),
                ("ServerHello record alone first", [answer[:79], answer[79:]], 0.2),
                ("cut inside the Certificate header", [answer[:88], answer[88:]], 0.2),
                ("three parts", [answer[:50], answer[50:600], answer[600:]], 0.2),
                ("40 bytes every 20 ms", pieces, 0.02)):
            with self.subTest(name), ScriptedServer(script, pause=pause, hold=True) as server:
                result = self.fetch(server.port)
                self.assertEqual(result.stdout, fetched(server.port, self.out) + SAVED)
                self.assertSaved(CERTIFICATE)

    def test_plain_refusal_on_a_connection_held_open_is_judged_at_once(self):
        for name, reply in (("SMTP banner", b"220 mail.example ESMTP ready\r\n"),
                            ("TLS alert", b"\x15\x03\x01\x00\x02\x02\x46")):
            with self.subTest(name), ScriptedServer([reply], hold=True) as server:
                result = self.fetch(server.port)
                self.assertEqual(result.stdout, START + connecting("127.0.0.1", server.port)
                                 + CONNECTED + IMPROPER)
                self.assertLess(result.seconds, self.program.bound(REFUSAL))
                self.assertNoFile()

    def test_certificate_that_trickles_ends_at_the_deadline(self):
        answer = tls_answer(CERTIFICATE)
        trickle = [answer[:200]] + [answer[i:i + 1] for i in range(200, 300)]
        with ScriptedServer(trickle, pause=0.1, hold=True) as server:
            result = self.fetch(server.port)
        self.assertEqual(result.stdout, START + connecting("127.0.0.1", server.port) + CONNECTED
                         + ANSWERED + DOWNLOADING + INCOMPLETE)
        # The completion's deadline, with no grace: the worker has ended by then.
        self.assertTrue(TIME_OUT_EARLIEST < result.seconds
                        < self.program.bound(TIME_OUT + SLACK), result.seconds)
        self.assertNoFile()

    def test_answer_of_89_bytes_then_a_close_is_too_short_and_90_is_enough(self):
        ninety = tls_answer(b"\x7f", own_record=False)
        self.assertEqual(len(ninety), 90)
        with ScriptedServer([ninety[:89]]) as server:
            result = self.fetch(server.port)
        self.assertEqual(result.stdout,
                         START + connecting("127.0.0.1", server.port) + CONNECTED + IMPROPER)
        self.assertNoFile()
        with ScriptedServer([ninety], hold=True) as server:
            result = self.fetch(server.port)
        self.assertEqual(result.stdout, fetched(server.port, self.out) + SAVED)
        self.assertSaved(b"\x7f")

    def test_server_that_closes_without_sending(self):
        with ScriptedServer([]) as server:
            result = self.fetch(server.port)
        self.assertEqual(result.stdout,
                         START + connecting("127.0.0.1", server.port) + CONNECTED + IMPROPER)
        self.assertNoFile()

    def test_server_that_never_answers_times_out_as_no_response(self):
        with ScriptedServer([], hold=True) as server:
            result = self.fetch(server.port)
        self.assertEqual(result.stdout,
                         START + connecting("127.0.0.1", server.port) + CONNECTED + NO_RESPONSE)
        self.assertTrue(TIME_OUT_EARLIEST < result.seconds
                        < self.program.bound(TIME_OUT + GRACE + SLACK), result.seconds)
        self.assertNoFile()

    def test_connection_that_never_completes_times_out_as_connect_failure(self):
        with UnansweredListener() as listener:
            result = self.fetch(listener.port)
        self.assertEqual(result.stdout,
                         START + connecting("127.0.0.1", listener.port) + CONNECT_FAILED)
        self.assertTrue(TIME_OUT_EARLIEST < result.seconds
                        < self.program.bound(TIME_OUT + GRACE + SLACK), result.seconds)

    def test_stall_in_the_middle_of_the_certificate(self):
        answer = tls_answer(CERTIFICATE)
        with ScriptedServer([answer[:1024]], hold=True) as server:
            result = self.fetch(server.port)
        self.assertEqual(result.stdout, START + connecting("127.0.0.1", server.port) + CONNECTED
                         + ANSWERED + DOWNLOADING + INCOMPLETE)
        self.assertTrue(TIME_OUT_EARLIEST < result.seconds
                        < self.program.bound(TIME_OUT + GRACE + SLACK), result.seconds)
        self.assertNoFile()

    def test_existing_file_kept_by_a_failing_fetch_and_replaced_by_a_good_one(self):
        with open(self.out, "wb") as old:
            old.write(b"previous content, longer than the new certificate" * 100)
        with ScriptedServer([b"HTTP/1.0 400 Bad Request\r\n\r\n" + b"x" * 100]) as server:
            result = self.fetch(server.port)
        self.assertTrue(result.stdout.endswith(DOWNLOADING + IMPROPER), result.stdout)
        self.assertSaved(b"previous content, longer than the new certificate" * 100)
        self.assertEqual(self.fetch_to(self.out), SAVED)
        self.assertSaved(CERTIFICATE)
        # The new file took the old one's place: nothing else is left beside it.
        self.assertEqual(os.listdir(self.folder.name), ["server.der"])

    def test_replaced_file_keeps_its_permissions_and_a_new_one_follows_the_umask(self):
        if self.program.under_wine:
            self.skipTest("Windows files have no POSIX permission bits")
        with open(self.out, "wb") as old:
            old.write(b"old")
        os.chmod(self.out, 0o640)
        link = os.path.join(self.folder.name, "link.der")
        os.symlink("server.der", link)
        for name, path in (("file", self.out), ("symbolic link to it", link)):
            with self.subTest(name):
                self.assertEqual(self.fetch_to(path), SAVED)
                self.assertSaved(CERTIFICATE)
                self.assertEqual(stat.S_IMODE(os.stat(self.out).st_mode), 0o640)
        self.assertTrue(os.path.islink(link))
        self.assertEqual(sorted(os.listdir(self.folder.name)), ["link.der", "server.der"])
        os.remove(self.out)
        mask = os.umask(0o027)
        try:
            self.assertEqual(self.fetch_to(self.out), SAVED)
        finally:
            os.umask(mask)
        self.assertEqual(stat.S_IMODE(os.stat(self.out).st_mode), 0o640)

    def witness_image(self):
        """The Windows build's save_witness; skips the test natively."""
        if not self.program.under_wine:
            self.skipTest("Windows alone: a hold that keeps a file from being replaced, "
                          "a DACL, a flush of the system's cache")
        return self.windows.image(SAVE_WITNESS)

    def witness(self, *args):
        """save_witness started with args under Wine, beside the fetcher."""
        return subprocess.Popen([self.program.loader, self.witness_image()] + list(args),
                                stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                env=self.program.environment("$P$G"))

    def dacl(self, path):
        reading = self.witness("dacl", self.windows_path(path))
        out, _ = reading.communicate(timeout=60)
        self.assertEqual(reading.returncode, 0, out)
        return out.decode("latin-1").strip()

    def test_replaced_file_keeps_its_dacl_as_windows_reads_it(self):
        # Wine keeps a DACL in the file's mode: one without an entry for everyone here.
        with open(self.out, "wb") as old:
            old.write(b"old")
        os.chmod(self.out, 0o600)
        before = (self.dacl(self.out), os.stat(self.out).st_ino)
        other = os.path.join(self.folder.name, "new.der")
        self.assertEqual(self.fetch_to(self.windows_path(other)), SAVED)
        self.assertNotEqual(self.dacl(other), before[0], "a new file would pass unchanged")
        self.assertEqual(self.fetch_to(self.windows_path(self.out)), SAVED)
        self.assertSaved(CERTIFICATE)
        self.assertEqual((self.dacl(self.out), os.stat(self.out).st_ino != before[1]),
                         (before[0], True))
        self.assertEqual(sorted(os.listdir(self.folder.name)), ["new.der", "server.der"])

    def traced_fetch(self, path):
        """The calls that the fetcher made while it saved to path, from Wine's relay trace."""
        self.witness_image()
        env = self.program.environment("$P$G")
        env.update(WINEDEBUG="+relay")
        with ScriptedServer([tls_answer(CERTIFICATE)], hold=True) as server, \
                tempfile.TemporaryFile() as trace:
            done = subprocess.run(self.program.command(["127.0.0.1", str(server.port), path]),
                                  env=env, stdout=subprocess.PIPE, stderr=trace, timeout=300)
            trace.seek(0)
            calls = relay_calls(trace.read().decode("latin-1"))
        self.assertTrue(done.stdout.replace(b"\r\n", b"\n").decode("latin-1").endswith(SAVED))
        return calls

    def test_new_file_reaches_the_disk_before_it_takes_the_name_and_a_device_is_not_flushed(self):
        with open(self.out, "wb") as old:
            old.write(b"old")
        calls = self.traced_fetch(self.windows_path(self.out))
        self.assertSaved(CERTIFICATE)
        stream = next(value for name, arguments, value in calls
                      if name == "fopen" and "\\\\tnw" in arguments)
        descriptor = next((value for name, arguments, value in calls
                           if name == "_fileno" and first_argument(arguments) == stream), None)
        handle = next((value for name, arguments, value in calls
                       if name == "_get_osfhandle" and first_argument(arguments) == descriptor),
                      None)
        self.assertIsNotNone(handle, "the new file's stream never gave its system handle")
        steps = [(name, value) for name, arguments, value in calls
                 if (name in ("fflush", "fclose") and first_argument(arguments) == stream)
                 or (name == "FlushFileBuffers" and first_argument(arguments) == handle)
                 or name in ("SetFileSecurityA", "MoveFileExA")]
        # The runtime's flush, the system's, the close, the old file's DACL, the move.
        self.assertEqual(steps, [("fflush", 0), ("FlushFileBuffers", 1), ("fclose", 0),
                                 ("SetFileSecurityA", 1), ("MoveFileExA", 1)])
        self.assertNotIn("FlushFileBuffers", [call[0] for call in self.traced_fetch("NUL")])

    def test_held_file_is_waited_for_and_a_lasting_hold_never_turns_into_a_write_in_place(self):
        # A program holding the file that the save replaces makes the move fail, as access
        # denied. The hold shares writing: a write in place would go through it. A second
        # holder of the new file, sharing no deletion, keeps the failed save from removing it.
        old_bytes = b"the previous certificate file"
        for name, lets_go, holds_new in (("hold that ends soon", True, False),
                                         ("hold for the whole run", False, False),
                                         ("new file held as well", False, True)):
            with self.subTest(name):
                with open(self.out, "wb") as old:
                    old.write(old_bytes)
                inode = os.stat(self.out).st_ino
                holder = self.witness("hold", self.windows_path(self.out))
                new_holder = None
                try:
                    self.assertEqual(holder.stdout.readline().strip(), b"held")
                    with ScriptedServer([tls_answer(CERTIFICATE)], hold=True) as server:
                        fetch = subprocess.Popen(
                            self.program.command(["127.0.0.1", str(server.port),
                                                  self.windows_path(self.out)]),
                            stdout=subprocess.PIPE, env=self.program.environment("$P$G"))
                        if lets_go:
                            self.let_go_once_staged(holder, fetch)
                        if holds_new:
                            staged = os.path.join(self.folder.name, self.staged_name(fetch))
                            new_holder = self.witness("hold", self.windows_path(staged))
                            self.assertEqual(new_holder.stdout.readline().strip(), b"held")
                        out, _ = fetch.communicate(timeout=90)
                finally:
                    holder.stdin.close()
                    holder.wait(60)
                    if new_holder:
                        new_holder.stdin.close()
                        new_holder.wait(60)
                result = out.replace(b"\r\n", b"\n").decode("latin-1")
                lead = fetched(server.port, self.windows_path(self.out))
                left = ""
                if holds_new:
                    left = ("\t Error: Failed to delete the temporary file %s. Delete it once no"
                            " other program uses it.\n\n" % self.windows_path(staged))
                    self.assertEqual(sorted(os.listdir(self.folder.name)),
                                     sorted(["server.der", os.path.basename(staged)]))
                    os.remove(staged)
                self.assertEqual(result, lead + (SAVED if lets_go else NOT_WRITTEN) + left)
                self.assertSaved(CERTIFICATE if lets_go else old_bytes)
                self.assertEqual(os.stat(self.out).st_ino != inode, lets_go)
                self.assertEqual(os.listdir(self.folder.name), ["server.der"])

    def staged_name(self, fetch):
        """The name of the save's new file beside the path, once it appears."""
        deadline = time.monotonic() + 60
        while True:
            names = [name for name in os.listdir(self.folder.name) if name.startswith("tnw")]
            if names:
                return names[0]
            self.assertIsNone(fetch.poll(), "the fetch ended before its save made a new file")
            self.assertLess(time.monotonic(), deadline)
            time.sleep(0.005)

    def let_go_once_staged(self, holder, fetch):
        """Lets the holder go a fifth of a second after the save's new file appears beside
        the held one: the save's first move has found the file held by then."""
        self.staged_name(fetch)
        time.sleep(0.2)
        holder.stdin.write(b"\n")
        holder.stdin.flush()
        holder.wait(60)

    def test_file_with_two_names_is_written_in_place(self):
        with open(self.out, "wb") as old:
            old.write(b"old")
        other = os.path.join(self.folder.name, "other.der")
        os.link(self.out, other)
        self.assertEqual(self.fetch_to(self.out), SAVED)
        self.assertSaved(CERTIFICATE)
        with open(other, "rb") as second:
            self.assertEqual(second.read(), CERTIFICATE)
        self.assertTrue(os.path.samefile(self.out, other))
        self.assertEqual(sorted(os.listdir(self.folder.name)), ["other.der", "server.der"])

    def ordinary_user_command(self):
        """The command prefix that runs the fetcher as a user whom permission bits bind: none
        where the test runs as one, else setpriv to uid and gid 65534."""
        if self.program.under_wine:
            self.skipTest("Wine runs only for the user who owns its prefix")
        if os.geteuid() != 0:
            return []
        if shutil.which("setpriv") is None:
            self.skipTest("needs setpriv to run the fetcher as an ordinary user")
        prefix = ["setpriv", "--reuid=%d" % ORDINARY_ID, "--regid=%d" % ORDINARY_ID,
                  "--clear-groups"]
        tried = subprocess.run(prefix + self.program.command(["-h"]), capture_output=True,
                               timeout=60)
        if tried.returncode != 0:
            self.skipTest("cannot run the fetcher as uid %d: %s" % (
                ORDINARY_ID, tried.stderr.decode(errors="replace").strip()))
        return prefix

    def fetch_as_ordinary_user(self, prefix, path):
        """fetch_to, with the fetcher run behind the prefix."""
        with ScriptedServer([tls_answer(CERTIFICATE)], hold=True) as server:
            done = subprocess.run(prefix + self.program.command(["127.0.0.1", str(server.port),
                                                                 path]),
                                  capture_output=True, env=self.program.environment("$P$G"),
                                  timeout=90)
        self.assertEqual(done.returncode, 0, done.stderr)
        output = done.stdout.decode("latin-1")
        lead = fetched(server.port, path)
        self.assertEqual(output[:len(lead)], lead)
        return output[len(lead):]

    def test_ordinary_user_saves_whatever_the_rights_allow(self):
        prefix = self.ordinary_user_command()
        as_root = os.geteuid() == 0
        os.chmod(self.folder.name, 0o755)
        old_bytes = b"the previous certificate file"
        # Folder mode, file mode (None: no file), whether the file is another user's, and
        # whether the save goes through.
        cases = (
            ("writable file, folder without write rights", 0o555, 0o666, False, True),
            ("read-only file, folder without write rights", 0o555, 0o444, False, False),
            ("new file, folder without write rights", 0o555, None, False, False),
            ("read-only file, writable folder", 0o777, 0o444, False, False),
            ("another user's writable file, folder where only owners replace files", 0o1777,
             0o666, True, True),
        )
        for name, folder_mode, file_mode, others, saves in cases:
            if others and not as_root:
                continue  # only root can give a file to another user
            with self.subTest(name):
                folder = tempfile.mkdtemp(dir=self.folder.name)
                path = os.path.join(folder, "server.der")
                if file_mode is not None:
                    with open(path, "wb") as old:
                        old.write(old_bytes)
                    os.chmod(path, file_mode)
                    if as_root and not others:
                        os.chown(path, ORDINARY_ID, ORDINARY_ID)
                    before = os.stat(path)
                os.chmod(folder, folder_mode)
                try:
                    self.assertEqual(self.fetch_as_ordinary_user(prefix, path),
                                     SAVED if saves else NO_FILE)
                finally:
                    os.chmod(folder, 0o755)
                self.assertEqual(os.listdir(folder), [] if file_mode is None else ["server.der"])
                if file_mode is None:
                    continue
                with open(path, "rb") as kept:
                    self.assertEqual(kept.read(), CERTIFICATE if saves else old_bytes)
                after = os.stat(path)
                # Written where it was: the same file, its owner and its mode kept.
                self.assertEqual((after.st_ino, after.st_uid, after.st_mode),
                                 (before.st_ino, before.st_uid, before.st_mode))

    @contextlib.contextmanager
    def bind_mounted(self, source, target):
        """The file source mounted on the file target, for as long as the block runs."""
        mounted = subprocess.run(["mount", "--bind", source, target],
                                 capture_output=True, timeout=30)
        if mounted.returncode != 0:
            self.skipTest("cannot bind-mount a file here (needs root): "
                          + mounted.stderr.decode(errors="replace").strip())
        try:
            yield
        finally:
            if subprocess.run(["umount", target], capture_output=True, timeout=30).returncode:
                subprocess.run(["umount", "-l", target], capture_output=True, timeout=30)

    def test_writable_file_mounted_into_a_read_only_file_system_is_written_in_place(self):
        outside = os.path.join(self.folder.name, "outside.der")
        with open(outside, "wb") as old:
            old.write(b"the previous certificate file")
        with self.small_filesystem(64) as disk:
            out = os.path.join(disk, "server.der")
            open(out, "wb").close()
            with self.bind_mounted(outside, out):
                remounted = subprocess.run(["mount", "-o", "remount,ro", disk],
                                           capture_output=True, timeout=30)
                self.assertEqual(remounted.returncode, 0, remounted.stderr)
                self.assertEqual(self.fetch_to(self.windows_path(out)), SAVED)
                self.assertEqual(os.listdir(disk), ["server.der"])
        with open(outside, "rb") as saved:
            self.assertEqual(saved.read(), CERTIFICATE)

    def test_failed_rename_is_reported_without_a_cause(self):
        # A mount point cannot be renamed over: the new file is made and written, and only
        # putting it in the file's place fails.
        with open(self.out, "wb") as old:
            old.write(b"the previous certificate file")
        elsewhere = tempfile.TemporaryDirectory()
        self.addCleanup(elsewhere.cleanup)
        source = os.path.join(elsewhere.name, "mounted.der")
        with open(source, "wb") as mounted:
            mounted.write(b"the previous certificate file")
        with self.bind_mounted(source, self.out):
            self.assertEqual(self.fetch_to(self.windows_path(self.out)), NOT_WRITTEN)
            self.assertEqual(os.listdir(self.folder.name), ["server.der"])
        self.assertSaved(b"the previous certificate file")
        with open(source, "rb") as kept:
            self.assertEqual(kept.read(), b"the previous certificate file")

    def test_output_folder_that_does_not_exist(self):
        path = os.path.join(self.folder.name, "missing", "server.der")
        with ScriptedServer([tls_answer(CERTIFICATE)], hold=True) as server:
            result = self.fetch(server.port, path)
        self.assertEqual(result.stdout, fetched(server.port, path) + NO_FILE)
        self.assertFalse(os.path.exists(os.path.dirname(path)))

    @contextlib.contextmanager
    def full_device(self):
        """A device that is always full. As root, a private node of the same device stands in
        for /dev/full, so that a save that wrongly replaced the file it names could not take
        the machine's own device with it."""
        node = os.path.join(self.folder.name, "full")
        try:
            os.mknod(node, 0o666 | stat.S_IFCHR, os.makedev(1, 7))
        except OSError:
            node = "/dev/full"
        else:
            if not always_full(node):
                os.remove(node)
                node = "/dev/full"
        if not os.path.exists(node):
            self.skipTest("needs a device that is always full")
        yield node
        self.assertTrue(stat.S_ISCHR(os.stat(node).st_mode))

    def test_failed_write_is_not_reported_as_success(self):
        # 800 bytes stay in the stream's buffer until the close: only a checked flush sees
        # them fail. 9000 bytes fail in the write itself.
        with self.full_device() as device:
            for size in (800, 9000):
                with self.subTest(size=size):
                    path = self.windows_path(device)
                    self.assertEqual(self.fetch_to(path, (CERTIFICATE * 7)[:size]),
                                     WRITE_FAILED)
                    self.assertEqual(os.listdir(self.folder.name),
                                     ["full"] if device != "/dev/full" else [])

    def test_devices_and_named_pipes_are_written_to_directly(self):
        device = "NUL" if self.program.under_wine else "/dev/null"
        self.assertEqual(self.fetch_to(device), SAVED)
        if self.program.under_wine:
            return
        pipe = os.path.join(self.folder.name, "pipe")
        os.mkfifo(pipe)
        received = []
        reader = threading.Thread(target=lambda: received.append(open(pipe, "rb").read()),
                                  daemon=True)
        reader.start()
        try:
            self.assertEqual(self.fetch_to(pipe), SAVED)
        finally:
            # Lets a reader that never saw a writer finish.
            if reader.is_alive():
                os.close(os.open(pipe, os.O_WRONLY | os.O_NONBLOCK))
            reader.join(10)
        self.assertEqual(received, [CERTIFICATE])
        self.assertTrue(stat.S_ISFIFO(os.stat(pipe).st_mode))
        self.assertEqual(os.listdir(self.folder.name), ["pipe"])
        # No one reads it: the bytes have nowhere to go, and the run must not wait for a
        # reader that may never come.
        self.assertEqual(self.fetch_to(pipe), NOT_WRITTEN)
        self.assertTrue(stat.S_ISFIFO(os.stat(pipe).st_mode))
        self.assertEqual(os.listdir(self.folder.name), ["pipe"])

    @contextlib.contextmanager
    def small_filesystem(self, kilobytes):
        disk = tempfile.mkdtemp(dir=self.folder.name)
        mounted = subprocess.run(["mount", "-t", "tmpfs", "-o", "size=%dk" % kilobytes,
                                  "tarnwick-test", disk], capture_output=True, timeout=30)
        if mounted.returncode != 0:
            self.skipTest("cannot mount a tmpfs here (needs root): "
                          + mounted.stderr.decode(errors="replace").strip())
        try:
            yield disk
        finally:
            if subprocess.run(["umount", disk], capture_output=True, timeout=30).returncode:
                subprocess.run(["umount", "-l", disk], capture_output=True, timeout=30)

    def test_full_disk_keeps_the_old_file_whole(self):
        old_bytes = b"the previous certificate file"
        # One page left for a certificate of three, and no room at all for one that fits in
        # the stream's buffer.
        for size, pages_left in ((9000, 1), (800, 0)):
            with self.subTest(size=size), self.small_filesystem(64) as disk:
                out = os.path.join(disk, "server.der")
                with open(out, "wb") as old:
                    old.write(old_bytes)
                filler = os.path.join(disk, "filler")
                with open(filler, "wb", buffering=0) as fill:
                    try:
                        while True:
                            fill.write(b"\0" * 4096)
                    except OSError:
                        pass
                os.truncate(filler, max(0, os.path.getsize(filler) - 4096 * pages_left))
                certificate = (CERTIFICATE * 7)[:size]
                self.assertEqual(self.fetch_to(self.windows_path(out), certificate),
                                 WRITE_FAILED)
                with open(out, "rb") as kept:
                    self.assertEqual(kept.read(), old_bytes)
                self.assertEqual(sorted(os.listdir(disk)), ["filler", "server.der"])

    def test_output_pipe_without_a_reader_does_not_stop_the_save(self):
        if self.program.under_wine:
            self.skipTest("a closed pipe ends no Windows program")
        reader, writer = os.pipe()
        os.close(reader)
        with ScriptedServer([tls_answer(CERTIFICATE)], hold=True) as server:
            try:
                done = subprocess.run(self.program.command(["127.0.0.1", str(server.port),
                                                            self.out]),
                                      stdout=writer, stderr=subprocess.DEVNULL, timeout=90)
            finally:
                os.close(writer)
        self.assertEqual(done.returncode, 0)
        self.assertSaved(CERTIFICATE)

if __name__ == "__main__":
    runner.main([Fetch])
