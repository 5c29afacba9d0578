// Holds a shared mutex for one scope, and a share of it until the scope has released it: a call that may
// reach code deleting the mutex's owner (an observer it notifies) still releases a mutex that is there.
// A null mutex takes no lock.
#pragma once

#include "XMutexLock.h"

#include <memory>
#include <utility>

class XSHAREDMUTEXLOCK
{
public:
  explicit XSHAREDMUTEXLOCK(std::shared_ptr<XMUTEX> shared) : mutex(std::move(shared)), lock(mutex.get()) {}
  XSHAREDMUTEXLOCK(const XSHAREDMUTEXLOCK&) = delete;
  XSHAREDMUTEXLOCK& operator=(const XSHAREDMUTEXLOCK&) = delete;

private:
  // Released after the lock.
  const std::shared_ptr<XMUTEX> mutex;
  const XMUTEXLOCK lock;
};
