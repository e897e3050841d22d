// SPDX-FileCopyrightText: 2026 Quennet
//
// SPDX-License-Identifier: Apache-2.0

// A TLS server for the fetcher's tests that frames its handshake in small records, as devices
// with small TLS buffers do: its output buffer holds 1024 bytes, so the Certificate message
// reaches the client split across several records. It allows TLS 1.0 and the RSA suites, and
// serves one connection after another until it is stopped.
//
//   small_record_tls_server [--hello-alone] PORT KEY.der LEAF.der [CHAIN.der...]
//
// It listens on 127.0.0.1:PORT and exits with 2 when it cannot bind there. --hello-alone
// sends the ServerHello in a record and a write of its own, the rest of its first record
// right after it, as servers do whose TLS library writes each handshake message by itself.
#include <arpa/inet.h>
#include <bearssl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <vector>

namespace {

const size_t OutputBufferSize = 1024;

std::vector<unsigned char> ReadFile(const char* path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    fprintf(stderr, "cannot read %s\n", path);
    exit(1);
  }
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

int ReadSocket(void* context, unsigned char* data, size_t length) {
  for (;;) {
    ssize_t got = read(*static_cast<int*>(context), data, length);
    if (got > 0) return static_cast<int>(got);
    if (got < 0 && errno == EINTR) continue;
    return -1;
  }
}

struct Connection {
  int descriptor;
  bool helloAlone;
  bool firstRecordSent;
};

bool SendAll(int descriptor, const unsigned char* data, size_t length) {
  while (length > 0) {
    ssize_t sent = send(descriptor, data, length, MSG_NOSIGNAL);
    if (sent < 0 && errno == EINTR) continue;
    if (sent <= 0) return false;
    data += sent;
    length -= static_cast<size_t>(sent);
  }
  return true;
}

// The first record as two, each in a write of its own: the ServerHello message that opens
// it, then the rest (the start of the Certificate). The flight is still in the clear, and a
// handshake message may begin in any record. Returns the bytes consumed, or -1, which ends
// the connection, when the bytes in hand are not a whole record that opens with the
// ServerHello: the client is then not shown what it was meant to see.
int SendHelloAlone(int descriptor, const unsigned char* data, size_t length) {
  const size_t record = length < 5 ? 0 : static_cast<size_t>(data[3]) << 8 | data[4];
  const size_t hello =
      length < 9 ? 0 : 4 + (static_cast<size_t>(data[6]) << 16 | data[7] << 8 | data[8]);
  if (length < 9 || data[0] != 22 || data[5] != 2 || length < 5 + record || hello > record) {
    fprintf(stderr, "the first record in hand does not open with a whole ServerHello\n");
    return -1;
  }
  const int consumed = static_cast<int>(5 + record);
  if (hello == record) return SendAll(descriptor, data, 5 + record) ? consumed : -1;
  std::vector<unsigned char> first = {22, data[1], data[2], static_cast<unsigned char>(hello >> 8),
                                      static_cast<unsigned char>(hello)};
  first.insert(first.end(), data + 5, data + 5 + hello);
  const size_t restLength = record - hello;
  std::vector<unsigned char> rest = {22, data[1], data[2],
                                     static_cast<unsigned char>(restLength >> 8),
                                     static_cast<unsigned char>(restLength)};
  rest.insert(rest.end(), data + 5 + hello, data + 5 + record);
  if (!SendAll(descriptor, first.data(), first.size()) ||
      !SendAll(descriptor, rest.data(), rest.size()))
    return -1;
  return consumed;
}

int WriteSocket(void* context, const unsigned char* data, size_t length) {
  Connection* connection = static_cast<Connection*>(context);
  if (connection->helloAlone && !connection->firstRecordSent) {
    connection->firstRecordSent = true;
    return SendHelloAlone(connection->descriptor, data, length);
  }
  for (;;) {
    // The fetcher leaves as soon as it has the certificate, often while the rest is sent.
    ssize_t sent = send(connection->descriptor, data, length, MSG_NOSIGNAL);
    if (sent > 0) return static_cast<int>(sent);
    if (sent < 0 && errno == EINTR) continue;
    return -1;
  }
}

}  // namespace

int main(int argc, char** argv) {
  const char* program = argv[0];
  const bool helloAlone = argc > 1 && strcmp(argv[1], "--hello-alone") == 0;
  if (helloAlone) {
    --argc;
    ++argv;
  }
  if (argc < 4) {
    fprintf(stderr, "usage: %s [--hello-alone] PORT KEY.der LEAF.der [CHAIN.der...]\n",
            program);
    return 1;
  }
  const std::vector<unsigned char> keyBytes = ReadFile(argv[2]);
  static br_skey_decoder_context keyDecoder;
  br_skey_decoder_init(&keyDecoder);
  br_skey_decoder_push(&keyDecoder, keyBytes.data(), keyBytes.size());
  const br_rsa_private_key* key = br_skey_decoder_get_rsa(&keyDecoder);
  if (br_skey_decoder_last_error(&keyDecoder) != 0 || key == nullptr) {
    fprintf(stderr, "%s holds no RSA private key\n", argv[2]);
    return 1;
  }
  std::vector<std::vector<unsigned char>> certificates;
  for (int i = 3; i < argc; ++i) certificates.push_back(ReadFile(argv[i]));
  std::vector<br_x509_certificate> chain;
  chain.reserve(certificates.size());
  for (auto& certificate : certificates) chain.push_back({certificate.data(), certificate.size()});

  const int listener = socket(AF_INET, SOCK_STREAM, 0);
  if (listener < 0) {
    perror("socket");
    return 2;
  }
  const int yes = 1;
  setsockopt(listener, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
  sockaddr_in address = {};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<uint16_t>(strtol(argv[1], nullptr, 10)));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      listen(listener, 16) != 0) {
    perror("bind");
    return 2;
  }
  printf("listening on 127.0.0.1:%s\n", argv[1]);
  fflush(stdout);

  static br_ssl_server_context server;
  static unsigned char input[BR_SSL_BUFSIZE_INPUT];
  static unsigned char output[OutputBufferSize];
  for (;;) {
    int connection = accept(listener, nullptr, nullptr);
    if (connection < 0) continue;
    // A client that stops answering is let go, so the next one is served.
    timeval limit = {10, 0};
    setsockopt(connection, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
    br_ssl_server_init_full_rsa(&server, chain.data(), chain.size(), key);
    br_ssl_engine_set_versions(&server.eng, BR_TLS10, BR_TLS12);
    br_ssl_engine_set_buffers_bidi(&server.eng, input, sizeof input, output, sizeof output);
    br_ssl_server_reset(&server);
    br_sslio_context io;
    Connection writing = {connection, helloAlone, false};
    br_sslio_init(&io, &server.eng, ReadSocket, &connection, WriteSocket, &writing);
    // Runs the handshake as far as the client takes it; the fetcher leaves after the
    // server's first flight.
    unsigned char byte;
    br_sslio_read(&io, &byte, 1);
    printf("connection ended, engine error %d\n", br_ssl_engine_last_error(&server.eng));
    fflush(stdout);
    close(connection);
  }
}
