# SPDX-FileCopyrightText: 2026 Quennet
#
# SPDX-License-Identifier: Apache-2.0

"""Runs the real programs for the program tests: the native build directly, the Windows
images under Wine in the tests' prefix. Standard output comes back as text with Windows
line ends turned into plain newlines."""

import fcntl
import os
import pty
import select
import signal
import struct
import subprocess
import termios
import time

from support import wine


class Result:
    def __init__(self, stdout, returncode, seconds):
        self.stdout = stdout
        self.returncode = returncode
        self.seconds = seconds


class Program:
    """One program, native or under Wine."""

    def __init__(self, path, wine_prefix=None):
        self.path = path
        self.wine_prefix = wine_prefix
        self.under_wine = wine_prefix is not None
        self.loader = None
        if self.under_wine:
            self.loader = wine.loader(wine_prefix)

    @property
    def start_seconds(self):
        """What starting and ending the program costs here (Wine's start-up is most of it):
        the slowest of three runs that only show the usage screen."""
        if not hasattr(self, "_start_seconds"):
            self._start_seconds = max(self.run(["-h"]).seconds for _ in range(3))
        return self._start_seconds

    def bound(self, seconds):
        """A bound of seconds on what the program itself takes, as a bound on a run here:
        what starting and ending it costs (start_seconds) comes on top."""
        return seconds + self.start_seconds

    def command(self, args):
        return ([self.loader, self.path] if self.under_wine else [self.path]) + list(args)

    def environment(self, prompt):
        env = wine.environment(self.wine_prefix) if self.under_wine else dict(os.environ)
        env.pop("PROMPT", None)
        if prompt is not None:
            env["PROMPT"] = prompt
        return env

    def run(self, args, prompt="$P$G", stdin=b"", timeout=60, extra_env=None):
        env = self.environment(prompt)
        if extra_env:
            env.update(extra_env)
        start = time.monotonic()
        done = subprocess.run(self.command(args), input=stdin, capture_output=True, env=env,
                              timeout=timeout)
        seconds = time.monotonic() - start
        out = done.stdout
        if self.under_wine:
            out = out.replace(b"\r\n", b"\n")
        return Result(out.decode("latin-1"), done.returncode, seconds)

    def run_on_terminal(self, args, prompt="$P$G", key=None, wait_for=None, size=(50, 250)):
        """Runs the program with standard input and output on a new pseudo-terminal of size
        (rows, columns); returns what it wrote there, as text, and its exit code. With a key,
        waits until wait_for is on the terminal, checks that the program still waits a second
        later, then presses the key. Every wait is bounded: past it the program's process
        group is killed and the run fails."""
        master, slave = pty.openpty()
        fcntl.ioctl(slave, termios.TIOCSWINSZ, struct.pack("HHHH", size[0], size[1], 0, 0))
        process = subprocess.Popen(self.command(args), stdin=slave, stdout=slave,
                                   stderr=subprocess.DEVNULL, env=self.environment(prompt),
                                   close_fds=True, start_new_session=True)
        os.close(slave)
        raw = b""
        start = time.monotonic()
        try:
            while True:
                if time.monotonic() - start > 60:
                    raise AssertionError("program still running:\n%r" % raw)
                if key is not None and wait_for.encode() in raw.replace(b"\r", b""):
                    time.sleep(1.0)
                    if process.poll() is not None:
                        raise AssertionError("the program ended without a key press")
                    os.write(master, key)
                    key = None
                if select.select([master], [], [], 0.1)[0]:
                    try:
                        chunk = os.read(master, 65536)
                    except OSError:  # every holder of the terminal has closed it
                        break
                    if not chunk:
                        break
                    raw += chunk
                elif process.poll() is not None:
                    break
            if key is not None:
                raise AssertionError("%r never appeared:\n%r" % (wait_for, raw))
            process.wait(30)
        finally:
            if process.poll() is None:
                os.killpg(process.pid, signal.SIGKILL)
                process.wait(10)
            os.close(master)
        return raw.decode("latin-1"), process.returncode
