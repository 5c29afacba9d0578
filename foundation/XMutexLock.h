// Holds a mutex for one scope: locked when made, released when it goes. A null mutex takes no lock, so
// objects made without a platform factory work unlocked.
#pragma once

#include "XMutex.h"

class XMUTEXLOCK
{
public:
  explicit XMUTEXLOCK(XMUTEX* mutex) : mutex(mutex)
  {
    if (mutex)
      mutex->Lock();
  }
  ~XMUTEXLOCK()
  {
    if (mutex)
      mutex->UnLock();
  }
  XMUTEXLOCK(const XMUTEXLOCK&) = delete;
  XMUTEXLOCK& operator=(const XMUTEXLOCK&) = delete;

private:
  XMUTEX* mutex;
};
