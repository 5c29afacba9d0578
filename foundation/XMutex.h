// Lock shared between threads; the thread that holds it may take it again and must release it as
// often. The platform class holds the operating-system mutex.
//
// Fair: a thread that waits for the mutex is handed it when it is released, in the order the waiters
// came, so a holder that releases it and takes it again at once queues up behind them. A waiter waits
// only for the hold in progress and those of the threads queued before it, however soon any of them
// takes the mutex again.
#pragma once

#include "XBase.h"

#include <atomic>

class XMUTEX
{
public:
  XMUTEX();
  virtual ~XMUTEX() = default;
  XMUTEX(const XMUTEX&) = delete;
  XMUTEX& operator=(const XMUTEX&) = delete;

  // Waits without a time limit; the base has no mutex and fails.
  virtual bool Lock() { return false; }
  // Waits as Lock does, in its turn, but gives up once stop is true: looked at when the wait begins and
  // every that many milliseconds while it goes on, the thread keeping its place in the queue meanwhile.
  // False, with no trace line, when it gave up; a free mutex, or one the caller holds, is taken whatever
  // stop says. For a thread that must not wait for ever on a holder that may in turn wait for it to end.
  // The base has no mutex and fails.
  virtual bool LockUnless(const std::atomic<bool>&, uint32_t) { return false; }
  // Fails when the calling thread does not hold the mutex; the base has no mutex and fails.
  virtual bool UnLock() { return false; }

  // True while some thread holds the mutex; read from any thread.
  bool IsLocked() const { return locked.load(); }
  // How many threads are queued up waiting for the mutex; read from any thread.
  uint32_t GetWaitingCount() const { return waiting.load(); }

protected:
  void SetLocked(bool flag) { locked.store(flag); }
  void SetWaitingCount(uint32_t count) { waiting.store(count); }

private:
  void Clean();

  std::atomic<bool> locked;
  std::atomic<uint32_t> waiting;
};
