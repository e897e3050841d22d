// SPDX-FileCopyrightText: 2026 Quennet
//
// SPDX-License-Identifier: Apache-2.0

#include "worker_thread.h"

#include <cerrno>
#include <ctime>
#include <pthread.h>

namespace {

// pthread_join has no time limit, so each thread marks its own end under a lock that a
// timed wait can watch.
struct WorkerSlot {
  // Set under SlotsLock, and only while a thread owns the slot; SlotOf treats a slot whose flag is
  // clear as no thread at all.
  bool used;
  WorkerRoutine routine;
  void* argument;
  pthread_t thread;
  pthread_mutex_t lock;
  pthread_cond_t changed;
  bool ended;
};

// At most four workers at once; a fifth start finds no free slot and StartWorkerThread returns
// false.
const int SlotCount = 4;
WorkerSlot Slots[SlotCount];
pthread_mutex_t SlotsLock = PTHREAD_MUTEX_INITIALIZER;

// A WorkerThread here is the slot's index, so anything outside 0 to 3 or naming a free slot yields
// nullptr.
WorkerSlot* SlotOf(WorkerThread thread) {
  if (thread < 0 || thread >= SlotCount || !Slots[thread].used) return nullptr;
  return &Slots[thread];
}

// The routine's exit code is dropped; ended is set and broadcast under the slot's lock so that
// both a timed wait and StopWorker wake to see it.
void* RunWorker(void* argument) {
  WorkerSlot* slot = static_cast<WorkerSlot*>(argument);
  slot->routine(slot->argument);
  pthread_mutex_lock(&slot->lock);
  slot->ended = true;
  pthread_cond_broadcast(&slot->changed);
  pthread_mutex_unlock(&slot->lock);
  return nullptr;
}

// Example: 1500 ms adds 1 s and 500000000 ns, and a sum of 1000000000 ns or more carries one
// second. The clock is monotonic to match the condition variable's clock set in StartWorkerThread.
timespec DeadlineAfter(int timeoutMs) {
  timespec deadline;
  clock_gettime(CLOCK_MONOTONIC, &deadline);
  deadline.tv_sec += timeoutMs / 1000;
  deadline.tv_nsec += static_cast<long>(timeoutMs % 1000) * 1000000L;
  if (deadline.tv_nsec >= 1000000000L) {
    deadline.tv_sec += 1;
    deadline.tv_nsec -= 1000000000L;
  }
  return deadline;
}

// Only an ended thread is joined. The slot is given back last, under SlotsLock, so no new start
// can claim it before its lock and condition are destroyed.
void ReleaseWorker(WorkerThread thread) {
  WorkerSlot* slot = SlotOf(thread);
  if (slot == nullptr) return;
  if (slot->ended) pthread_join(slot->thread, nullptr);
  pthread_cond_destroy(&slot->changed);
  pthread_mutex_destroy(&slot->lock);
  pthread_mutex_lock(&SlotsLock);
  slot->used = false;
  pthread_mutex_unlock(&SlotsLock);
}

// The slot is claimed under SlotsLock and filled without it, since no other caller picks a slot
// already marked used.
bool StartWorkerThread(WorkerRoutine routine, void* argument, WorkerThread* thread) {
  pthread_mutex_lock(&SlotsLock);
  int index = 0;
  while (index < SlotCount && Slots[index].used) ++index;
  if (index == SlotCount) {
    pthread_mutex_unlock(&SlotsLock);
    return false;
  }
  WorkerSlot& slot = Slots[index];
  slot.used = true;
  pthread_mutex_unlock(&SlotsLock);

  slot.routine = routine;
  slot.argument = argument;
  slot.ended = false;
  pthread_mutex_init(&slot.lock, nullptr);
  pthread_condattr_t clock;
  pthread_condattr_init(&clock);
  pthread_condattr_setclock(&clock, CLOCK_MONOTONIC);
  pthread_cond_init(&slot.changed, &clock);
  pthread_condattr_destroy(&clock);

  pthread_attr_t attributes;
  pthread_attr_init(&attributes);
  pthread_attr_setstacksize(&attributes, WorkerStackBytes);
  int failed = pthread_create(&slot.thread, &attributes, RunWorker, &slot);
  pthread_attr_destroy(&attributes);
  if (failed != 0) {
    // ended is still false, so the release destroys the slot's lock and condition and frees the
    // slot without a join.
    ReleaseWorker(index);
    return false;
  }
  *thread = index;
  return true;
}

// A wake with ended still false and waited 0 loops again. Any timedwait error other than
// ETIMEDOUT, or an unknown handle, gives WaitBroken.
WaitOutcome WaitForWorker(WorkerThread thread, int timeoutMs) {
  WorkerSlot* slot = SlotOf(thread);
  if (slot == nullptr) return WaitBroken;
  const timespec deadline = DeadlineAfter(timeoutMs);
  pthread_mutex_lock(&slot->lock);
  int waited = 0;
  while (!slot->ended && waited == 0)
    waited = pthread_cond_timedwait(&slot->changed, &slot->lock, &deadline);
  bool ended = slot->ended;
  pthread_mutex_unlock(&slot->lock);
  if (ended) return WorkerEnded;
  return waited == ETIMEDOUT ? WorkerStillRunning : WaitBroken;
}

// The worker's socket is closed by now, and the network promises that this wakes each of its
// blocking calls: what is left of its run is a report at most.
void StopWorker(WorkerThread thread) {
  WorkerSlot* slot = SlotOf(thread);
  if (slot == nullptr) return;
  pthread_mutex_lock(&slot->lock);
  while (!slot->ended) pthread_cond_wait(&slot->changed, &slot->lock);
  pthread_mutex_unlock(&slot->lock);
}

}  // namespace

// Callers go through WorkerThreads, which starts as a copy of these and which tests may swap.
constexpr WorkerThreadCalls PlatformWorkerThreads = {StartWorkerThread, WaitForWorker, StopWorker,
                                                     ReleaseWorker};
WorkerThreadCalls WorkerThreads = PlatformWorkerThreads;
