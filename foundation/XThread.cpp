/*
 * Keeps the state shared with a worker and passes run, pause, exit and wait requests on to it; no
 * thread is started here. When the state could not be allocated, the object counts as ended: waits
 * succeed at once, while run and pause requests fail. Apart from that, a counter per calling
 * thread tracks nested waited-for spans.
 */
#include "XThread.h"

#include "XTrace.h"

#include <new> // Required for: std::nothrow

namespace
{
// How many spans that workers may wait for the calling thread is in.
thread_local uint32_t waitedfor = 0;
} // namespace

XTHREAD::XTHREAD(int32_t group, const XCHAR* name, XTHREADFUNCTION function, void* param)
{
  Clean();
  this->group = group;
  this->name.Set(name);
  this->function = function;
  this->param = param;

  state.reset(new (std::nothrow) XTHREADSTATE(function, param));
  if (!state)
    XTRACE::PrintLevel(XTRACELEVEL_ERROR, XT("XTHREAD::XTHREAD: out of memory for thread %s"),
                       this->name.Get());
}

XTHREAD::~XTHREAD()
{
  Clean();
}

bool XTHREAD::WaitToEnd(uint32_t timeout)
{
  if (!state || state->WaitToEnd(timeout))
    return true;
  XTRACE::PrintLevel(XTRACELEVEL_ERROR, XT("XTHREAD::WaitToEnd: thread %s has not ended within %u seconds"),
                     name.Get(), timeout);
  return false;
}

bool XTHREAD::Run(bool run)
{
  if (!state)
    return false;
  return run ? state->Resume() : state->Pause();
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
    return XTHREADSTATUS_ENDED;
  return state->GetStatus();
}

std::stop_token XTHREAD::GetStopToken()
{
  // Depends on the calling thread, not on a particular thread object.
  const XTHREADSTATE* current = XTHREADSTATE::GetCurrent();
  return current ? current->GetStopToken() : std::stop_token();
}

void XTHREAD::BeginWaitedFor()
{
  waitedfor++;
}

void XTHREAD::EndWaitedFor()
{
  // An unmatched End leaves 0; wrapping below it would make IsWaitedFor answer true.
  if (waitedfor > 0)
    waitedfor--;
}

bool XTHREAD::IsWaitedFor()
{
  return waitedfor > 0;
}

bool XTHREAD::RequestExit()
{
  return state && state->RequestExit();
}

void XTHREAD::Clean()
{
  group = 0;
  name.Empty();
  function = nullptr;
  param = nullptr;
  // Gives up this object's share only; a holder from ShareState keeps the state alive.
  state.reset();
}
