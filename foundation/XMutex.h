// Lock shared between threads; the thread that holds it may take it again and must release it as
// often. The platform class holds the operating-system mutex.
//
// Eventually fair: the threads that wait for the mutex queue up in the order they came. A release leaves
// it free for whichever thread takes it first, the releasing thread too, and wakes the first waiter; but
// once that waiter has waited a millisecond, a release hands it the mutex, and nobody can take it first.
// So a holder that releases the mutex and takes it again at once keeps it, without waiting for a waiter
// to be scheduled and run, while no waiter starves: once it has waited a millisecond, it waits only for
// the hold in progress and those of the threads queued before it, however soon any of them takes the
// mutex again (one hold more if it was woken to find the mutex free, and had not run yet when it
// reached the millisecond).
//
// Deleting the mutex while a thread waits for it is the caller's fault: the waiter is left waiting on
// memory that is gone. End the threads that may wait for it, or make sure they have stopped waiting,
// first.
#pragma once

#include "XBase.h"

#include <atomic>

// Calls out to nothing: the platform's mutex.
class XMUTEX
{
public:
  XMUTEX();
  virtual ~XMUTEX() = default;
  XMUTEX(const XMUTEX&) = delete;
  XMUTEX& operator=(const XMUTEX&) = delete;

  // Waits without a time limit; the base has no mutex and fails.
  virtual bool Lock() { return false; }
  // Waits as Lock does, but gives up once stop is true: looked at when the wait begins, then again
  // whenever the thread wakes while it waits, every that many milliseconds at the latest, the thread
  // keeping its place in the queue meanwhile. With 0, stop is looked at only when the wait begins: the
  // thread then waits as Lock does, asleep, never waking to look again, and takes the mutex whatever stop
  // says later. False, with no trace line, when it gave up; a free mutex, or one the caller holds, is
  // taken whatever stop says. For a thread that must not wait for ever on a holder that may in turn wait
  // for it to end. The base has no mutex and fails.
  virtual bool LockUnless(const std::atomic<bool>&, uint32_t) { return false; }
  // Fails when the calling thread does not hold the mutex; the base has no mutex and fails.
  virtual bool UnLock() { return false; }

  // True while some thread holds the mutex; read from any thread.
  bool IsLocked() const { return locked.load(); }
  // True while the calling thread holds the mutex; the base has no mutex and answers false.
  virtual bool IsHeldByCaller() const { return false; }
  // How many threads are queued up waiting for the mutex; read from any thread.
  uint32_t GetWaitingCount() const { return waiting.load(); }

protected:
  void SetLocked(bool flag) { locked.store(flag, std::memory_order_relaxed); }
  void SetWaitingCount(uint32_t count) { waiting.store(count); }

private:
  void Clean();

  std::atomic<bool> locked;
  std::atomic<uint32_t> waiting;
};
