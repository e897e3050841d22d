// SPDX-FileCopyrightText: 2026 Quennet
//
// SPDX-License-Identifier: Apache-2.0

// Builds server answers for the tests: a ServerHello, then the Certificate message either
// in the same record or in a record of its own, and the same messages framed into records of
// other sizes.
#ifndef CERT_FETCH_TLS_ANSWER_H
#define CERT_FETCH_TLS_ANSWER_H

#include <cstdint>
#include <string>
#include <vector>

inline std::string Bytes24(uint32_t value) {
  return {static_cast<char>(value >> 16), static_cast<char>(value >> 8), static_cast<char>(value)};
}

// The header of a handshake record whose length field says length.
inline std::string HandshakeRecordHeader(uint32_t length) {
  return std::string("\x16\x03\x01", 3) + static_cast<char>(length >> 8) +
         static_cast<char>(length);
}

// A handshake record around payload; its length field is the payload's own unless given.
inline std::string HandshakeRecord(const std::string& payload, long length = -1) {
  return HandshakeRecordHeader(length < 0 ? static_cast<uint32_t>(payload.size()) : length) +
         payload;
}

struct AnswerShape {
  uint32_t helloLength = 70;   // as written in the ServerHello header
  bool ownRecord = true;       // Certificate message in a record of its own
  char nextType = 0x0B;        // type of the message after the ServerHello
  uint32_t certificateLength;  // as written in the first certificate's length field
  // The Certificate message's and the list's lengths, as written, when not the one entry's.
  long messageLength = -1;
  long listLength = -1;
};

inline std::string TlsAnswer(const AnswerShape& shape, const std::string& certificate) {
  const std::string hello = "\x02" + Bytes24(shape.helloLength) +
                            std::string(shape.helloLength & 0xFFFF, '\x42');
  const uint32_t n = shape.certificateLength;
  const std::string next =
      shape.nextType + Bytes24(shape.messageLength < 0 ? n + 6 : shape.messageLength) +
      Bytes24(shape.listLength < 0 ? n + 3 : shape.listLength) + Bytes24(n) + certificate;
  if (shape.ownRecord) return HandshakeRecord(hello) + HandshakeRecord(next);
  return HandshakeRecord(hello + next);
}

// The handshake messages of a well-formed answer, joined, and whatever follows its last
// handshake record.
inline std::string HandshakeMessages(const std::string& answer, std::string* rest = nullptr) {
  std::string messages;
  size_t at = 0;
  while (at + 5 <= answer.size() && answer[at] == '\x16') {
    const size_t length = static_cast<unsigned char>(answer[at + 3]) << 8 |
                          static_cast<unsigned char>(answer[at + 4]);
    messages.append(answer, at + 5, length);
    at += 5 + length;
  }
  if (rest != nullptr) *rest = at < answer.size() ? answer.substr(at) : "";
  return messages;
}

// The same messages in records of the given payload sizes, the last size (above zero) repeated
// as long as bytes are left; what followed the handshake records follows them again.
inline std::string Reframed(const std::string& answer, const std::vector<size_t>& sizes) {
  std::string rest;
  const std::string messages = HandshakeMessages(answer, &rest);
  std::string framed;
  size_t at = 0;
  for (size_t i = 0; at < messages.size(); ++i) {
    const size_t size = sizes[i < sizes.size() ? i : sizes.size() - 1];
    framed += HandshakeRecord(messages.substr(at, size));
    at += size;
  }
  return framed + rest;
}

inline std::string CertificateBytes(size_t length) {
  std::string bytes(length, '\0');
  for (size_t i = 0; i < length; ++i) bytes[i] = static_cast<char>(0x30 + i * 7);
  return bytes;
}

#endif
