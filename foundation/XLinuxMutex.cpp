#include "XLinuxMutex.h"

#include "XTrace.h"

#include <ctime>     // Required for: clock_gettime()
#include <new>       // Required for: std::nothrow
#include <pthread.h> // Required for: pthread_mutex_*(), pthread_cond_*()

#if defined(__SANITIZE_THREAD__)
#include <sanitizer/tsan_interface.h> // Required for: __tsan_mutex_*()
#endif

// A thread queued up for the mutex. It lives on that thread's stack while it waits; the releasing
// thread that hands it the mutex takes it off the queue first.
struct XLINUXMUTEXWAITER
{
  uintptr_t tag = 0;
  // Signalled when the mutex is handed to the waiter; waited for on the monotonic clock.
  pthread_cond_t handed = PTHREAD_COND_INITIALIZER;
  XLINUXMUTEXWAITER* next = nullptr;
};

struct XLINUXMUTEXHANDLE
{
  // Guards the fields below, held for a few instructions at a time: never while a caller merely holds
  // the mutex.
  pthread_mutex_t guard;
  // Tag of the holding thread, 0 when free: set by the thread that takes the free mutex, and by the
  // holder when it releases it or hands it to a waiter. So a thread finds its own tag there exactly when
  // it holds the mutex, and may look without the guard.
  std::atomic<uintptr_t> owner{0};
  // How many times the holder has taken the mutex.
  int32_t depth = 0;
  // The waiters in the order they came; none while the mutex is free.
  XLINUXMUTEXWAITER* first = nullptr;
  XLINUXMUTEXWAITER* last = nullptr;
  uint32_t waiting = 0;
};

namespace
{
thread_local char threadTag;

uintptr_t Self()
{
  return reinterpret_cast<uintptr_t>(&threadTag);
}

// That many milliseconds from now on the monotonic clock: a change of the calendar time neither
// shortens nor lengthens a wait.
timespec After(uint32_t milliseconds)
{
  timespec when;
  clock_gettime(CLOCK_MONOTONIC, &when);
  when.tv_sec += static_cast<time_t>(milliseconds / 1000);
  when.tv_nsec += static_cast<long>(milliseconds % 1000) * 1000000L;
  if (when.tv_nsec >= 1000000000L)
  {
    when.tv_sec++;
    when.tv_nsec -= 1000000000L;
  }
  return when;
}

// ThreadSanitizer is told when the mutex itself (at the object's address; the guard is at the handle's)
// is taken and released, as it is of a pthread mutex: the order of locks, what a report shows held, what
// a release publishes. The guard and the conditions inside are hidden from it.
#if defined(__SANITIZE_THREAD__)
void Made(void* mutex)
{
  __tsan_mutex_create(mutex, __tsan_mutex_write_reentrant);
}
void Gone(void* mutex)
{
  __tsan_mutex_destroy(mutex, 0);
}
unsigned TakeFlags(bool maygiveup)
{
  return maygiveup ? __tsan_mutex_try_lock : 0;
}
void BeforeTaking(void* mutex, bool maygiveup)
{
  __tsan_mutex_pre_lock(mutex, TakeFlags(maygiveup));
}
void AfterTaking(void* mutex, bool maygiveup, bool taken)
{
  __tsan_mutex_post_lock(mutex, TakeFlags(maygiveup) | (taken ? 0 : __tsan_mutex_try_lock_failed), 0);
}
void BeforeReleasing(void* mutex)
{
  __tsan_mutex_pre_unlock(mutex, 0);
}
void AfterReleasing(void* mutex)
{
  __tsan_mutex_post_unlock(mutex, 0);
}
#else
void Made(void*) {}
void Gone(void*) {}
void BeforeTaking(void*, bool) {}
void AfterTaking(void*, bool, bool) {}
void BeforeReleasing(void*) {}
void AfterReleasing(void*) {}
#endif
} // namespace

XLINUXMUTEX::XLINUXMUTEX()
{
  Clean();

  XLINUXMUTEXHANDLE* created = new (std::nothrow) XLINUXMUTEXHANDLE;
  if (!created)
  {
    XTRACE::PrintLevel(XTRACELEVEL_ERROR, XT("XLINUXMUTEX::XLINUXMUTEX: out of memory"));
    return;
  }
  if (pthread_mutex_init(&created->guard, nullptr) != 0)
  {
    XTRACE::PrintLevel(XTRACELEVEL_ERROR, XT("XLINUXMUTEX::XLINUXMUTEX: the mutex could not be created"));
    delete created;
    return;
  }
  handle = created;
  Made(this);
}

