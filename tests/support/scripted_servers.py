# SPDX-FileCopyrightText: 2026 Quennet
#
# SPDX-License-Identifier: Apache-2.0

"""TCP servers in the test's own process on 127.0.0.1, for the fetcher: one that plays a
script of bytes, one whose connections are never accepted, and one that stalls every client
(silent, or answering any client's hello and then sending the rest a byte at a time). The
probe that the fetcher sends and the answers that a TLS server would give are built here
too."""

import os
import select
import socket
import struct
import threading
import time

from support.loopback import HOST, listening_socket

PROBE = bytes.fromhex(
    "16 03 01 00 41 01 00 00 3D 03 01 00 00 00 00 00"
    "00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00"
    "00 00 00 00 00 00 00 00 00 00 00 00 00 16 00 04"
    "00 05 00 0A 00 09 00 64 00 62 00 03 00 06 00 13"
    "00 12 00 63 01 00")


def bytes24(value):
    return struct.pack(">I", value)[1:]


def handshake_record(payload):
    return b"\x16\x03\x01" + struct.pack(">H", len(payload)) + payload


def certificate_message(certificate):
    """A Certificate handshake message whose one entry is certificate (DER)."""
    n = len(certificate)
    return b"\x0b" + bytes24(n + 6) + bytes24(n + 3) + bytes24(n) + certificate


def tls_answer(certificate, hello_length=70, own_record=True, record_size=None):
    """A ServerHello followed by a Certificate message whose first entry is certificate: each
    message in a record of its own, both in one record, or both cut into records of
    record_size bytes, as a server with a small output buffer sends them."""
    hello = b"\x02" + bytes24(hello_length) + b"\x42" * hello_length
    chain = certificate_message(certificate)
    if record_size:
        messages = hello + chain
        return b"".join(handshake_record(messages[i:i + record_size])
                        for i in range(0, len(messages), record_size))
    if own_record:
        return handshake_record(hello) + handshake_record(chain)
    return handshake_record(hello + chain)


class ScriptedServer:
    """Accepts one connection, reads the probe, then plays its script: a list of byte strings
    to send, with a pause between them; then it closes, or holds the connection open until
    the client goes away when hold is true. It listens on a free port, or on port where one
    is given (PortTaken where someone else has it)."""

    def __init__(self, script=(), pause=0.5, hold=False, read_probe=True, port=None):
        self.script = list(script)
        self.pause = pause
        self.hold = hold
        self.read_probe = read_probe
        self.probe = b""
        self.listener = listening_socket(1, port)
        self.port = self.listener.getsockname()[1]
        self.stopping = threading.Event()
        self.thread = threading.Thread(target=self._serve, daemon=True)

    def __enter__(self):
        self.thread.start()
        return self

    def __exit__(self, *exc):
        self.stopping.set()
        self.thread.join(20)
        self.listener.close()

    def _wait_readable(self, sock, seconds):
        end = time.monotonic() + seconds
        while not self.stopping.is_set() and time.monotonic() < end:
            if select.select([sock], [], [], 0.05)[0]:
                return True
        return False

    def _serve(self):
        if not self._wait_readable(self.listener, 60):
            return
        conn, _ = self.listener.accept()
        with conn:
            if self.read_probe:
                while len(self.probe) < len(PROBE) and self._wait_readable(conn, 10):
                    chunk = conn.recv(len(PROBE) - len(self.probe))
                    if not chunk:
                        break
                    self.probe += chunk
            for i, chunk in enumerate(self.script):
                if i:
                    time.sleep(self.pause)
                try:
                    conn.sendall(chunk)
                except OSError:  # the client has gone: the rest of the script has no reader
                    return
            if self.hold:
                # Until the client closes its side (or the test ends).
                while self._wait_readable(conn, 60):
                    try:
                        if not conn.recv(4096):
                            break
                    except OSError:
                        break


class UnansweredListener:
    """A listener whose accept queue is full, so that new connection attempts go unanswered."""

    def __init__(self):
        self.listener = listening_socket(0)
        self.port = self.listener.getsockname()[1]
        self.fillers = []

    def __enter__(self):
        for _ in range(16):
            filler = socket.socket()
            filler.setblocking(False)
            filler.connect_ex((HOST, self.port))
            self.fillers.append(filler)
            if not select.select([], [filler], [], 0.5)[1]:
                return self  # this one's SYN was dropped: the queue is full
        raise RuntimeError("accept queue never filled")

    def __exit__(self, *exc):
        for filler in self.fillers:
            filler.close()
        self.listener.close()


# The suites with the RSA key exchange, after whose Certificate message a server sends
# ServerHelloDone at once; those of RSA_SUITES_TLS12 exist from TLS 1.2 on only.
RSA_SUITES = {0x002F, 0x0035, 0x000A, 0x0005, 0x0004, 0x0009, 0x0064, 0x0062, 0x0003, 0x0006}
RSA_SUITES_TLS12 = {0x003C, 0x003D, 0x009C, 0x009D}
RENEGOTIATION_INFO, RENEGOTIATION_SCSV = 0xFF01, 0x00FF
TLS12 = 0x0303


