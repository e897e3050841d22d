// SPDX-FileCopyrightText: 2026 Quennet
//
// SPDX-License-Identifier: Apache-2.0

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "fake_network.h"
#include "fetch_certificate.h"
#include "fetch_texts.h"
#include "recording_console.h"
#include "response_parser.h"
#include "stand_in_calls.h"
#include "tls_answer.h"

namespace {

using namespace fetch_texts;

std::string Cut(const std::string& text, size_t length) { return text.substr(0, length); }

AnswerReading Read(const std::string& answer, bool moreMayCome, uint32_t capacity = 20000) {
  return ReadAnswer(reinterpret_cast<const unsigned char*>(answer.data()),
                    static_cast<int32_t>(answer.size()), capacity, moreMayCome);
}

struct ParseCase {
  const char* name;
  std::string first;              // what the worker received
  std::vector<std::string> more;  // what the server sends after it; none: a receive fails
  uint32_t capacity;
  int status;
  std::string certificate;  // extracted on success
  int receivesMade;
};

std::vector<ParseCase> Cases() {
  const std::string cert1310 = CertificateBytes(1310);
  const std::string own = TlsAnswer({70, true, 0x0B, 1310}, cert1310);
  const std::string same = TlsAnswer({70, false, 0x0B, 1310}, cert1310);
  const std::string c500 = CertificateBytes(500);
  const std::string tail = "\x14\x03\x01";  // whatever follows the certificate
  std::vector<ParseCase> cases = {
      {"certificate in its own record", own + tail, {}, 20000, Success, cert1310, 0},
      {"certificate in the hello's record", same, {}, 20000, Success, cert1310, 0},
      {"rest in one more receive", Cut(own, 1024), {own.substr(1024)}, 20000, Success, cert1310, 1},
      {"rest in three pieces", Cut(own, 300),
       {own.substr(300, 1), own.substr(301, 600), own.substr(901)}, 20000, Success, cert1310, 3},
      {"server closes one byte short", Cut(own, 1024), {own.substr(1024, 379), ""}, 20000,
       CertificateIncomplete, "", 2},
      {"server closes at once", Cut(own, 1024), {""}, 20000, CertificateIncomplete, "", 1},
      {"a further receive fails", Cut(same, 1024), {same.substr(1024, 10)}, 20000, ReceiveFailed,
       "", 2},
      {"longest hello passes", TlsAnswer({191, false, 0x0B, 500}, c500), {}, 20000, Success, c500, 0},
      {"hello one byte longer fails", TlsAnswer({192, false, 0x0B, 500}, c500), {}, 20000,
       BadLayout, "", 0},
      {"not a handshake record", "\x15" + TlsAnswer({70, true, 0x0B, 500}, c500).substr(1), {},
       20000, NotServerHello, "", 0},
      {"plain text answer", "HTTP/1.1 400 Bad Request\r\n" + std::string(80, 'x'), {}, 20000,
       NotServerHello, "", 0},
      {"another handshake than ServerHello",
       TlsAnswer({70, true, 0x0B, 500}, c500).replace(5, 1, "\x01"), {}, 20000, NotServerHello,
       "", 0},
      {"hello done in the same record", TlsAnswer({70, false, 0x0E, 500}, c500), {}, 20000,
       BadLayout, "", 0},
      {"key exchange in the next record", TlsAnswer({70, true, 0x0C, 500}, c500), {}, 20000,
       BadLayout, "", 0},
      {"certificate as long as the buffer", TlsAnswer({70, true, 0x0B, 500}, c500), {}, 500,
       Success, c500, 0},
      {"certificate one longer than the buffer", TlsAnswer({70, true, 0x0B, 501}, c500 + "x"),
       {}, 500, BufferTooSmall, "", 0},
      // An entry holds 1 byte at least, and lies within its list and its message.
      {"zero-length certificate", TlsAnswer({70, true, 0x0B, 0}, "") + tail, {}, 20000,
       BadLayout, "", 0},
      {"entry one byte longer than its list",
       TlsAnswer({70, true, 0x0B, 500, -1, 502}, c500 + "\x0E"), {}, 20000, BadLayout, "", 0},
      {"entry one byte longer than its message",
       TlsAnswer({70, false, 0x0B, 500, 505, -1}, c500 + "\x0E"), {}, 20000, BadLayout, "", 0},
      {"list and message disagree, entry fits both",
       TlsAnswer({70, true, 0x0B, 500, 900, 503}, c500), {}, 20000, Success, c500, 0},
      {"certificate length uses all 24 bits", TlsAnswer({70, true, 0x0B, 0x010005}, "abcde"),
       {}, 20000, BufferTooSmall, "", 0},
      {"hello length uses all 24 bits", TlsAnswer({0x010046, true, 0x0B, 500}, c500), {}, 20000,
       BadLayout, "", 0},
      // The server closed after a hello longer than what arrived: the byte after it never came.
      {"type byte not received", Cut(TlsAnswer({150, true, 0x0B, 500}, c500), 90), {""}, 20000,
       CertificateIncomplete, "", 1},
  };
  // Cut anywhere from byte 90 to the end of the first certificate's length field, the
  // Certificate in a record of its own (its header at 85, lengths at 91, 94 and 97) or behind
  // the hello (lengths at 90, 93 and 96): no length that has not arrived is known, so the
  // answer is incomplete when the server closes, and whole when the rest comes.
  for (const AnswerShape& shape :
       {AnswerShape{76, true, 0x0B, 500}, AnswerShape{80, false, 0x0B, 500}}) {
    const std::string answer = TlsAnswer(shape, c500);
    const size_t lengthsEnd = answer.size() - 500;
    for (size_t cut = 90; cut < lengthsEnd; ++cut) {
      cases.push_back({"cut in the Certificate header, then a close", Cut(answer, cut), {""},
                       20000, CertificateIncomplete, "", 1});
      cases.push_back({"cut in the Certificate header, then the rest", Cut(answer, cut),
                       {answer.substr(cut)}, 20000, Success, c500, 1});
    }
  }
  // Empty handshake records push the Certificate's list length across the buffer's end: the
  // certificate beyond it never counts, and its length is never taken for zero.
  const std::string messages500 = HandshakeMessages(TlsAnswer({70, true, 0x0B, 500}, c500));
  std::string padded = HandshakeRecord(messages500.substr(0, 74));
  for (int i = 0; i < 1982; ++i) padded += HandshakeRecordHeader(0);
  padded += HandshakeRecord(messages500.substr(74));
  cases.push_back({"buffer ends inside the list's length", Cut(padded, 9999),
                   {padded.substr(9999)}, 20000, CertificateIncomplete, "", 0});
  // A certificate that fits the caller's buffer but not what is left of the receive buffer.
  const std::string big = TlsAnswer({70, true, 0x0B, 12000}, CertificateBytes(12000));
  cases.push_back({"certificate longer than the receive buffer", Cut(big, 9000),
                   {big.substr(9000)}, 20000, CertificateIncomplete, "", 1});
  cases.push_back({"full answer leaves no room", Cut(big, 9999), {big.substr(9999)}, 20000,
                   CertificateIncomplete, "", 0});

  // The same messages framed as TLS lets a server frame them: the ServerHello's 74 bytes, then
  // the Certificate header's 10, the certificate from 84 to 1394, and a ServerHelloDone.
  const std::string messages = own + HandshakeRecord(std::string("\x0E\0\0\0", 4));
  const struct {
    const char* name;
    std::vector<size_t> sizes;
  } framings[] = {
      {"record boundary inside the ServerHello's header", {2, 16384}},
      {"record boundary inside the Certificate header", {79, 16384}},
      {"record boundary inside the certificate", {684, 16384}},
      {"record boundary right at the certificate's end", {1394, 16384}},
      {"records of 16 bytes throughout", {16}},
      {"records of one byte throughout", {1}},
  };
  for (const auto& framing : framings) {
    const std::string framed = Reframed(messages, framing.sizes);
    cases.push_back({framing.name, framed, {}, 20000, Success, cert1310, 0});
    // As the worker leaves it: the certificate's length in hand (by byte 504 even in records of
    // one byte), the rest in two receives.
    cases.push_back({framing.name, Cut(framed, 600), {framed.substr(600, 700), framed.substr(1300)},
                     20000, Success, cert1310, 2});
  }
  // A record of another type before the certificate is whole: an alert among its records.
  const std::string hand = HandshakeMessages(own);
  const std::string interrupted = HandshakeRecord(hand.substr(0, 684)) +
                                  std::string("\x15\x03\x01\x00\x02\x02\x28", 7) +
                                  HandshakeRecord(hand.substr(684));
  cases.push_back({"alert inside the certificate", interrupted, {}, 20000, BadLayout, "", 0});
  cases.push_back({"alert arrives while the certificate completes", Cut(interrupted, 500),
                   {interrupted.substr(500, 189), interrupted.substr(689)}, 20000, BadLayout, "",
                   2});
  // A record ends where its length says: what follows is read as the next record's header,
  // here a certificate byte (0x0E) that is no handshake record.
  cases.push_back({"record shorter than the certificate it seems to carry",
                   HandshakeRecord(hand.substr(0, 74)) + HandshakeRecord(hand.substr(74), 700),
                   {}, 20000, BadLayout, "", 0});
  return cases;
}

TEST(ResponseParser, ExtractsTheFirstCertificateOrFailsWithItsStatus) {
  StandInCalls calls(FakeNetworkCalls);
  for (const ParseCase& c : Cases()) {
    SCOPED_TRACE(c.name);
    ResetRecordingConsole();
    ResetFakeNetwork();
    Network.receives = c.more;
    ASSERT_LE(c.first.size(), 9999u);

    unsigned char answer[ReceiveBufferSize];
    memset(answer, 0xAA, sizeof answer);  // nothing past the received bytes may be read
    memcpy(answer, c.first.data(), c.first.size());
    answer[c.first.size()] = 0;
    unsigned char certificate[20000];
    memset(certificate, 0xEE, sizeof certificate);
    uint32_t size = c.capacity;
    int status = ExtractCertificate(5, answer, static_cast<int32_t>(c.first.size()), certificate,
                                    size, ProgramTimeLimits.completionMs);

    EXPECT_EQ(status, c.status);
    EXPECT_EQ(Network.closes.load(), 0);  // the fetch closes it, once, after this
    ASSERT_EQ(static_cast<int>(Network.receiveLimits.size()), c.receivesMade);
    int32_t count = static_cast<int32_t>(c.first.size());
    for (int i = 0; i < c.receivesMade; ++i) {
      // Each receive fills on from where the last one ended, within one shared deadline.
      EXPECT_EQ(Network.receiveLimits[i], 9999 - count);
      EXPECT_GT(Network.receiveTimeouts[i], 0);
      EXPECT_LE(Network.receiveTimeouts[i], ProgramTimeLimits.completionMs);
      if (i < static_cast<int>(c.more.size())) count += static_cast<int32_t>(c.more[i].size());
    }
    std::string expectedText = Downloading;
    if (status == Success) {
      EXPECT_EQ(size, c.certificate.size());
      EXPECT_EQ(std::string(reinterpret_cast<char*>(certificate), size), c.certificate);
      EXPECT_EQ(certificate[size], 0xEE);
      expectedText += Downloaded;
    } else {
      EXPECT_EQ(size, c.capacity);
      EXPECT_EQ(certificate[0], 0xEE);
      expectedText += status == BufferTooSmall                               ? TooSmall
                      : status == NotServerHello || status == BadLayout ? Improper
                                                                             : Incomplete;
    }
    EXPECT_EQ(Console.text, expectedText);
  }
}

TEST(ResponseParser, WorkedExampleFindsTheSameBytesInBothLayouts) {
  const std::string cert = CertificateBytes(1310);
  AnswerReading own = Read(TlsAnswer({70, true, 0x0B, 1310}, cert), false);
  AnswerReading same = Read(TlsAnswer({70, false, 0x0B, 1310}, cert), false);
  ASSERT_EQ(own.verdict, CertificateFound);
  ASSERT_EQ(same.verdict, CertificateFound);
  // In the joined messages both start behind the 74-byte ServerHello and the 10-byte header.
  EXPECT_EQ(own.start, 84u);
  EXPECT_EQ(same.start, 84u);
  EXPECT_EQ(own.held, 1310u);
  EXPECT_EQ(same.held, 1310u);
  EXPECT_EQ(own.length, 1310u);
  EXPECT_EQ(same.length, 1310u);
}

// While the answer streams in, every prefix either waits for more or already gives the
// verdict of the whole answer, and the first prefix that decides is the one named.
TEST(ResponseParser, StreamedAnswerIsJudgedAsSoonAsItsBytesDecideIt) {
  const std::string c500 = CertificateBytes(500);
  const struct {
    const char* name;
    std::string answer;
    size_t decidedAt;  // the shortest prefix that decides
    AnswerVerdict verdict;
  } cases[] = {
      // The ServerHello record alone is 79 bytes: too short to judge, as is its first byte.
      {"certificate in its own record", TlsAnswer({70, true, 0x0B, 500}, c500), 94,
       CertificateFound},
      {"certificate in the hello's record", TlsAnswer({70, false, 0x0B, 500}, c500), 90,
       CertificateFound},
      {"short hello: decided at 90 bytes", TlsAnswer({40, true, 0x0B, 500}, c500), 90,
       CertificateFound},
      {"longest hello", TlsAnswer({191, true, 0x0B, 500}, c500), 215, CertificateFound},
      {"certificate longer than the buffer", TlsAnswer({70, true, 0x0B, 20001}, c500), 94,
       AnswerRejected},
      {"SMTP banner", "220 mail.example ESMTP ready\r\n", 1, AnswerRejected},
      {"TLS alert", std::string("\x15\x03\x01\x00\x02\x02\x46", 7), 1, AnswerRejected},
      {"handshake but not ServerHello", std::string("\x16\x03\x01\x00\x04\x0E\x00\x00\x00", 9), 6,
       AnswerRejected},
      {"hello past its bound", TlsAnswer({192, true, 0x0B, 500}, c500), 9, AnswerRejected},
      {"key exchange after the hello", TlsAnswer({70, true, 0x0C, 500}, c500), 85,
       AnswerRejected},
      {"hello done in the same record", TlsAnswer({70, false, 0x0E, 500}, c500), 80,
       AnswerRejected},
      // The first certificate's length ends at message byte 83, in the answer at 83 plus six
      // record headers.
      {"records of 16 bytes", Reframed(TlsAnswer({70, true, 0x0B, 500}, c500), {16}), 114,
       CertificateFound},
      {"alert between the hello's records",
       HandshakeRecord(std::string("\x02\0\0\x46", 4)) +
           std::string("\x15\x03\x01\x00\x02\x02\x28", 7) + std::string(90, 'x'),
       10, AnswerRejected},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const AnswerReading whole = Read(c.answer, false);
    ASSERT_EQ(whole.verdict, c.verdict);
    for (size_t length = 0; length <= c.answer.size(); ++length) {
      const AnswerReading part = Read(c.answer.substr(0, length), true);
      if (length < c.decidedAt) {
        ASSERT_EQ(part.verdict, MoreBytesNeeded) << length;
        continue;
      }
      ASSERT_EQ(part.verdict, whole.verdict) << length;
      if (whole.verdict == AnswerRejected) {
        EXPECT_EQ(part.failure, whole.failure);
      }
      EXPECT_EQ(part.start, whole.start);
      EXPECT_EQ(part.length, whole.length);
    }
  }
}

// Reading on in a certificate as bytes come gives what reading the whole answer again gives,
// and both give what arrived: the certificate's bytes among the handshake records of the
// prefix, as the tests' own walk over the records counts them, until an alert's type byte.
TEST(ResponseParser, ReadingOnInACertificateMatchesReadingItAllAgain) {
  const std::string cert = CertificateBytes(1310);
  const std::string hand = HandshakeMessages(TlsAnswer({70, true, 0x0B, 1310}, cert));
  const std::string alert("\x15\x03\x01\x00\x02\x02\x28", 7);
  const size_t none = std::string::npos;
  const struct {
    const char* name;
    std::string answer;
    size_t alertAt;
  } cases[] = {
      {"records of 16 bytes", Reframed(TlsAnswer({70, true, 0x0B, 1310}, cert), {16}), none},
      {"records of one byte", Reframed(TlsAnswer({70, true, 0x0B, 1310}, cert), {1}), none},
      {"alert inside the certificate",
       HandshakeRecord(hand.substr(0, 684)) + alert + HandshakeRecord(hand.substr(684)),
       5 + 684},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Where the worker hands on: the first prefix that is judged.
    size_t judged = 0;
    while (Read(c.answer.substr(0, judged), true).verdict == MoreBytesNeeded) ++judged;
    AnswerReading reading = Read(c.answer.substr(0, judged), false);
    for (size_t length = judged + 1; length <= c.answer.size(); length += 3) {
      const std::string prefix = c.answer.substr(0, length);
      const AnswerReading again = Read(prefix, false);
      if (reading.verdict == CertificateFound)
        reading = ReadOnInCertificate(reinterpret_cast<const unsigned char*>(prefix.data()),
                                      static_cast<int32_t>(length), reading);
      ASSERT_EQ(reading.verdict, again.verdict) << length;
      ASSERT_EQ(reading.failure, again.failure) << length;
      ASSERT_EQ(reading.held, again.held) << length;
      if (c.alertAt != none && length > c.alertAt) {
        ASSERT_EQ(reading.verdict, AnswerRejected) << length;
        continue;
      }
      const size_t arrived = HandshakeMessages(prefix).size();
      const size_t held = arrived > 84 ? std::min<size_t>(arrived - 84, 1310) : 0;
      ASSERT_EQ(reading.verdict, CertificateFound) << length;
      ASSERT_EQ(reading.held, held) << length;
      ASSERT_EQ(reading.failure, held == 1310 ? Success : CertificateIncomplete) << length;
    }
  }
}

}  // namespace
