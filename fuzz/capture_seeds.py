#!/usr/bin/env python3

# SPDX-FileCopyrightText: 2026 Quennet
#
# SPDX-License-Identifier: Apache-2.0

"""Writes the fuzzers' seed corpora afresh: real answers to the fetcher's probe on loopback,
of gnutls-serv and of the tests' small-record server (build the native preset first), and a
few hand-made inputs for every target.

    PYTHONPATH=tests fuzz/capture_seeds.py

Each capture starts a server with a new self-signed certificate, so the captured bytes differ
from run to run in their random and certificate fields, never in their layout."""

import os
import shutil
import socket
import struct
import sys
import tempfile
import time

from support.certificates import make_certificate, make_chain
from support.scripted_servers import PROBE, tls_answer
from support.tls_peers import LEGACY_PRIORITY, gnutls
from support.tls_services import running, small_record_server

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))

FETCH_CORPUS = os.path.join(ROOT, "fuzz", "corpus")
SWITCH_CORPUS = os.path.join(ROOT, "fuzz", "corpus")
SMALL_RECORD_SERVER = os.path.join(ROOT, "build", "native", "tests", "small_record_tls_server")
CAPACITY = 20000  # what the fetcher's run passes


def capture(port):
    """Connects, sends the probe and keeps what arrives until the server falls silent."""
    answer = b""
    with socket.create_connection(("127.0.0.1", port), timeout=5) as conn:
        conn.sendall(PROBE)
        conn.settimeout(1.0)
        try:
            while len(answer) < 65536:
                chunk = conn.recv(65536)
                if not chunk:
                    break
                answer += chunk
        except socket.timeout:
            pass
    return answer


def gnutls_answer(folder, priority, key_bits):
    certificate = make_certificate(folder, key_bits=key_bits)
    with gnutls(certificate, os.path.join(folder, "server.log"), priority) as server:
        # The server's first accept came from the readiness check; give it a moment.
        time.sleep(0.2)
        return capture(server.port)


def small_record_answer(folder):
    """The answer of the tests' own small-record server (built by the native preset), whose
    Certificate message spans records of at most 512 bytes."""
    served = make_chain(folder)["chain"]
    start = small_record_server(SMALL_RECORD_SERVER)
    os.makedirs(os.path.join(folder, "server"))
    with running("small-record server", os.path.join(folder, "server"), served, True,
                 start) as server:
        time.sleep(0.2)
        return capture(server.port)


def receive_seed(fails, cuts, answer, capacity=CAPACITY):
    """Input of the streamed-answer target: how the stream ends (0: the server closes, 1: a
    receive fails), the capacity, the cuts, then the answer."""
    return (struct.pack(">BHB", fails, capacity, len(cuts))
            + b"".join(struct.pack(">H", cut) for cut in cuts) + answer)


def write(folder, name, data):
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, name), "wb") as out:
        out.write(data)


