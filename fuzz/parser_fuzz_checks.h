// SPDX-FileCopyrightText: 2026 Quennet
//
// SPDX-License-Identifier: Apache-2.0

// What must hold after any fetch of an answer, whatever the server sent and however TCP cut
// it into receives: shared by the parser's fuzz targets. The expected outcome is worked out
// from the raw bytes, not from the parser.
#ifndef CERT_FETCH_PARSER_FUZZ_CHECKS_H
#define CERT_FETCH_PARSER_FUZZ_CHECKS_H

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sanitizer/asan_interface.h>
#include <string>
#include <vector>

#include "fake_network.h"
#include "fetch_certificate.h"
#include "recording_console.h"
#include "stand_in_calls.h"
#include "tls_answer.h"

inline void Require(bool holds, const char* what) {
  if (holds) return;
  fprintf(stderr, "fetch check failed: %s\n", what);
  abort();
}

const unsigned char Untouched = 0xEE;
// The largest capacity a target passes, a 16-bit one.
const size_t LargestCapacity = 65535;

// Poisons the bytes from begin to end for as long as it lives, so that the sanitizer catches
// any access to them.
class PoisonedBefore {
 public:
  PoisonedBefore(unsigned char* begin, unsigned char* end) : begin_(begin), length_(end - begin) {
    ASAN_POISON_MEMORY_REGION(begin_, length_);
  }
  ~PoisonedBefore() { ASAN_UNPOISON_MEMORY_REGION(begin_, length_); }
  PoisonedBefore(const PoisonedBefore&) = delete;
  PoisonedBefore& operator=(const PoisonedBefore&) = delete;

 private:
  unsigned char* begin_;
  size_t length_;
};

// Whether length bytes from bytes on are all still Untouched: one comparison with a pattern,
// since a loop per byte would cost the fuzzer most of its time in coverage hooks.
inline bool LeftUntouched(const unsigned char* bytes, size_t length) {
  static const std::vector<unsigned char> pattern(LargestCapacity, Untouched);
  Require(length <= pattern.size(), "the pattern covers every buffer checked");
  return length == 0 || memcmp(bytes, pattern.data(), length) == 0;
}

// What the user is left with: a message, or the saved certificate.
enum OutcomeKind { Saved, Improper, NoResponse, TooSmall, Incomplete };

struct Outcome {
  OutcomeKind kind;
  std::string certificate;
};

// After the answer the server either closes the connection or the next receive fails.
enum StreamEnd { ServerCloses, ReceiveBreaks };

// The answer as it arrives, with how the stream ends and where TCP cut it.
struct StreamedAnswer {
  std::string bytes;
  StreamEnd end;
  std::vector<size_t> cuts;  // ascending positions inside bytes
};

// The handshake messages as the records frame them over the bytes that can ever be taken, and
// nothing past them: a header or length cut by the answer's end is not known. stop is where the
// first record of another type begins, when its type byte is among those bytes, else SIZE_MAX.
struct FramedMessages {
  std::string bytes;
  std::vector<size_t> firstByte;  // per record: its first message byte
  std::vector<size_t> payloadAt;  // and where its payload begins in the answer
  size_t stop = SIZE_MAX;

  // The answer's position of message byte k.
  size_t From(size_t k) const {
    const size_t r =
        std::upper_bound(firstByte.begin(), firstByte.end(), k) - firstByte.begin() - 1;
    return payloadAt[r] + (k - firstByte[r]);
  }
};

inline FramedMessages FrameMessages(const std::string& answer, size_t taken) {
  FramedMessages framed;
  size_t record = 0;
  while (record < taken) {
    if (answer[record] != '\x16') {
      framed.stop = record;
      break;
    }
    if (record + 5 > taken) break;  // its length has not come
    const size_t length = static_cast<size_t>(static_cast<unsigned char>(answer[record + 3])) << 8 |
                          static_cast<unsigned char>(answer[record + 4]);
    const size_t payload = record + 5;
    framed.firstByte.push_back(framed.bytes.size());
    framed.payloadAt.push_back(payload);
    framed.bytes.append(answer, payload, std::min(length, taken - payload));
    record = payload + length;
  }
  return framed;
}

// What the bytes taken say of the answer, read message byte by message byte as TLS defines
// the messages: refused (early: before the certificate's header is whole, which the worker
// judges at any count), or, once that header is whole, refused, too large or found.
struct Judgement {
  OutcomeKind verdict = Incomplete;  // Incomplete: the bytes do not decide it
  bool early = false;
  size_t start = 0;  // a found certificate's first message byte, and its length
  uint32_t length = 0;
};

