#include "XThreadState.h"

#include <chrono>

thread_local XTHREADSTATE* XTHREADSTATE::current = nullptr;

XTHREADSTATE::XTHREADSTATE(XTHREADFUNCTION function, void* param) : function(function), param(param) {}

bool XTHREADSTATE::SetStatusUnlessEnded(XTHREADSTATUS value)
{
  // Compared and swapped so that a worker that ends meanwhile is not sent back to another status, one
  // it would never leave.
  int32_t seen = status.load();
  do
  {
    if (seen == XTHREADSTATUS_ENDED)
      return false;
  } while (!status.compare_exchange_weak(seen, value));
  return true;
}

bool XTHREADSTATE::Pause()
{
  int32_t running = XTHREADSTATUS_RUNNING;
  return status.compare_exchange_strong(running, XTHREADSTATUS_PAUSED);
}

bool XTHREADSTATE::Resume()
{
  int32_t seen = status.load();
  do
  {
    if (seen == XTHREADSTATUS_RUNNING || seen == XTHREADSTATUS_ENDED)
      return false;
  } while (!status.compare_exchange_weak(seen, XTHREADSTATUS_RUNNING));
  return true;
}

bool XTHREADSTATE::RequestExit()
{
  // The stop first: a wait of the worker that looks at its token after seeing the status finds it.
  stopsource.request_stop();
  return SetStatusUnlessEnded(XTHREADSTATUS_EXIT);
}

void XTHREADSTATE::MarkEnded()
{
  // Under the lock the waiters look at the status under: none misses the change between its look and
  // its wait.
  const std::lock_guard<std::mutex> hold(endlock);
  status.store(XTHREADSTATUS_ENDED);
  ended.notify_all();
}

bool XTHREADSTATE::WaitToEnd(uint32_t seconds)
{
  if (!started.load())
  {
    status.store(XTHREADSTATUS_ENDED);
    return true;
  }
  std::unique_lock<std::mutex> hold(endlock);
  return ended.wait_for(hold, std::chrono::seconds(seconds),
                        [this]() { return status.load() == XTHREADSTATUS_ENDED; });
}
