// SPDX-FileCopyrightText: 2026 Quennet
//
// SPDX-License-Identifier: Apache-2.0

// For the tests: the fetch's tables of calls hold stand-ins for as long as a StandInCalls
// lives, and the platform's own again when it ends, however the test ends. Every test that
// swaps a table does it through one, so that none leaves a stand-in behind for the tests that
// run after it, in whatever order they run.
#ifndef CERT_FETCH_STAND_IN_CALLS_H
#define CERT_FETCH_STAND_IN_CALLS_H

#include <cstring>

#include "network.h"
#include "worker_thread.h"

inline void RestorePlatformCalls() {
  Net = PlatformNetwork;
  WorkerThreads = PlatformWorkerThreads;
}

inline bool PlatformCallsInPlace() {
  return memcmp(&Net, &PlatformNetwork, sizeof Net) == 0 &&
         memcmp(&WorkerThreads, &PlatformWorkerThreads, sizeof WorkerThreads) == 0;
}

class StandInCalls {
 public:
  explicit StandInCalls(const NetworkCalls& network,
                        const WorkerThreadCalls& threads = PlatformWorkerThreads) {
    Net = network;
    WorkerThreads = threads;
  }
  ~StandInCalls() { RestorePlatformCalls(); }
  StandInCalls(const StandInCalls&) = delete;
  StandInCalls& operator=(const StandInCalls&) = delete;
};

#endif
