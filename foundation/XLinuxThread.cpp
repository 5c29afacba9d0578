#include "XLinuxThread.h"

#include "XLinuxSignalStack.h"
#include "XTrace.h"

#include <cerrno>    // Required for: errno, EINTR
#include <memory>    // Required for: std::shared_ptr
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
void SleepMilliSeconds(uint32_t milliseconds)
{
  timespec remaining;
  remaining.tv_sec = milliseconds / 1000;
  remaining.tv_nsec = static_cast<long>(milliseconds % 1000) * 1000000L;
  while (nanosleep(&remaining, &remaining) != 0 && errno == EINTR)
  {
  }
}

// The worker: touches nothing but its state, a share of which it is given.
void* Body(void* argument)
{
  std::shared_ptr<XTHREADSTATE> state = std::move(*static_cast<std::shared_ptr<XTHREADSTATE>*>(argument));
  delete static_cast<std::shared_ptr<XTHREADSTATE>*>(argument);
  XTHREADSTATE::SetCurrent(state.get());
  if (state->GetFunction())
  {
    // A crash of the function is reported on this stack, even when it used up the thread's own.
    const XLINUXSIGNALSTACK signalstack;
    for (;;)
    {
      const XTHREADSTATUS status = state->GetStatus();
      if (status == XTHREADSTATUS_EXIT || status == XTHREADSTATUS_ENDED)
        break;
      if (status == XTHREADSTATUS_RUNNING)
        state->GetFunction()(state->GetParam());
      if (state->GetRest())
        SleepMilliSeconds(state->GetRest());
    }
    state->MarkEnded();
  }
  XTHREADSTATE::SetCurrent(nullptr);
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
    while (!GetState()->IsRecorded())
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
  if (launched || state->GetStatus() == XTHREADSTATUS_ENDED)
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
  else if (!state->SetStatusUnlessEnded(XTHREADSTATUS_PAUSED))
  {
    return false;
  }

  XLINUXTHREADHANDLE* created = new (std::nothrow) XLINUXTHREADHANDLE;
  // The worker's share, handed over with the thread.
  auto* share = created ? new (std::nothrow) std::shared_ptr<XTHREADSTATE>(ShareState()) : nullptr;
  if (!share)
  {
    delete created;
    XTRACE::PrintLevel(XTRACELEVEL_ERROR, XT("XLINUXTHREAD::Ini: out of memory for thread %s"),
                       GetName().Get());
    return false;
  }
  // Marked before the worker exists, so that a wait that begins at once waits for it; a worker without
  // a function never runs its loop.
  state->MarkStarted(state->GetFunction() != nullptr);
  pthread_t worker;
  if (pthread_create(&worker, nullptr, Body, share) != 0)
  {
    state->MarkStarted(false);
    delete share;
    delete created;
    XTRACE::PrintLevel(XTRACELEVEL_ERROR, XT("XLINUXTHREAD::Ini: thread %s could not be created"),
                       GetName().Get());
    return false;
  }
  created->thread = worker;
  handle = created;
  launched = true;
  // The worker may already be in its function, which may delete this object: it waits for this.
  state->MarkRecorded();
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
  return GetState() && GetState()->IsCurrent();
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