inline Judgement Judge(const FramedMessages& messages, uint32_t capacity) {
  Judgement judged;
  // Whether message byte k is there; when it is not, a record of another type before it
  // refuses the answer, and otherwise the answer is undecided.
  auto read = [&](size_t k, unsigned char* byte) {
    if (k < messages.bytes.size()) {
      *byte = static_cast<unsigned char>(messages.bytes[k]);
      return true;
    }
    if (messages.stop != SIZE_MAX) {
      judged.verdict = Improper;
      judged.early = true;
    }
    return false;
  };
  auto read24 = [&](size_t k, uint32_t* value) {
    unsigned char b[3];
    if (!read(k, &b[0]) || !read(k + 1, &b[1]) || !read(k + 2, &b[2])) return false;
    *value = static_cast<uint32_t>(b[0]) << 16 | static_cast<uint32_t>(b[1]) << 8 | b[2];
    return true;
  };
  auto refuse = [&](bool early) {
    judged.verdict = Improper;
    judged.early = early;
    return judged;
  };
  unsigned char type = 0;
  uint32_t helloLength = 0;
  if (!read(0, &type)) return judged;
  if (type != 0x02) return refuse(true);
  if (!read24(1, &helloLength)) return judged;
  if (helloLength > 191) return refuse(true);
  // The hello's body is all there when its last byte is.
  if (helloLength > 0 && !read(4 + helloLength - 1, &type)) return judged;
  const size_t message = 4 + helloLength;
  if (!read(message, &type)) return judged;
  if (type != 0x0B) return refuse(true);
  uint32_t messageLength = 0, listLength = 0, n = 0;
  if (!read24(message + 1, &messageLength) || !read24(message + 4, &listLength) ||
      !read24(message + 7, &n))
    return judged;
  // TLS: an entry of 1 byte or more, within its list and its message.
  if (n == 0 || n + 3 > listLength || n + 6 > messageLength) return refuse(false);
  judged.verdict = n > capacity ? TooSmall : Saved;
  judged.start = message + 10;
  judged.length = n;
  return judged;
}

inline Outcome ExpectedOutcome(const std::string& bytes, StreamEnd end, uint32_t capacity) {
  const size_t taken = bytes.size() < 9999 ? bytes.size() : 9999;  // the buffer, less its zero
  const FramedMessages messages = FrameMessages(bytes, taken);
  const Judgement judged = Judge(messages, capacity);
  // The worker reads until the bytes decide the answer; a verdict on the whole header also
  // needs a whole answer's worth of them.
  const bool decided = judged.verdict != Incomplete && (judged.early || taken >= 90);
  // cppcheck takes taken, a value of the input's size, for a constant here.
  // cppcheck-suppress knownConditionTrueFalse
  if (end == ReceiveBreaks && taken == bytes.size() && !decided) return {NoResponse, ""};
  // cppcheck-suppress knownConditionTrueFalse
  if (taken < 90) return {Improper, ""};
  if (judged.verdict != Saved) return {judged.verdict, ""};
  // The certificate's bytes all arrived, or a record of another type came first, or the
  // stream ended first.
  if (judged.start + judged.length <= messages.bytes.size())
    return {Saved, messages.bytes.substr(judged.start, judged.length)};
  if (messages.stop != SIZE_MAX) return {Improper, ""};
  return {Incomplete, ""};
}

inline std::vector<std::string> Pieces(const StreamedAnswer& streamed, bool inOnePiece) {
  std::vector<std::string> pieces;
  size_t from = 0;
  static const std::vector<size_t> none;
  for (size_t cut : inOnePiece ? none : streamed.cuts) {
    pieces.push_back(streamed.bytes.substr(from, cut - from));
    from = cut;
  }
  if (from < streamed.bytes.size()) pieces.push_back(streamed.bytes.substr(from));
  if (streamed.end == ServerCloses) pieces.push_back("");
  return pieces;
}

