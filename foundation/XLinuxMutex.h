// Linux mutex: recursive and fair (a release hands it to the first thread queued up for it), built on
// a pthread mutex that guards its state for a few instructions at a time and a condition per waiter.
// It refuses a release by a thread that does not hold it.
#pragma once

#include "XMutex.h"

struct XLINUXMUTEXHANDLE;
struct XLINUXMUTEXWAITER;

class XLINUXMUTEX : public XMUTEX
{
public:
  // Creates the mutex; when that fails, Lock, LockUnless and UnLock fail and lock nothing.
  XLINUXMUTEX();
  ~XLINUXMUTEX() override;

  bool Lock() override;
  bool LockUnless(const std::atomic<bool>& stop, uint32_t milliseconds) override;
  bool UnLock() override;

private:
  // Takes the mutex for the calling thread, queued up behind the threads waiting already; with a stop
  // flag, gives up once it reads true. False only when it gave up.
  bool Take(const std::atomic<bool>* stop, uint32_t milliseconds);
  // Under the guard, the mutex held by another thread: waits in the queue until handed the mutex, or
  // until stop (when given) reads true, which takes it out of the queue.
  bool Queue(const std::atomic<bool>* stop, uint32_t milliseconds);
  // Under the guard: the waiter, which has not been handed the mutex, gives up its place in the queue.
  void Leave(XLINUXMUTEXWAITER* waiter);
  // Under the guard, once the holder has released the mutex as often as it took it: hands it to the
  // first waiter, or leaves it free when none waits.
  void HandOn();
  void Clean();

  XLINUXMUTEXHANDLE* handle;
};
