# SPDX-FileCopyrightText: 2026 Quennet
#
# SPDX-License-Identifier: Apache-2.0

"""Ports on 127.0.0.1, and servers that are programs of their own.

Every server of the tests gets its port one way, on_a_free_port: a port that nothing
listens on now, and another one when someone took it between the look and the server's
start. That holds for servers in this process (listening_socket) and for server programs
that are given their port on their command line (ServerProcess)."""

import errno
import socket
import subprocess
import time

HOST = "127.0.0.1"
ATTEMPTS = 3


class PortTaken(RuntimeError):
    """The server could not have its port: someone took it first, or the server ended
    before it accepted, which a taken port is the likely cause of."""


def free_port():
    """A loopback port that nothing listens on now: a connection there is refused, and a
    server started right after can take it."""
    with socket.socket() as probe:
        probe.bind((HOST, 0))
        return probe.getsockname()[1]


def on_a_free_port(start):
    """start(port) on a free port; when it raises PortTaken, again on another one, a few
    times. Returns what start returns."""
    for attempt in range(ATTEMPTS):
        try:
            return start(free_port())
        except PortTaken:
            if attempt == ATTEMPTS - 1:
                raise
    raise AssertionError("not reached")


def listening_socket(backlog, port=None):
    """A socket of this process listening on a free loopback port, or on the port given,
    which raises PortTaken where someone else has it."""
    def listen(port):
        listener = socket.socket()
        # A port asked for by its number may still hold closed connections of earlier runs.
        listener.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, port is not None)
        try:
            listener.bind((HOST, port))
        except OSError as error:
            listener.close()
            if error.errno == errno.EADDRINUSE:
                raise PortTaken("port %d taken" % port) from error
            raise
        listener.listen(backlog)
        return listener
    return on_a_free_port(listen) if port is None else listen(port)


def wait_until_accepting(port, process, seconds=30):
    end = time.monotonic() + seconds
    while time.monotonic() < end:
        if process.poll() is not None:
            raise PortTaken("server ended early with %d" % process.returncode)
        try:
            with socket.create_connection((HOST, port), timeout=1):
                return
        except OSError:
            time.sleep(0.1)
    raise RuntimeError("server never accepted on port %d" % port)


class ServerProcess:
    """A server program started on a free loopback port, command_for_port(port) being its
    command line, with its output in log_path; accepting once entered, stopped by its own
    process id on leaving. Port holds its port."""

    def __init__(self, command_for_port, log_path):
        self.command_for_port = command_for_port
        self.log = open(log_path, "wb")
        self.process = None
        self.port = None

    def _start(self, port):
        self.port = port
        self.process = subprocess.Popen(self.command_for_port(port), stdout=self.log,
                                        stderr=subprocess.STDOUT, stdin=subprocess.DEVNULL)
        try:
            wait_until_accepting(port, self.process)
        except RuntimeError:
            self._stop()
            raise
        return self

    def _stop(self):
        if self.process is not None and self.process.poll() is None:
            self.process.terminate()
            try:
                self.process.wait(10)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait()

    def __enter__(self):
        try:
            return on_a_free_port(self._start)
        except BaseException:
            self.log.close()
            raise

    def __exit__(self, *exc):
        self._stop()
        self.log.close()