XLINUXMUTEX::~XLINUXMUTEX()
{
  if (handle)
  {
    Gone(this);
    pthread_mutex_destroy(&handle->guard);
    delete handle;
  }
  Clean();
}

bool XLINUXMUTEX::Lock()
{
  if (!handle)
  {
    return false;
  }
  BeforeTaking(this, false);
  Take(nullptr, 0);
  AfterTaking(this, false, true);
  return true;
}

bool XLINUXMUTEX::LockUnless(const std::atomic<bool>& stop, uint32_t milliseconds)
{
  if (!handle)
  {
    return false;
  }
  BeforeTaking(this, true);
  const bool taken = Take(&stop, milliseconds);
  AfterTaking(this, true, taken);
  return taken;
}

bool XLINUXMUTEX::Take(const std::atomic<bool>* stop, uint32_t milliseconds)
{
  const uintptr_t self = Self();
  bool taken = true;
  pthread_mutex_lock(&handle->guard);
  const uintptr_t owner = handle->owner.load(std::memory_order_relaxed);
  if (owner == self)
  {
    handle->depth++;
  }
  else if (owner == 0)
  {
    handle->owner.store(self, std::memory_order_relaxed);
    handle->depth = 1;
    SetLocked(true);
  }
  else
  {
    taken = Queue(stop, milliseconds);
  }
  pthread_mutex_unlock(&handle->guard);
  return taken;
}

bool XLINUXMUTEX::Queue(const std::atomic<bool>* stop, uint32_t milliseconds)
{
  if (stop && stop->load())
  {
    return false;
  }
  XLINUXMUTEXWAITER waiter;
  waiter.tag = Self();
  if (handle->last)
  {
    handle->last->next = &waiter;
  }
  else
  {
    handle->first = &waiter;
  }
  handle->last = &waiter;
  SetWaitingCount(++handle->waiting);

  // Handed the mutex, the waiter is off the queue and holds it once; a wait that ends for any other
  // reason (the time to look at stop, or no reason) waits again.
  bool taken = true;
  while (handle->owner.load(std::memory_order_relaxed) != waiter.tag)
  {
    if (!stop)
    {
      pthread_cond_wait(&waiter.handed, &handle->guard);
      continue;
    }
    const timespec deadline = After(milliseconds);
    pthread_cond_clockwait(&waiter.handed, &handle->guard, CLOCK_MONOTONIC, &deadline);
    if (handle->owner.load(std::memory_order_relaxed) != waiter.tag && stop->load())
    {
      Leave(&waiter);
      taken = false;
      break;
    }
  }
  pthread_cond_destroy(&waiter.handed);
  return taken;
}

void XLINUXMUTEX::Leave(XLINUXMUTEXWAITER* waiter)
{
  XLINUXMUTEXWAITER** link = &handle->first;
  XLINUXMUTEXWAITER* previous = nullptr;
  while (*link != waiter)
  {
    previous = *link;
    link = &previous->next;
  }
  *link = waiter->next;
  if (handle->last == waiter)
  {
    handle->last = previous;
  }
  SetWaitingCount(--handle->waiting);
}

bool XLINUXMUTEX::UnLock()
{
  if (!handle)
  {
    return false;
  }
  // Only the holder finds its own tag there, and nobody else changes the owner while it holds.
  if (handle->owner.load(std::memory_order_relaxed) != Self())
  {
    XTRACE::PrintLevel(XTRACELEVEL_ERROR,
                       XT("XLINUXMUTEX::UnLock: the calling thread does not hold the mutex"));
    return false;
  }
  BeforeReleasing(this);
  pthread_mutex_lock(&handle->guard);
  handle->depth--;
  if (handle->depth == 0)
  {
    HandOn();
  }
  pthread_mutex_unlock(&handle->guard);
  AfterReleasing(this);
  return true;
}

void XLINUXMUTEX::HandOn()
{
  XLINUXMUTEXWAITER* next = handle->first;
  if (!next)
  {
    handle->owner.store(0, std::memory_order_relaxed);
    SetLocked(false);
    return;
  }
  handle->first = next->next;
  if (!handle->first)
  {
    handle->last = nullptr;
  }
  SetWaitingCount(--handle->waiting);
  handle->owner.store(next->tag, std::memory_order_relaxed);
  handle->depth = 1;
  // Under the guard: the waiter's condition lives until the waiter has the guard back.
  pthread_cond_signal(&next->handed);
}

void XLINUXMUTEX::Clean()
{
  handle = nullptr;
}
