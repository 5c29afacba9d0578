#include "XLinuxMutex.h"

#include "XTrace.h"

#include <algorithm> // Required for: std::min()
#include <cerrno>    // Required for: EBUSY
#include <ctime>     // Required for: clock_gettime(), nanosleep()
#include <new>       // Required for: std::nothrow
#include <pthread.h> // Required for: pthread_mutex_*(), pthread_mutexattr_*()

struct XLINUXMUTEXHANDLE
{
  pthread_mutex_t mutex;
  // Tag of the holding thread, 0 when free: written only by the holder, so a thread finds its own
  // tag there exactly when it holds the mutex.
  std::atomic<uintptr_t> owner{0};
  // How many times the holder has taken the mutex; touched only by the holder.
  int32_t depth = 0;
};

namespace
{
thread_local char threadTag;

uintptr_t Self()
{
  return reinterpret_cast<uintptr_t>(&threadTag);
}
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

  pthread_mutexattr_t attributes;
  bool made = false;
  if (pthread_mutexattr_init(&attributes) == 0)
  {
    made = pthread_mutexattr_settype(&attributes, PTHREAD_MUTEX_RECURSIVE) == 0 &&
           pthread_mutex_init(&created->mutex, &attributes) == 0;
    pthread_mutexattr_destroy(&attributes);
  }
  if (!made)
  {
    XTRACE::PrintLevel(XTRACELEVEL_ERROR, XT("XLINUXMUTEX::XLINUXMUTEX: the mutex could not be created"));
    delete created;
    return;
  }
  handle = created;
}

XLINUXMUTEX::~XLINUXMUTEX()
{
  if (handle)
  {
    pthread_mutex_destroy(&handle->mutex);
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
  if (pthread_mutex_lock(&handle->mutex) != 0)
  {
    XTRACE::PrintLevel(XTRACELEVEL_ERROR, XT("XLINUXMUTEX::Lock: the wait for the mutex failed"));
    return false;
  }
  Hold();
  return true;
}

bool XLINUXMUTEX::TryLock(uint32_t milliseconds)
{
  if (!handle)
  {
    return false;
  }
  // Tried again every millisecond rather than waited for in the mutex's queue with a time limit
  // (pthread_mutex_clocklock), which ThreadSanitizer does not see take the mutex. On the monotonic
  // clock: a change of the calendar time neither shortens nor lengthens the wait.
  timespec start;
  clock_gettime(CLOCK_MONOTONIC, &start);
  for (;;)
  {
    const int result = pthread_mutex_trylock(&handle->mutex);
    if (result == 0)
    {
      Hold();
      return true;
    }
    if (result != EBUSY)
    {
      XTRACE::PrintLevel(XTRACELEVEL_ERROR, XT("XLINUXMUTEX::TryLock: the mutex could not be taken"));
      return false;
    }
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    const int64_t waited =
        (static_cast<int64_t>(now.tv_sec) - start.tv_sec) * 1000000000LL + now.tv_nsec - start.tv_nsec;
    const int64_t left = static_cast<int64_t>(milliseconds) * 1000000LL - waited;
    if (left <= 0)
    {
      return false;
    }
    timespec pause;
    pause.tv_sec = 0;
    pause.tv_nsec = static_cast<long>(std::min<int64_t>(left, 1000000LL));
    nanosleep(&pause, nullptr);
  }
}

void XLINUXMUTEX::Hold()
{
  handle->owner.store(Self(), std::memory_order_relaxed);
  handle->depth++;
  SetLocked(true);
}

bool XLINUXMUTEX::UnLock()
{
  if (!handle)
  {
    return false;
  }
  // Checked before releasing: the flag and the count must change while this thread still holds the
  // mutex, or they could overwrite what the next holder wrote.
  if (handle->owner.load(std::memory_order_relaxed) != Self())
  {
    XTRACE::PrintLevel(XTRACELEVEL_ERROR,
                       XT("XLINUXMUTEX::UnLock: the calling thread does not hold the mutex"));
    return false;
  }

  handle->depth--;
  if (handle->depth == 0)
  {
    handle->owner.store(0, std::memory_order_relaxed);
    SetLocked(false);
  }
  if (pthread_mutex_unlock(&handle->mutex) != 0)
  {
    if (handle->depth == 0)
    {
      handle->owner.store(Self(), std::memory_order_relaxed);
      SetLocked(true);
    }
    handle->depth++;
    XTRACE::PrintLevel(XTRACELEVEL_ERROR, XT("XLINUXMUTEX::UnLock: the mutex could not be released"));
    return false;
  }
  return true;
}

void XLINUXMUTEX::Clean()
{
  handle = nullptr;
}
