// SPDX-FileCopyrightText: 2026 Quennet
//
// SPDX-License-Identifier: Apache-2.0

#include "fake_network.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <new>
#include <thread>

#include "network.h"

FakeNetwork Network;

namespace {

const NetSocket FakeSocket = 5;

enum BlockEnd { NotBlocked, EndedByClose, EndedByTimeLimit };

// A blocked call ends when the socket is closed, or, for a receive with a time limit
// (timeoutMs not negative), when that limit passes first, as a real receive's does.
BlockEnd Block(FakeBlocking blocking, int timeoutMs = -1) {
  if (blocking == DoesNotBlock) return NotBlocked;
  const auto start = std::chrono::steady_clock::now();
  // Any close made since the last reset ends the block, checked once a millisecond; closes is
  // never lowered, so after one close every later block ends at once.
  while (Network.closes.load() == 0) {
    if (timeoutMs >= 0 &&
        std::chrono::steady_clock::now() - start >= std::chrono::milliseconds(timeoutMs))
      return EndedByTimeLimit;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return EndedByClose;
}

bool StartSocketLibrary() { return !Network.startFails; }

bool LookupFirstIPv4(const char*, unsigned char address[4]) {
  if (!Network.lookupFinds) return false;
  memcpy(address, Network.lookupAddress, 4);
  return true;
}

NetSocket OpenStreamSocket() {
  if (Network.openFails) return InvalidNetSocket;
  ++Network.opens;
  return FakeSocket;
}

bool ConnectIPv4(NetSocket, const char* address, uint16_t port) {
  // The address and port are stored before any block or failure, so tests can read the port even
  // of a refused connect.
  Network.connectedAddress = address;
  Network.connectedPort = port;
  if (Block(Network.connectBlocking) == EndedByClose) return false;
  return !Network.connectFails;
}

int SendBytes(NetSocket, const void* data, int length) {
  if (Network.sendFails) return -1;
  Network.sent.append(static_cast<const char*>(data), length);
  return length;
}

int ReceiveBytes(NetSocket, void* buffer, int length, int timeoutMs) {
  // The length and limit are recorded before anything can fail, so even a failed receive shows in
  // receiveLimits; only the first receive (turn 0) can block.
  size_t turn = Network.receiveLimits.size();
  Network.receiveLimits.push_back(length);
  Network.receiveTimeouts.push_back(timeoutMs);
  if (turn == 0) {
    const BlockEnd end = Block(Network.receiveBlocking, timeoutMs);
    if (end == EndedByClose) return -1;
    if (end == EndedByTimeLimit) return 0;  // no data within the limit
  }
  if (Network.receives.empty()) return -1;
  std::string& piece = Network.receives.front();
  // The empty piece is left in place, so every later receive returns 0 as well.
  if (piece.empty()) return 0;  // a closed connection stays closed
  // A piece longer than the room is split: 100 bytes with room for 60 give 60 now and leave 40 at
  // the front for the next receive.
  int got = static_cast<int>(std::min<size_t>(piece.size(), length));
  memcpy(buffer, piece.data(), got);
  if (got == static_cast<int>(piece.size()))
    Network.receives.erase(Network.receives.begin());
  else
    piece.erase(0, got);
  return got;
}

void CloseNetSocket(NetSocket) { ++Network.closes; }

}  // namespace

const NetworkCalls FakeNetworkCalls = {StartSocketLibrary, LookupFirstIPv4, OpenStreamSocket,
                                       ConnectIPv4,        SendBytes,       ReceiveBytes,
                                       CloseNetSocket};

void ResetFakeNetwork() {
  // Destroyed and built again in place because the atomic members make FakeNetwork unassignable.
  Network.~FakeNetwork();
  new (&Network) FakeNetwork();
}
