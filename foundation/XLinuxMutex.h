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
  bool UnLock() override;

private:
  void Clean();

  XLINUXMUTEXHANDLE* handle;
};
