// Lock shared between threads; the thread that holds it may take it again and must release it as
// often. The platform class holds the operating-system mutex.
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
  // Waits at most that many milliseconds: false, with no trace line, when another thread held the mutex
  // all that time. For a thread that must not wait for ever on a holder that may in turn wait for it.
  // The base has no mutex and fails.
  virtual bool TryLock(uint32_t) { return false; }
  // Fails when the calling thread does not hold the mutex; the base has no mutex and fails.
  virtual bool UnLock() { return false; }

  // True while some thread holds the mutex; read from any thread.
  bool IsLocked() const { return locked.load(); }

protected:
  void SetLocked(bool flag) { locked.store(flag); }

private:
  void Clean();

  std::atomic<bool> locked;
};
