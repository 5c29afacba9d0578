/*
 * Lends one turn to one thread at a time, with a depth count so that its holder can take it again.
 * The turn is free again only after as many Leave calls as successful Takes. Await and EndAwait
 * edit a list of runs that Take checks while it waits.
 */
#include "GRPLoaderRelay.h"

#include "XThread.h"

#include <algorithm>

bool GRPLOADERRELAY::Take()
{
  const std::thread::id caller = std::this_thread::get_id();
  const std::stop_token stop = XTHREAD::GetStopToken();
  std::unique_lock<std::mutex> hold(mutex);
  for (;;)
  {
    if (depth == 0 || holder == caller)
    {
      holder = caller;
      depth++;
      return true;
    }
    if (IsAwaitedLocked() || stop.stop_requested())
      return false;
    // A stop request also ends this wait, with the condition still false; the next round of the
    // loop then answers false.
    changed.wait(hold, stop,
                 [this, caller]() { return depth == 0 || holder == caller || IsAwaitedLocked(); });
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

bool GRPLOADERRELAY::Await(const XTHREADSTATE* run)
{
  if (!run || run->IsCurrent())
    return false;
  const std::lock_guard<std::mutex> hold(mutex);
  if (depth == 0 || holder != std::this_thread::get_id())
    return false;
  // Nested waits may list the same run twice; EndAwait erases one entry.
  awaited.push_back(run);
  changed.notify_all();
  return true;
}

void GRPLOADERRELAY::EndAwait(const XTHREADSTATE* run)
{
  const std::lock_guard<std::mutex> hold(mutex);
  const auto found = std::find(awaited.begin(), awaited.end(), run);
  if (found != awaited.end())
    awaited.erase(found);
}

bool GRPLOADERRELAY::IsAwaitedLocked() const
{
  return std::any_of(awaited.begin(), awaited.end(),
                     [](const XTHREADSTATE* run) { return run->IsCurrent(); });
}
