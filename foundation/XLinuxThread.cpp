#include "XLinuxThread.h"

#include "XLinuxSignalStack.h"
#include "XTrace.h"

#include <cerrno>    // Required for: errno, EINTR
#include <new>       // Required for: std::nothrow
#include <pthread.h> // Required for: pthread_create(), pthread_join(), pthread_detach()
#include <sched.h>   // Required for: sched_yield()
#include <time.h>    // Required for: nanosleep()

struct XLINUXTHREADHANDLE
{
  pthread_t thread;
};

namespace
{
// The state of the worker running on this thread; null on threads not made by XLINUXTHREAD.
thread_local XTHREADSTATE* currentState = nullptr;

void SleepMilliSeconds(uint32_t milliseconds)
{
  timespec remaining;
  remaining.tv_sec = milliseconds / 1000;
  remaining.tv_nsec = static_cast<long>(milliseconds % 1000) * 1000000L;
  while (nanosleep(&remaining, &remaining) != 0 && errno == EINTR)
  {
  }
}

// The worker: touches nothing but its state, which it holds a reference to.
void* Body(void* argument)
{
  XTHREADSTATE* state = static_cast<XTHREADSTATE*>(argument);
  currentState = state;
  if (state->function)
  {
    // A crash of the function is reported on this stack, even when it used up the thread's own.
    const XLINUXSIGNALSTACK signalstack;
    for (;;)
    {
      int32_t status = state->status.load();
      if (status == XTHREADSTATUS_EXIT || status == XTHREADSTATUS_ENDED)
      {
        break;
      }
      if (status == XTHREADSTATUS_RUNNING)
      {
        state->function(state->param);
      }
      if (state->wait)
      {
        SleepMilliSeconds(state->wait);
      }
    }
    state->status.store(XTHREADSTATUS_ENDED);
  }
  currentState = nullptr;
  state->Release();
  return nullptr;
}
} // namespace

XLINUXTHREAD::XLINUXTHREAD(int32_t group, const XCHAR* name, XTHREADFUNCTION function, void* param)
    : XTHREAD(group, name, function, param)
{
  Clean();
}

XLINUXTHREAD::~XLINUXTHREAD()
{
  // Deleted by its own function, which cannot wait for itself: the worker ends after the call. What
  // Ini recorded of the worker is read once Ini has recorded it.
  if (IsWorker())
  {
    RequestExit();
    while (!GetState()->recorded.load())
    {
      sched_yield();
    }
  }
  else if (!End() && handle)
  {
    // The worker is still inside the function, which may use what its owner frees next.
    XTRACE::PrintLevel(XTRACELEVEL_NOTICE,
                       XT("XLINUXTHREAD::~XLINUXTHREAD: waiting for the function of thread %s to return"),
                       GetName().Get());
  }
  CloseHandle();
  Clean();
}

bool XLINUXTHREAD::Ini(bool run)
{
  XTHREADSTATE* state = GetState();
  if (!state)
  {
    return false;
  }
  if (launched || state->status.load() == XTHREADSTATUS_ENDED)
  {
    XTRACE::PrintLevel(XTRACELEVEL_ERROR, XT("XLINUXTHREAD::Ini: thread %s was started or ended before"),
                       GetName().Get());
    return false;
  }
  if (run)
  {
    if (!Run(true))
    {
      return false;
    }
  }
  else
  {
    state->status.store(XTHREADSTATUS_PAUSED);
  }

  XLINUXTHREADHANDLE* created = new (std::nothrow) XLINUXTHREADHANDLE;
  if (!created)
  {
    XTRACE::PrintLevel(XTRACELEVEL_ERROR, XT("XLINUXTHREAD::Ini: out of memory for thread %s"),
                       GetName().Get());
    return false;
  }
  // Marked before the worker exists, so that a wait that begins at once waits for it; a worker without
  // a function never runs its loop.
  state->started.store(state->function != nullptr);
  state->Acquire();
  pthread_t worker;
  if (pthread_create(&worker, nullptr, Body, state) != 0)
  {
    state->started.store(false);
    state->Release();
    delete created;
    XTRACE::PrintLevel(XTRACELEVEL_ERROR, XT("XLINUXTHREAD::Ini: thread %s could not be created"),
                       GetName().Get());
    return false;
  }
  created->thread = worker;
  handle = created;
  launched = true;
  // The worker may already be in its function, which may delete this object: it waits for this.
  state->recorded.store(true);
  return true;
}

bool XLINUXTHREAD::Wait(uint32_t milliseconds)
{
  SleepMilliSeconds(milliseconds ? milliseconds : 1);
  return true;
}

bool XLINUXTHREAD::End()
{
  if (!RequestExit())
  {
    CloseHandle();
    return false;
  }
  if (IsWorker())
  {
    XTRACE::PrintLevel(
        XTRACELEVEL_WARNING,
        XT("XLINUXTHREAD::End: thread %s cannot wait for its own end; it ends once its function returns"),
        GetName().Get());
    return false;
  }
  if (!WaitToEnd(10))
  {
    return false;
  }
  CloseHandle();
  return true;
}

bool XLINUXTHREAD::IsWorker() const
{
  return GetState() && currentState == GetState();
}

void XLINUXTHREAD::CloseHandle()
{
  if (!handle)
  {
    return;
  }
  if (IsWorker())
  {
    pthread_detach(handle->thread);
  }
  else
  {
    pthread_join(handle->thread, nullptr);
  }
  delete handle;
  handle = nullptr;
}

void XLINUXTHREAD::Clean()
{
  handle = nullptr;
  launched = false;
}
