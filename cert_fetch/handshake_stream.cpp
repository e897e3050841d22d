// SPDX-FileCopyrightText: 2026 Quennet
//
// SPDX-License-Identifier: Apache-2.0

#include "handshake_stream.h"

#include <cstring>

namespace {

// TLS content type 22, handshake.
const unsigned char HandshakeRecord = 0x16;
const int32_t RecordHeaderLength = 5;
// A record header is type (1 byte), version (2), then payload length (2, high byte first), so the
// length sits at offsets 3 and 4.
const int32_t RecordLengthAt = 3;

// Only positions below count are read; false means that byte has not arrived yet.
bool ByteAt(const HandshakeStream& stream, int32_t position, unsigned char* byte) {
  if (position >= stream.count) return false;
  *byte = stream.answer[position];
  return true;
}

// The current record's payload is used up; the next record's header tells how far its own goes.
StreamStep EnterNextRecord(HandshakeStream& stream) {
  // The next header starts where the last payload ended; on a fresh stream payloadEnd is 0, so the
  // first header is byte 0.
  const int32_t header = stream.payloadEnd;
  unsigned char type = 0, high = 0, low = 0;
  // The type is checked before the length bytes, so a foreign record reads as OtherRecord even if
  // its length has not arrived.
  if (!ByteAt(stream, header, &type)) return NotArrived;
  if (type != HandshakeRecord) return OtherRecord;
  if (!ByteAt(stream, header + RecordLengthAt, &high) ||
      !ByteAt(stream, header + RecordLengthAt + 1, &low))
    return NotArrived;
  stream.next = header + RecordHeaderLength;
  // Example: a header at 0 with length bytes 0x00 0x4A gives next 5 and payloadEnd 5 + 74 = 79.
  stream.payloadEnd = stream.next + (high << 8 | low);
  return BytesTaken;
}

}  // namespace

HandshakeStream OpenHandshakeStream(const unsigned char* answer, int32_t count) {
  return {answer, count, 0, 0};
}

StreamStep TakeHandshakeBytes(HandshakeStream& stream, uint32_t length, unsigned char* out,
                              uint32_t* taken) {
  uint32_t done = 0;
  StreamStep step = BytesTaken;
  while (done < length) {
    // Also true on a fresh stream and after a zero-length record; either way the loop moves on to
    // the next header.
    if (stream.next == stream.payloadEnd) {
      step = EnterNextRecord(stream);
      if (step != BytesTaken) break;
      continue;
    }
    // What has arrived of this payload.
    const int32_t end = stream.payloadEnd < stream.count ? stream.payloadEnd : stream.count;
    if (stream.next >= end) {
      step = NotArrived;
      break;
    }
    // Example: payloadEnd 79, count 50, next 5, asking 100 takes 45 bytes; next then equals end
    // and the step is NotArrived.
    uint32_t chunk = static_cast<uint32_t>(end - stream.next);
    if (chunk > length - done) chunk = length - done;
    if (out != nullptr) memcpy(out + done, stream.answer + stream.next, chunk);
    stream.next += static_cast<int32_t>(chunk);
    done += chunk;
  }
  if (taken != nullptr) *taken = done;
  return step;
}