def main():
    for target in ("response_parser", "certificate_receive", "port_text", "dotted_ipv4"):
        shutil.rmtree(os.path.join(FETCH_CORPUS, target), ignore_errors=True)
    shutil.rmtree(os.path.join(SWITCH_CORPUS, "registry_value"), ignore_errors=True)

    parser = os.path.join(FETCH_CORPUS, "response_parser")
    receive = os.path.join(FETCH_CORPUS, "certificate_receive")
    with tempfile.TemporaryDirectory() as folder:
        legacy = gnutls_answer(folder, LEGACY_PRIORITY, 2048)
    with tempfile.TemporaryDirectory() as folder:
        legacy_big = gnutls_answer(folder, LEGACY_PRIORITY, 4096)
    with tempfile.TemporaryDirectory() as folder:
        refused = gnutls_answer(folder, "NORMAL:-VERS-TLS1.0", 2048)
    with tempfile.TemporaryDirectory() as folder:
        small_records = small_record_answer(folder)
    for name, answer in (("gnutls_legacy_rsa2048", legacy), ("gnutls_legacy_rsa4096", legacy_big),
                         ("small_record_server", small_records),
                         ("gnutls_without_tls10", refused)):
        if not answer:
            sys.exit("gnutls-serv sent nothing for " + name)
        write(parser, name + ".bin", answer)
        print("captured %s: %d bytes" % (name, len(answer)))

    certificate = bytes((0x30 + 7 * i) & 0xFF for i in range(1310))
    write(parser, "same_record.bin", tls_answer(certificate, own_record=False))
    write(parser, "longest_hello.bin", tls_answer(certificate[:500], hello_length=191))
    write(parser, "empty_certificate.bin", tls_answer(b""))
    # Both messages in records of 16 bytes, as a server with small buffers frames them.
    write(parser, "small_records.bin", tls_answer(certificate, record_size=16))
    write(parser, "plain_text.bin", b"HTTP/1.1 400 Bad Request\r\n" + b"x" * 80)
    # Answers that end inside the Certificate message's lengths: in the list's length, in the
    # first certificate's, and, behind a longer hello in the same record, in the message's.
    own = tls_answer(certificate)
    write(parser, "cut_in_list_length.bin", own[:90])
    write(parser, "cut_in_certificate_length.bin", own[:93])
    write(parser, "cut_in_message_length.bin",
          tls_answer(certificate, hello_length=80, own_record=False)[:91])
    # Empty handshake records push the list's length across the buffer's end.
    write(parser, "lengths_past_the_buffer.bin",
          own[:79] + b"\x16\x03\x01\x00\x00" * 1982 + own[79:])

    # The ServerHello record alone first, as several servers send it, then the rest in parts.
    write(receive, "legacy_split.bin", receive_seed(0, [79, 400], legacy))
    write(receive, "legacy_closed.bin", receive_seed(0, [400], legacy[:700]))
    write(receive, "legacy_failing.bin", receive_seed(1, [88, 400], legacy[:700]))
    write(receive, "legacy_small_buffer.bin", receive_seed(0, [400], legacy, capacity=500))
    write(receive, "legacy_big_split.bin", receive_seed(0, [79, 1024, 1025, 3000], legacy_big))
    write(receive, "small_record_server_split.bin", receive_seed(0, [79, 517, 1034], small_records))
    write(receive, "cut_in_list_length_closed.bin", receive_seed(0, [79], own[:90]))
    write(receive, "cut_in_certificate_length_failing.bin", receive_seed(1, [79, 91], own[:93]))
    write(receive, "small_records_split.bin",
          receive_seed(0, [3, 100, 117, 1000], tls_answer(certificate, record_size=16)))

    for i, text in enumerate((b"443", b" \t+636", b"-5", b"70000", b"2147483648",
                              b"-99999999999999999999", b"0x1BB", b"443abc")):
        write(os.path.join(FETCH_CORPUS, "port_text"), "port%d" % i, text)
    for i, text in enumerate((b"127.0.0.1", b"192.0.2.255", b"1.2.3.4.5", b"123456789012345",
                              b"1234567890123456", b"localhost", b"...")):
        write(os.path.join(FETCH_CORPUS, "dotted_ipv4"), "address%d" % i, text)

    # Choices byte: bits 0-1 status/enable/disable, bit 2 WOW64, bit 3 the value exists.
    dword = 4
    for name, choices, kind, data in (
            ("enabled_status", 0x08, dword, b"\0\0\0\0"),
            ("disabled_status", 0x0C, dword, b"\xff\xff\xff\xff"),
            ("partial_enable", 0x09, dword, b"\x20\0\0\0"),
            ("missing_disable", 0x02, dword, b""),
            ("short_binary_status", 0x08, 3, b"\xff\xff"),
            ("qword_disable", 0x0A, 11, b"\xff" * 8)):
        write(os.path.join(SWITCH_CORPUS, "registry_value"), name,
              bytes((choices, kind)) + data)


if __name__ == "__main__":
    main()
