#include "XLinuxMutex.h"

#include "XTrace.h"

#include <ctime>     // Required for: clock_gettime()
#include <new>       // Required for: std::nothrow
#include <pthread.h> // Required for: pthread_mutex_*(), pthread_cond_*()

#if defined(__SANITIZE_THREAD__)
#include <sanitizer/tsan_interface.h> // Required for: __tsan_mutex_*()
#endif

// A thread queued up for the mutex. It lives on that thread's stack while it waits, and only that thread
// takes it off the queue, except a release that hands it the mutex.
struct XLINUXMUTEXWAITER
{
  uintptr_t tag = 0;
  // When it queued up, on the mutex's clock.
  int64_t since = 0;
  // Signalled when a release hands it the mutex or leaves the mutex free for it; waited for on the
  // monotonic clock.
  pthread_cond_t wake = PTHREAD_COND_INITIALIZER;
  XLINUXMUTEXWAITER* next = nullptr;
};

struct XLINUXMUTEXHANDLE
{
  // The holder's tag, 0 when free, with QUEUED set while threads are queued up and WOKEN while a waiter
  // woken to find the mutex free has not run yet. The flags are set and cleared only under the guard;
  // the holder's part changes by one atomic exchange on a word that the exchange finds as it expects: a
  // free word is taken by whoever is first, and the holder releases it, both keeping the flags, and only
  // a release under the guard gives it to a waiter. So a thread finds its own tag there exactly when it
  // holds the mutex.
  std::atomic<uintptr_t> word{0};
  // How many times the holder has taken the mutex: written by the holder, or by the release that hands
  // the mutex on before the new holder runs.
  int32_t depth = 0;
  // Guards the fields below, held for a few instructions at a time: never while a caller merely holds
  // the mutex.
  pthread_mutex_t guard;
  // The waiters in the order they came.
  XLINUXMUTEXWAITER* first = nullptr;
  XLINUXMUTEXWAITER* last = nullptr;
  uint32_t waiting = 0;
  // The waiter that WOKEN stands for.
  XLINUXMUTEXWAITER* woken = nullptr;
};

