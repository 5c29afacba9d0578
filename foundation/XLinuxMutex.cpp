#include "XLinuxMutex.h"

#include "XTrace.h"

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
  handle->owner.store(Self(), std::memory_order_relaxed);
  handle->depth++;
  SetLocked(true);
  return true;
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
