// SPDX-FileCopyrightText: 2026 Quennet
//
// SPDX-License-Identifier: Apache-2.0

// The server's handshake messages as TLS carries them: the payloads of its handshake records,
// joined. A message may be split across any number of records and one record may hold several
// messages, so a place in the messages is reached by walking the record headers, whose lengths
// tell where each payload ends and the next header begins. Record versions are not read. Only
// bytes that arrived are read: a header or payload that the answer ends inside is not there
// yet, and nothing stands in for its missing bytes.
#ifndef CERT_FETCH_HANDSHAKE_STREAM_H
#define CERT_FETCH_HANDSHAKE_STREAM_H

#include <cstdint>

enum StreamStep {
  BytesTaken,   // all the bytes asked for
  NotArrived,   // the answer ends first
  OtherRecord,  // a record of another type (an alert, plain text) ends the handshake first
};

struct HandshakeStream {
  const unsigned char* answer;
  int32_t count;       // bytes of the answer received
  int32_t next;        // the answer's position of the next message byte
  int32_t payloadEnd;  // where the current record's payload ends
};

// A stream at the first message byte, before the first record's header.
HandshakeStream OpenHandshakeStream(const unsigned char* answer, int32_t count);

// Moves on by length message bytes, copying them to out unless it is null. *taken, unless null,
// tells how many were passed, all of them only with BytesTaken.
StreamStep TakeHandshakeBytes(HandshakeStream& stream, uint32_t length, unsigned char* out,
                              uint32_t* taken);

#endif