inline bool EndsWith(const std::string& text, const std::string& tail) {
  return text.size() >= tail.size() &&
         text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

inline Outcome RunFetchOn(const StreamedAnswer& streamed, uint32_t capacity, bool inOnePiece);

// The worker's part and the rest, on this thread over the stand-in network. The stand-ins'
// records are emptied before it returns: memory still held when an input ends makes libFuzzer
// run the input again to look for a leak.
inline Outcome RunFetchOf(const StreamedAnswer& streamed, uint32_t capacity, bool inOnePiece) {
  Outcome outcome = RunFetchOn(streamed, capacity, inOnePiece);
  ResetFakeNetwork();
  ResetRecordingConsole();
  return outcome;
}

inline Outcome RunFetchOn(const StreamedAnswer& streamed, uint32_t capacity, bool inOnePiece) {
  StandInCalls calls(FakeNetworkCalls);
  ResetRecordingConsole();
  ResetFakeNetwork();
  Network.receives = Pieces(streamed, inOnePiece);
  // Both buffers are made once, on the heap, and marked afresh for every run, since the
  // sanitizers' allocator is slow. The receive buffer is exactly as large as the product's; the
  // certificate's capacity is the end of the largest one, the bytes before it poisoned, so that
  // a read or write past either end of either buffer is caught.
  static std::vector<unsigned char> buffer(ReceiveBufferSize);
  static std::vector<unsigned char> certificateArea(LargestCapacity);
  memset(buffer.data(), Untouched, buffer.size());
  const size_t room = capacity == 0 ? 1 : capacity;
  unsigned char* const certificate = certificateArea.data() + certificateArea.size() - room;
  memset(certificate, Untouched, room);
  PoisonedBefore poisoned(certificateArea.data(), certificate);
  ConnectionJob job = {5, "127.0.0.1", 443, buffer.data(), ReceiveBufferSize, Success};
  ConnectionWorker(&job);
  uint32_t size = capacity;
  int status = job.status;
  if (status == Success) {
    Require(job.length >= 90 && job.length <= 9999, "the worker hands on 90 to 9999 bytes");
    Require(buffer[job.length] == 0, "a zero byte follows the data");
    status = ExtractCertificate(5, buffer.data(), job.length, certificate, size,
                                ProgramTimeLimits.completionMs);
  }
  Require(Network.closes.load() == 0, "the socket is left to the fetch to close");
  for (size_t i = 1; i < Network.receiveLimits.size(); ++i)
    Require(Network.receiveLimits[i] <= Network.receiveLimits[i - 1], "receives fill on");
  if (status != Success) {
    Require(size == capacity, "a failure keeps the size");
    Require(LeftUntouched(certificate, capacity), "a failure leaves the buffer alone");
  }
  switch (status) {
    case Success:
      Require(LeftUntouched(certificate + size, capacity - size),
              "nothing is written past the certificate");
      Require(EndsWith(Console.text, "\n\t Successfully downloaded the SSL Certificate"),
              "success is reported");
      return {Saved, std::string(reinterpret_cast<char*>(certificate), size)};
    case ResponseTooShort:
    case NotServerHello:
    case BadLayout:
      Require(EndsWith(Console.text, ImproperResponseMessage), "improper response reported");
      return {Improper, ""};
    case BufferTooSmall:
      return {TooSmall, ""};
    case ReceiveFailed:
      if (job.status == ReceiveFailed) return {NoResponse, ""};
      Require(EndsWith(Console.text, IncompleteCertificateMessage), "incomplete reported");
      return {Incomplete, ""};
    case CertificateIncomplete:
      Require(EndsWith(Console.text, IncompleteCertificateMessage), "incomplete reported");
      return {Incomplete, ""};
    default:
      Require(false, "no other status can come of an answer");
      return {Improper, ""};
  }
}

// The answer in one piece and cut where the input says give the outcome the bytes call for,
// which is returned.
inline Outcome CheckStreamedFetch(const StreamedAnswer& streamed, uint32_t capacity) {
  Outcome expected = ExpectedOutcome(streamed.bytes, streamed.end, capacity);
  const Outcome inOnePiece = RunFetchOf(streamed, capacity, true);
  Require(inOnePiece.kind == expected.kind, "in one piece: the outcome the bytes call for");
  Require(inOnePiece.certificate == expected.certificate, "in one piece: the certificate as sent");
  const Outcome cut = RunFetchOf(streamed, capacity, false);
  Require(cut.kind == expected.kind, "cut into pieces: the same outcome");
  Require(cut.certificate == expected.certificate, "cut into pieces: the same certificate");
  return expected;
}

// A seed for the choices below, from the input's bytes, eight at a time so that the coverage
// hooks of the loop cost little.
inline uint32_t SeedOf(const uint8_t* data, size_t size) {
  uint64_t state = 14695981039346656037u;
  size_t i = 0;
  for (uint64_t word = 0; i + 8 <= size; i += 8) {
    memcpy(&word, data + i, 8);
    state = (state ^ word) * 1099511628211u;
  }
  for (; i < size; ++i) state = (state ^ data[i]) * 1099511628211u;
  return static_cast<uint32_t>(state ^ state >> 32);
}

// A cheap, repeatable choice below bound, drawn from the fuzz input through state.
inline uint32_t Draw(uint32_t* state, uint32_t bound) {
  *state = *state * 1103515245u + 12345u;
  return (*state >> 16) % bound;
}

// Cuts at steps of 1 to 256 bytes, as TCP may deliver the answer.
inline std::vector<size_t> DrawCuts(size_t size, uint32_t* state) {
  std::vector<size_t> cuts;
  for (size_t cut = 1 + Draw(state, 256); cut < size; cut += 1 + Draw(state, 256))
    cuts.push_back(cut);
  return cuts;
}

// The same handshake messages in records of other sizes, as a server may frame them (empty
// ones now and then), followed by whatever followed the answer's handshake records. *reach
// becomes the new answer's position of the message byte at reach, or past its end when there
// is no such byte.
inline std::string ReframedAtRandom(const std::string& answer, uint32_t* state, size_t* reach) {
  std::string rest;
  const std::string messages = HandshakeMessages(answer, &rest);
  std::string framed;
  const size_t wanted = *reach;
  *reach = SIZE_MAX;
  for (size_t done = 0, size = 0; done < messages.size(); done += size) {
    // Mostly small records, as a server with small buffers sends, some large ones.
    size = Draw(state, 8) == 0 ? Draw(state, 2000) : Draw(state, 40);
    size = std::min(size, messages.size() - done);
    framed += HandshakeRecordHeader(static_cast<uint32_t>(size));
    if (wanted >= done && wanted < done + size) *reach = framed.size() + wanted - done;
    framed.append(messages, done, size);
  }
  return framed + rest;
}

// An answer whose certificate is saved gives the same certificate framed in other records,
// wherever they and TCP cut it, as long as it still ends within what the buffer takes (fewer
// records can also make an answer too short to read); and cut anywhere before the
// certificate's last byte, it saves nothing. Both are required of the fetch itself, from what
// the original answer gave, not only of the expected outcome. original is what the answer,
// ended by the server's close, calls for.
inline void CheckReframedFetch(const std::string& answer, uint32_t capacity, uint32_t state,
                               const Outcome& original) {
  if (original.kind != Saved) return;
  // The certificate's last byte, which the verdict rests on.
  const FramedMessages messages = FrameMessages(answer, answer.size());
  auto byte = [&](size_t k) {
    return static_cast<size_t>(static_cast<unsigned char>(messages.bytes[k]));
  };
  const size_t helloLength = byte(1) << 16 | byte(2) << 8 | byte(3);
  size_t reach = 4 + helloLength + 10 + original.certificate.size() - 1;
  StreamedAnswer reframed = {ReframedAtRandom(answer, &state, &reach), ServerCloses, {}};
  reframed.cuts = DrawCuts(reframed.bytes.size(), &state);
  const Outcome expected = ExpectedOutcome(reframed.bytes, ServerCloses, capacity);
  const Outcome got = RunFetchOf(reframed, capacity, false);
  Require(got.kind == expected.kind, "re-framed: the outcome the bytes call for");
  Require(got.certificate == expected.certificate, "re-framed: the certificate as sent");
  if (reach >= 9999) return;
  if (reframed.bytes.size() >= 90)
    Require(got.kind == Saved && got.certificate == original.certificate,
            "re-framed: the same certificate");
  // Cut before the certificate's last byte, and closed or broken there.
  StreamedAnswer cut = {reframed.bytes.substr(0, Draw(&state, static_cast<uint32_t>(reach) + 1)),
                        Draw(&state, 2) == 0 ? ServerCloses : ReceiveBreaks, {}};
  cut.cuts = DrawCuts(cut.bytes.size(), &state);
  const Outcome truncated = RunFetchOf(cut, capacity, false);
  Require(truncated.kind != Saved, "cut short: nothing saved");
  if (cut.end == ServerCloses)
    Require(truncated.kind == (cut.bytes.size() < 90 ? Improper : Incomplete),
            "cut short and closed: too short, or incomplete");
  const Outcome predicted = ExpectedOutcome(cut.bytes, cut.end, capacity);
  Require(predicted.kind == truncated.kind, "cut short: the outcome the bytes call for");
}

#endif
