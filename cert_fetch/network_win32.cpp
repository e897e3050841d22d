// SPDX-FileCopyrightText: 2026 Quennet
//
// SPDX-License-Identifier: Apache-2.0

#include "network.h"

#include <winsock2.h>

namespace {

// Asks for Winsock 2.2; WSAStartup returns 0 on success.
bool StartSocketLibrary() {
  WSADATA data;
  return WSAStartup(MAKEWORD(2, 2), &data) == 0;
}

bool LookupFirstIPv4(const char* name, unsigned char address[4]) {
  hostent* host = gethostbyname(name);
  // Only an IPv4 entry with four-byte addresses and at least one address is taken.
  if (host == nullptr || host->h_addrtype != AF_INET || host->h_length != 4 ||
      host->h_addr_list == nullptr || host->h_addr_list[0] == nullptr)
    return false;
  // The list's bytes are already in network order and are copied as they stand.
  for (int i = 0; i < 4; ++i) address[i] = static_cast<unsigned char>(host->h_addr_list[0][i]);
  return true;
}

NetSocket OpenStreamSocket() {
  SOCKET sock = socket(AF_INET, SOCK_STREAM, 0);
  // INVALID_SOCKET becomes -1, so callers compare against InvalidNetSocket on every platform.
  return sock == INVALID_SOCKET ? InvalidNetSocket : static_cast<NetSocket>(sock);
}

bool ConnectIPv4(NetSocket sock, const char* address, uint16_t port) {
  sockaddr_in peer = {};
  peer.sin_family = AF_INET;
  peer.sin_port = htons(port);
  peer.sin_addr.s_addr = inet_addr(address);
  return connect(static_cast<SOCKET>(sock), reinterpret_cast<sockaddr*>(&peer), sizeof peer) == 0;
}

int SendBytes(NetSocket sock, const void* data, int length) {
  int sent = send(static_cast<SOCKET>(sock), static_cast<const char*>(data), length, 0);
  return sent == SOCKET_ERROR ? -1 : sent;
}

int ReceiveBytes(NetSocket sock, void* buffer, int length, int timeoutMs) {
  SOCKET s = static_cast<SOCKET>(sock);
  // A negative limit skips select, and recv blocks until data arrives, the peer closes, or the
  // socket fails or is closed.
  if (timeoutMs >= 0) {
    fd_set readable;
    FD_ZERO(&readable);
    FD_SET(s, &readable);
    // Example: 1500 ms becomes 1 second and 500000 microseconds.
    timeval limit = {timeoutMs / 1000, (timeoutMs % 1000) * 1000};
    // Winsock ignores the first argument.
    int ready = select(0, &readable, nullptr, nullptr, &limit);
    if (ready == SOCKET_ERROR) return -1;
    // A time-out returns 0, the same as a closed peer.
    if (ready == 0) return 0;
  }
  int got = recv(s, static_cast<char*>(buffer), length, 0);
  return got == SOCKET_ERROR ? -1 : got;
}

// Closing here from another thread makes a connect or recv blocked on this socket fail, which the
// fetch's time-out depends on.
void CloseNetSocket(NetSocket sock) { closesocket(static_cast<SOCKET>(sock)); }

}  // namespace

// The entries must follow the field order of NetworkCalls.
constexpr NetworkCalls PlatformNetwork = {StartSocketLibrary, LookupFirstIPv4, OpenStreamSocket,
                                          ConnectIPv4,        SendBytes,       ReceiveBytes,
                                          CloseNetSocket};
NetworkCalls Net = PlatformNetwork;
