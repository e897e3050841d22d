// SPDX-FileCopyrightText: 2026 Quennet
//
// SPDX-License-Identifier: Apache-2.0

#include "response_parser.h"

#include "handshake_stream.h"

namespace {

const unsigned char ServerHelloType = 0x02;
const unsigned char CertificateType = 0x0B;
// A handshake message begins with its type and 24-bit length.
const uint32_t MessageHeaderLength = 4;
// The largest ServerHello accepted: its end, counted in the answer as if the hello came in the
// first record, may not pass 200.
const uint32_t LongestHello = 191;
// Before the first certificate's bytes: the Certificate message's type and length, the list's
// 3-byte length and the certificate's own 3-byte length.
const uint32_t CertificateHeaderLength = 10;
const uint32_t MessageLengthAt = 1;
const uint32_t ListLengthAt = 4;
const uint32_t FirstLengthAt = 7;
// What the message holds before the first certificate's bytes, and the list before them.
const uint32_t MessageBeforeCertificate = 6;
const uint32_t ListBeforeCertificate = 3;

// TLS lengths are 24 bits; reading only the low 16 would let a huge length pass as a small one.
uint32_t Length24(const unsigned char* bytes) {
  return static_cast<uint32_t>(bytes[0]) << 16 | static_cast<uint32_t>(bytes[1]) << 8 | bytes[2];
}

AnswerReading Verdict(AnswerVerdict verdict, FetchStatus failure) {
  return {verdict, failure, 0, 0, 0, 0, 0};
}

// Bytes that have not come yet are no length and no type: the answer waits for them, and ends
// incomplete if they never come.
AnswerReading Waiting() { return Verdict(MoreBytesNeeded, CertificateIncomplete); }

// An entry of no bytes is no certificate, and one that runs past its list or its message
// would take the bytes of whatever follows them. (24-bit lengths: the sums cannot overflow.)
bool FirstEntryFits(const unsigned char* header) {
  const uint32_t length = Length24(header + FirstLengthAt);
  return length > 0 && length + ListBeforeCertificate <= Length24(header + ListLengthAt) &&
         length + MessageBeforeCertificate <= Length24(header + MessageLengthAt);
}

// Walks on through the certificate's bytes that have arrived; only those count.
AnswerReading WalkCertificate(HandshakeStream& messages, AnswerReading reading) {
  uint32_t taken = 0;
  const StreamStep step = TakeHandshakeBytes(messages, reading.length - reading.held, nullptr,
                                             &taken);
  if (step == OtherRecord) return Verdict(AnswerRejected, BadLayout);
  reading.held += taken;
  reading.failure = reading.held == reading.length ? Success : CertificateIncomplete;
  reading.walkedTo = messages.next;
  reading.recordEnd = messages.payloadEnd;
  return reading;
}

// A step that ran out of bytes waits for more while they may come; one that met a record of
// another type has read that type, which is wrong whatever follows.
AnswerReading Stopped(StreamStep step, FetchStatus failure) {
  if (step == NotArrived) return Waiting();
  return Verdict(AnswerRejected, failure);
}

}  // namespace

AnswerReading ReadAnswer(const unsigned char* answer, int32_t count, uint32_t capacity,
                         bool moreMayCome) {
  HandshakeStream messages = OpenHandshakeStream(answer, count);
  unsigned char hello[MessageHeaderLength];
  StreamStep step = TakeHandshakeBytes(messages, 1, hello, nullptr);
  if (step != BytesTaken) return Stopped(step, NotServerHello);
  if (hello[0] != ServerHelloType) return Verdict(AnswerRejected, NotServerHello);
  step = TakeHandshakeBytes(messages, MessageHeaderLength - 1, hello + 1, nullptr);
  if (step != BytesTaken) return Stopped(step, BadLayout);
  const uint32_t helloLength = Length24(hello + 1);
  if (helloLength > LongestHello) return Verdict(AnswerRejected, BadLayout);
  step = TakeHandshakeBytes(messages, helloLength, nullptr, nullptr);
  if (step != BytesTaken) return Stopped(step, BadLayout);

  unsigned char header[CertificateHeaderLength];
  step = TakeHandshakeBytes(messages, 1, header, nullptr);
  if (step != BytesTaken) return Stopped(step, BadLayout);
  if (header[0] != CertificateType) return Verdict(AnswerRejected, BadLayout);
  step = TakeHandshakeBytes(messages, CertificateHeaderLength - 1, header + 1, nullptr);
  if (step != BytesTaken) return Stopped(step, BadLayout);
  if (moreMayCome && count < ShortestAnswer) return Waiting();
  if (!FirstEntryFits(header)) return Verdict(AnswerRejected, BadLayout);
  const uint32_t length = Length24(header + FirstLengthAt);
  if (length > capacity) return Verdict(AnswerRejected, BufferTooSmall);

  const uint32_t start = MessageHeaderLength + helloLength + CertificateHeaderLength;
  return WalkCertificate(messages,
                         {CertificateFound, CertificateIncomplete, start, length, 0, 0, 0});
}

FetchStatus FinalStatus(const AnswerReading& reading) {
  if (reading.verdict == AnswerRejected) return reading.failure;
  if (reading.verdict == CertificateFound && reading.held == reading.length) return Success;
  return CertificateIncomplete;
}

AnswerReading ReadOnInCertificate(const unsigned char* answer, int32_t count,
                                  const AnswerReading& reading) {
  HandshakeStream messages = {answer, count, reading.walkedTo, reading.recordEnd};
  return WalkCertificate(messages, reading);
}

void CopyCertificate(const unsigned char* answer, int32_t count, const AnswerReading& reading,
                     unsigned char* certificate) {
  HandshakeStream messages = OpenHandshakeStream(answer, count);
  TakeHandshakeBytes(messages, reading.start, nullptr, nullptr);
  TakeHandshakeBytes(messages, reading.held, certificate, nullptr);
}
