#include "XThread.h"

#include "XTimer.h"
#include "XTrace.h"

#include <new> // Required for: std::nothrow

XTHREAD::XTHREAD(int32_t group, const XCHAR* name, XTHREADFUNCTION function, void* param)
{
  Clean();
  this->group = group;
  this->name.Set(name);
  this->function = function;
  this->param = param;

  state = new (std::nothrow) XTHREADSTATE;
  if (!state)
  {
    XTRACE::PrintLevel(XTRACELEVEL_ERROR, XT("XTHREAD::XTHREAD: out of memory for thread %s"),
                       this->name.Get());
    return;
  }
  state->function = function;
  state->param = param;
}

XTHREAD::~XTHREAD()
{
  if (state)
  {
    state->Release();
  }
  Clean();
}

bool XTHREAD::WaitToEnd(uint32_t timeout)
{
  if (!state)
  {
    return true;
  }
  if (!state->started.load())
  {
    state->status.store(XTHREADSTATUS_ENDED);
    return true;
  }
  if (state->status.load() == XTHREADSTATUS_ENDED)
  {
    return true;
  }

  XFACTORY* factory = XFACTORY::GetInstance();
  if (!factory)
  {
    XTRACE::PrintLevel(XTRACELEVEL_ERROR, XT("XTHREAD::WaitToEnd: no platform factory"));
    return false;
  }
  XTIMER* timer = factory->CreateTimer();
  if (!timer)
  {
    XTRACE::PrintLevel(XTRACELEVEL_ERROR, XT("XTHREAD::WaitToEnd: no timer"));
    return false;
  }

  bool ended = true;
  while (state->status.load() != XTHREADSTATUS_ENDED)
  {
    Wait(10);
    if (timer->GetMeasureSeconds() >= timeout)
    {
      XTRACE::PrintLevel(XTRACELEVEL_ERROR,
                         XT("XTHREAD::WaitToEnd: thread %s has not ended within %u seconds"), name.Get(),
                         timeout);
      ended = false;
      break;
    }
  }
  factory->DeleteTimer(timer);
  return ended;
}

bool XTHREAD::Run(bool run)
{
  if (!state)
  {
    return false;
  }
  if (!run)
  {
    int32_t running = XTHREADSTATUS_RUNNING;
    return state->status.compare_exchange_strong(running, XTHREADSTATUS_PAUSED);
  }
  // An ended thread has no loop left to call the function.
  int32_t current = state->status.load();
  do
  {
    if (current == XTHREADSTATUS_RUNNING || current == XTHREADSTATUS_ENDED)
    {
      return false;
    }
  } while (!state->status.compare_exchange_weak(current, XTHREADSTATUS_RUNNING));
  return true;
}

bool XTHREAD::Exit()
{
  RequestExit();
  return true;
}

bool XTHREAD::IsRunning() const
{
  return GetStatus() == XTHREADSTATUS_RUNNING;
}

XTHREADSTATUS XTHREAD::GetStatus() const
{
  if (!state)
  {
    return XTHREADSTATUS_ENDED;
  }
  return static_cast<XTHREADSTATUS>(state->status.load());
}

bool XTHREAD::RequestExit()
{
  if (!state)
  {
    return false;
  }
  // Compared and swapped so that a worker that ends meanwhile is not sent back to "exit requested",
  // a status it would never leave.
  int32_t current = state->status.load();
  do
  {
    if (current == XTHREADSTATUS_ENDED)
    {
      return false;
    }
  } while (!state->status.compare_exchange_weak(current, XTHREADSTATUS_EXIT));
  return true;
}

void XTHREAD::Clean()
{
  group = 0;
  name.Empty();
  function = nullptr;
  param = nullptr;
  state = nullptr;
}
