#include "GRPLoaderRelay.h"

#include "XThread.h"

#include <algorithm>

bool GRPLOADERRELAY::Take()
{
  const std::thread::id caller = std::this_thread::get_id();
  std::unique_lock<std::mutex> hold(mutex);
  for (;;)
  {
    if (depth == 0 || holder == caller)
    {
      holder = caller;
      depth++;
      return true;
    }
    if (IsAwaitedLocked())
      return false;
    changed.wait(hold);
  }
}

void GRPLOADERRELAY::Leave()
{
  const std::lock_guard<std::mutex> hold(mutex);
  if (depth == 0 || --depth != 0)
    return;
  holder = std::thread::id();
  changed.notify_all();
}

bool GRPLOADERRELAY::Await(const XTHREAD* thread)
{
  if (!thread || thread->IsWorker())
    return false;
  const std::lock_guard<std::mutex> hold(mutex);
  if (depth == 0 || holder != std::this_thread::get_id())
    return false;
  awaited.push_back(thread);
  changed.notify_all();
  return true;
}

void GRPLOADERRELAY::EndAwait(const XTHREAD* thread)
{
  const std::lock_guard<std::mutex> hold(mutex);
  const auto found = std::find(awaited.begin(), awaited.end(), thread);
  if (found != awaited.end())
    awaited.erase(found);
}

bool GRPLOADERRELAY::IsAwaitedLocked() const
{
  return std::any_of(awaited.begin(), awaited.end(), [](const XTHREAD* thread) { return thread->IsWorker(); });
}