namespace
{
// Flags of the word beside the holder's tag; the tags are aligned to leave them free.
constexpr uintptr_t QUEUED = 1;
constexpr uintptr_t WOKEN = 2;
constexpr uintptr_t FLAGS = QUEUED | WOKEN;

alignas(4) thread_local char threadTag;

uintptr_t Self()
{
  return reinterpret_cast<uintptr_t>(&threadTag);
}

uintptr_t Holder(uintptr_t word)
{
  return word & ~FLAGS;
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
  if (Holder(handle->word.load(std::memory_order_relaxed)) == self)
  {
    handle->depth++;
    return true;
  }
  if (TakeFree(self))
  {
    return true;
  }
  pthread_mutex_lock(&handle->guard);
  const bool taken = TakeFree(self) || Queue(stop, milliseconds);
  pthread_mutex_unlock(&handle->guard);
  return taken;
}

bool XLINUXMUTEX::TakeFree(uintptr_t self)
{
  uintptr_t word = handle->word.load(std::memory_order_relaxed);
  while (Holder(word) == 0)
  {
    if (handle->word.compare_exchange_weak(word, self | (word & FLAGS), std::memory_order_acquire,
                                           std::memory_order_relaxed))
    {
      handle->depth = 1;
      SetLocked(true);
      return true;
    }
  }
  return false;
}

bool XLINUXMUTEX::Queue(const std::atomic<bool>* stop, uint32_t milliseconds)
{
  if (stop && stop->load())
  {
    return false;
  }
  XLINUXMUTEXWAITER waiter;
  waiter.tag = Self();
  waiter.since = Now();
  if (handle->last)
  {
    handle->last->next = &waiter;
  }
  else
  {
    handle->first = &waiter;
    // From here on the holder's release comes through the guard; one that came before left the mutex
    // free, which the loop below finds.
    handle->word.fetch_or(QUEUED);
  }
  handle->last = &waiter;
  SetWaitingCount(++handle->waiting);

  // Handed the mutex, the waiter is off the queue and holds it once. Woken to find it free, it takes it
  // if nobody was faster, and waits again otherwise, keeping its place and the time it came. Without a
  // time between looks, stop is looked at only before the wait, above.
  const bool looks = stop && milliseconds > 0;
  bool taken = true;
  for (bool woke = false;; woke = true)
  {
    if (Holder(handle->word.load(std::memory_order_relaxed)) == waiter.tag)
    {
      break;
    }
    if (TakeFree(waiter.tag))
    {
      Leave(&waiter);
      break;
    }
    if (woke && looks && stop->load())
    {
      Leave(&waiter);
      taken = false;
      break;
    }
    if (looks)
    {
      const timespec deadline = After(milliseconds);
      pthread_cond_clockwait(&waiter.wake, &handle->guard, CLOCK_MONOTONIC, &deadline);
    }
    else
    {
      pthread_cond_wait(&waiter.wake, &handle->guard);
    }
    // Running again, it lets the next release wake a waiter (itself, should it wait again).
    if (handle->woken == &waiter)
    {
      handle->woken = nullptr;
      handle->word.fetch_and(~WOKEN);
    }
  }
  pthread_cond_destroy(&waiter.wake);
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
  if (!handle->first)
  {
    handle->word.fetch_and(~QUEUED);
  }
}

bool XLINUXMUTEX::UnLock()
{
  if (!handle)
  {
    return false;
  }
  // Only the holder finds its own tag there.
  const uintptr_t self = Self();
  uintptr_t word = handle->word.load(std::memory_order_relaxed);
  if (Holder(word) != self)
  {
    XTRACE::PrintLevel(XTRACELEVEL_ERROR,
                       XT("XLINUXMUTEX::UnLock: the calling thread does not hold the mutex"));
    return false;
  }
  BeforeReleasing(this);
  handle->depth--;
  if (handle->depth == 0)
  {
    Release(word);
  }
  AfterReleasing(this);
  return true;
}

bool XLINUXMUTEX::IsHeldByCaller() const
{
  // Only the holder finds its own tag there.
  return handle && Holder(handle->word.load(std::memory_order_relaxed)) == Self();
}

void XLINUXMUTEX::Release(uintptr_t word)
{
  // Nobody queued, or a waiter woken already: the mutex is left free for whoever comes first. The flag
  // is cleared while this thread still holds the mutex, or it could overwrite what the next holder set;
  // a waiter may queue up or run meanwhile, changing the flags, and the release is decided again.
  for (;;)
  {
    if ((word & FLAGS) == QUEUED)
    {
      pthread_mutex_lock(&handle->guard);
      HandOn();
      pthread_mutex_unlock(&handle->guard);
      return;
    }
    SetLocked(false);
    if (handle->word.compare_exchange_weak(word, word & FLAGS, std::memory_order_release,
                                           std::memory_order_relaxed))
    {
      return;
    }
    SetLocked(true);
  }
}

void XLINUXMUTEX::HandOn()
{
  // Under the guard the flags stand still but for the holder's own change: WOKEN is clear. The queue may
  // have emptied since the holder saw QUEUED: its last waiter gave up.
  XLINUXMUTEXWAITER* first = handle->first;
  if (first && Now() - first->since >= FAIRAFTER)
  {
    Leave(first);
    handle->depth = 1;
    handle->word.store(first->tag | (handle->first ? QUEUED : 0), std::memory_order_release);
    // Under the guard: the waiter's condition lives until the waiter has the guard back.
    pthread_cond_signal(&first->wake);
    return;
  }
  SetLocked(false);
  if (!first)
  {
    handle->word.store(0, std::memory_order_release);
    return;
  }
  handle->woken = first;
  handle->word.store(QUEUED | WOKEN, std::memory_order_release);
  pthread_cond_signal(&first->wake);
}

int64_t XLINUXMUTEX::Now() const
{
  timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<int64_t>(now.tv_sec) * 1000000000LL + now.tv_nsec;
}

void XLINUXMUTEX::Clean()
{
  handle = nullptr;
}