def client_hello(data):
    """The ClientHello at the start of data, in one or more handshake records, as (version,
    cipher suites, extension types); None while data holds less than the whole hello.
    Raises ValueError on anything else, an SSL 2 hello or plain text."""
    handshake, i = b"", 0
    while i + 5 <= len(data):
        if data[i] != 0x16:
            raise ValueError("not a TLS handshake record")
        end = i + 5 + struct.unpack(">H", data[i + 3:i + 5])[0]
        if end > len(data):
            break
        handshake += data[i + 5:end]
        i = end
    if len(handshake) < 4 or len(handshake) < 4 + int.from_bytes(handshake[1:4], "big"):
        return None
    if handshake[0] != 1:
        raise ValueError("not a ClientHello")
    body = handshake[4:4 + int.from_bytes(handshake[1:4], "big")]
    try:
        version = struct.unpack(">H", body[:2])[0]
        at = 34 + 1 + body[34]
        length = struct.unpack(">H", body[at:at + 2])[0]
        suites = [struct.unpack(">H", body[j:j + 2])[0]
                  for j in range(at + 2, at + 2 + length, 2)]
        at += 2 + length
        at += 1 + body[at]
        extensions = []
        if at + 2 <= len(body):
            end = at + 2 + struct.unpack(">H", body[at:at + 2])[0]
            at += 2
            while at + 4 <= end:
                kind, length = struct.unpack(">HH", body[at:at + 4])
                extensions.append(kind)
                at += 4 + length
    except (IndexError, struct.error) as error:
        raise ValueError("ClientHello cut short") from error
    return version, suites, extensions


def server_hello(hello):
    """A ServerHello record that the client of hello (client_hello's answer) accepts: its own
    version up to TLS 1.2 and the first of its suites with the RSA key exchange, with an
    empty renegotiation_info when the client asks for it, which OpenSSL clients require.
    Returns (record, version), or None when the client offers no such suite."""
    offered, suites, extensions = hello
    version = min(offered, TLS12)
    allowed = RSA_SUITES | (RSA_SUITES_TLS12 if version >= TLS12 else set())
    chosen = next((suite for suite in suites if suite in allowed), None)
    if chosen is None or version < 0x0300:
        return None
    body = (struct.pack(">H", version) + os.urandom(32) + b"\x20" + os.urandom(32)
            + struct.pack(">HB", chosen, 0))
    if RENEGOTIATION_INFO in extensions or RENEGOTIATION_SCSV in suites:
        body += struct.pack(">HHHB", 5, RENEGOTIATION_INFO, 1, 0)
    message = b"\x02" + bytes24(len(body)) + body
    return b"\x16" + struct.pack(">HH", version, len(message)) + message, version


class StallingServer:
    """Accepts every connection and stalls it; connections counts them. Without a
    certificate it sends nothing at all. With one (DER), it reads the client's hello and
    answers at once with server_hello, then sends the rest of that handshake, the Certificate
    message with the certificate and ServerHelloDone, one byte every pause seconds. A hello
    that server_hello cannot answer gets nothing. Each connection is held until the client
    closes it or the server ends."""

    def __init__(self, certificate=None, pause=2.0):
        self.certificate = certificate
        self.pause = pause
        self.connections = 0
        self.listener = listening_socket(16)
        self.port = self.listener.getsockname()[1]
        self.stopping = threading.Event()
        self.acceptor = threading.Thread(target=self._accept, daemon=True)
        self.stalls = []

    def __enter__(self):
        self.acceptor.start()
        return self

    def __exit__(self, *exc):
        self.stopping.set()
        self.acceptor.join(20)
        for thread in self.stalls:
            thread.join(20)
        self.listener.close()

    def _readable(self, sock):
        while not self.stopping.is_set():
            if select.select([sock], [], [], 0.05)[0]:
                return True
        return False

    def _accept(self):
        while self._readable(self.listener):
            conn, _ = self.listener.accept()
            self.connections += 1
            thread = threading.Thread(target=self._stall, args=(conn,), daemon=True)
            self.stalls.append(thread)
            thread.start()

    def _answer(self, conn):
        """The bytes still to send once the ServerHello has gone, or b"" for silence."""
        data = b""
        while len(data) < 65536 and self._readable(conn):
            chunk = conn.recv(4096)
            if not chunk:
                return b""
            data += chunk
            try:
                hello = client_hello(data)
            except ValueError:
                return b""
            if hello is None:
                continue
            answer = server_hello(hello)
            if answer is None:
                return b""
            record, version = answer
            conn.sendall(record)
            messages = certificate_message(self.certificate) + b"\x0e\x00\x00\x00"
            return b"\x16" + struct.pack(">HH", version, len(messages)) + messages
        return b""

    def _stall(self, conn):
        with conn:
            try:
                rest = self._answer(conn) if self.certificate is not None else b""
                for i in range(len(rest)):
                    if self.stopping.wait(self.pause):
                        return
                    conn.sendall(rest[i:i + 1])
                while self._readable(conn):
                    if not conn.recv(4096):
                        return
            except OSError:  # the client has gone
                return
