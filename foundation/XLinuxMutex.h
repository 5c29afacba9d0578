// Linux mutex: recursive and eventually fair. One atomic word holds the holder and whether threads wait,
// so that a free mutex is taken, and released, by one atomic instruction each. A thread that finds it
// held queues up under a pthread mutex that guards the queue for a few instructions at a time, and
// sleeps on a condition of its own. A release leaves the mutex free for whoever takes it first (the
// releasing thread too) and wakes the first waiter, unless that waiter has waited FAIRAFTER or more:
// then the release hands the mutex to it. Until a woken waiter has run, the releases leave the mutex
// free without waking anyone or looking at the clock: the waiter could not take the mutex sooner anyway.
// It refuses a release by a thread that does not hold it.
#pragma once

#include "XMutex.h"

struct XLINUXMUTEXHANDLE;
struct XLINUXMUTEXWAITER;

class XLINUXMUTEX : public XMUTEX
{
public:
  // How long the first waiter may wait, in nanoseconds, before a release hands it the mutex: long beside
  // a hold, so that a holder taking the mutex again keeps it instead of waiting for a waiter to be
  // scheduled at every release; short beside a frame or a sound buffer.
  static constexpr int64_t FAIRAFTER = 1000000;

  // Creates the mutex; when that fails, Lock, LockUnless and UnLock fail and lock nothing.
  XLINUXMUTEX();
  ~XLINUXMUTEX() override;

  bool Lock() override;
  bool LockUnless(const std::atomic<bool>& stop, uint32_t milliseconds) override;
  bool UnLock() override;
  bool IsHeldByCaller() const override;

protected:
  // The clock the waits are measured on, in nanoseconds: the monotonic one. Read with the queue's guard
  // held, when a thread queues up and when a release finds threads queued.
  // Calls out to nothing: the system clock.
  virtual int64_t Now() const;

private:
  // Takes the mutex for the calling thread; with a stop flag, gives up once it reads true. False only
  // when it gave up.
  bool Take(const std::atomic<bool>* stop, uint32_t milliseconds);
  // Takes the mutex when it is free, whoever waits for it. True when taken.
  bool TakeFree(uintptr_t self);
  // Under the guard, the mutex held by another thread: waits in the queue until handed the mutex or
  // woken to find it free, or until stop (when given) reads true, which takes it out of the queue.
  bool Queue(const std::atomic<bool>* stop, uint32_t milliseconds);
  // Under the guard: takes the waiter out of the queue, wherever it stands.
  void Leave(XLINUXMUTEXWAITER* waiter);
  // Once the holder has released the mutex as often as it took it: leaves it free, or hands it on.
  void Release(uintptr_t word);
  // Under the guard, threads queued and none woken yet, the holder releasing: hands the mutex to the
  // first waiter when that one has waited FAIRAFTER, else leaves it free and wakes the first waiter, if
  // any is left.
  void HandOn();
  void Clean();

  XLINUXMUTEXHANDLE* handle;
};
