// SPDX-FileCopyrightText: 2026 Quennet
//
// SPDX-License-Identifier: Apache-2.0

// Reading the server's answer: where the first certificate sits behind the ServerHello, in the
// handshake messages that the answer's records carry.
#ifndef CERT_FETCH_RESPONSE_PARSER_H
#define CERT_FETCH_RESPONSE_PARSER_H

#include <cstdint>

#include "fetch_status.h"

// Fewer bytes than this are no answer worth reading.
const int32_t ShortestAnswer = 90;

enum AnswerVerdict { CertificateFound, AnswerRejected, MoreBytesNeeded };

struct AnswerReading {
  AnswerVerdict verdict;
  // AnswerRejected: NotServerHello, BadLayout or BufferTooSmall. Otherwise the failure that the
  // answer ends with if no more bytes come: CertificateIncomplete, or Success once the
  // certificate is whole.
  FetchStatus failure;
  // CertificateFound: the certificate's first byte in the joined handshake messages (not in
  // the answer, where record headers may sit among its bytes), its length, at most capacity,
  // and how many of its bytes have arrived.
  uint32_t start;
  uint32_t length;
  uint32_t held;
  // Where the walk through the certificate's records stopped: the answer's position of its
  // next byte, and where that byte's record ends.
  int32_t walkedTo;
  int32_t recordEnd;
};

// answer holds the count bytes received so far; nothing past them is read, and a field that
// has not wholly arrived is not known: it never reads as zero. The answer is judged once the
// bytes decide it: every field up to the first certificate's length read, or a type or length
// already wrong. While moreMayCome, a verdict that rests on the whole header (found, too
// large, or an entry that does not fit) also waits for ShortestAnswer bytes.
// The first certificate must hold 1 byte at least and lie within its list and its message, as
// their lengths say. A certificate found is whole when held reaches length; a record of another
// type before that rejects the answer, whether or not more may come.
AnswerReading ReadAnswer(const unsigned char* answer, int32_t count, uint32_t capacity,
                         bool moreMayCome);

// What a reading comes to when no more bytes can come.
FetchStatus FinalStatus(const AnswerReading& reading);

// The reading of a certificate that ReadAnswer found, once more bytes have come after the count
// it read: the same as ReadAnswer on all count bytes, without walking again what it walked.
AnswerReading ReadOnInCertificate(const unsigned char* answer, int32_t count,
                                  const AnswerReading& reading);

// Copies a whole certificate that ReadAnswer found in these bytes, without the record headers
// that may sit among them.
void CopyCertificate(const unsigned char* answer, int32_t count, const AnswerReading& reading,
                     unsigned char* certificate);

#endif
