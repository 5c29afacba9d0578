// Linux mutex: a recursive pthread mutex that refuses a release by a thread that does not hold it.
#pragma once

#include "XMutex.h"

struct XLINUXMUTEXHANDLE;

class XLINUXMUTEX : public XMUTEX
{
public:
  // Creates the mutex; when that fails, Lock and UnLock fail and lock nothing.
  XLINUXMUTEX();
  ~XLINUXMUTEX() override;

  bool Lock() override;
  bool TryLock(uint32_t milliseconds) override;
  bool UnLock() override;

private:
  // The calling thread has just taken the mutex.
  void Hold();
  void Clean();

  XLINUXMUTEXHANDLE* handle;
};
