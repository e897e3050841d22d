// SPDX-FileCopyrightText: 2026 Quennet
//
// SPDX-License-Identifier: Apache-2.0

#include "fake_worker_thread.h"

#include <cstddef>

FakeWorkerThread Worker;

namespace {

bool StartWorkerThread(WorkerRoutine routine, void* argument, WorkerThread* thread) {
  if (Worker.startFails) return false;
  ++Worker.starts;
  // Nothing runs yet: the routine and its argument wait for a wait that answers WorkerEnded; the
  // handle is always 1.
  Worker.routine = routine;
  Worker.argument = argument;
  *thread = 1;
  return true;
}

WaitOutcome WaitForWorker(WorkerThread, int timeoutMs) {
  const size_t turn = Worker.waitLimits.size();
  Worker.waitLimits.push_back(timeoutMs);
  const WaitOutcome outcome = turn < Worker.waits.size() ? Worker.waits[turn] : WaitBroken;
  // The routine runs to its end on the caller's thread before the answer returns, so the job's
  // status is already set when the supervisor reads it.
  if (outcome == WorkerEnded) Worker.routine(Worker.argument);
  return outcome;
}

void StopWorker(WorkerThread) { ++Worker.stops; }
void ReleaseWorker(WorkerThread) { ++Worker.releases; }

}  // namespace

const WorkerThreadCalls FakeWorkerThreadCalls = {StartWorkerThread, WaitForWorker, StopWorker,
                                                 ReleaseWorker};

void ResetFakeWorkerThread() { Worker = FakeWorkerThread(); }
